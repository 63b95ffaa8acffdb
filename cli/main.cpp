// cogsmith-cli: the program without a window. Reads and writes documents and
// prints reports as JSON. Exit status: 0 done, 1 an input could not be used,
// 2 the command line itself is wrong.
#include "cli/command.h"
#include "document/version.h"
#include "exchange/document_file.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace cogsmith::cli {

namespace {

// The list is a static inside a function because CommandRegistration objects in other source files
// use it before main, in an order that is not fixed between files. It is built on the first call,
// so it exists whichever registration comes first.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

// The result points into the registry's vector. It stays valid because commands register before
// main and none are added while one runs; a later push_back or sort would spoil it.
const Command* findCommand(const std::string& name) {
    for (const Command& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

// With a command, prints its usage line alone; with null, the usage of every command. main passes
// null when a command line fails before its command is known.
void printUsage(std::ostream& out, const Command* only) {
    if (only) {
        out << "usage: cogsmith-cli " << only->name << (only->usage.empty() ? "" : " ") << only->usage << '\n';
        return;
    }
    out << "usage: cogsmith-cli COMMAND [OPTIONS]\n";
    for (const Command& c : commands())
        out << "       cogsmith-cli " << c.name << (c.usage.empty() ? "" : " ") << c.usage << '\n';
}

// --help: what the program is, its commands with a line each, and where the
// whole text is.
void printHelp(std::ostream& out) {
    out << "cogsmith-cli " << kProgramVersion
        << ": Cogsmith without a window. Reads, edits and writes documents, prints reports as JSON\n"
           "and exports drawings and meshes.\n\n"
           "usage: cogsmith-cli COMMAND [OPTIONS]\n"
           "       cogsmith-cli help COMMAND\n"
           "       cogsmith-cli --version\n\ncommands:\n";
    std::size_t width = 0;
    for (const Command& c : commands()) width = std::max(width, c.name.size());
    // Pads names to the longest plus two spaces, so the summaries line up: if the longest has 9
    // letters, "gear" is followed by 7 spaces.
    for (const Command& c : commands())
        out << "  " << c.name << std::string(width + 2 - c.name.size(), ' ') << c.summary << '\n';
    out << "\nExit status: 0 done, 1 an input could not be used, 2 the command line is wrong.\n"
           "The manual page cogsmith-cli(1) describes every command.\n";
}

// `help COMMAND` and `COMMAND --help`: its usage and what it does.
void printCommandHelp(std::ostream& out, const Command& c) {
    printUsage(out, &c);
    std::string sentence = c.summary;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char outside ASCII may be.
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    out << '\n' << sentence << ".\nSee cogsmith-cli(1) for its options and output.\n";
}

// Skips args[0], the command's name, so args must not be empty; main has checked that. The words
// count anywhere after it, even where an option's value would stand.
bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin() + 1, args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// For a document that needs more memory than the machine has (a huge tooth
// count, a name of many megabytes): the command stops with this instead of
// the library's "std::bad_alloc".
constexpr const char* kTooLargeMessage = "the document asks for more memory than there is";

} // namespace

// Sorting after each addition keeps the list in name order for the help texts, whatever order the
// source files register in.
CommandRegistration::CommandRegistration(Command command) {
    auto& all = registry();
    all.push_back(std::move(command));
    std::sort(all.begin(), all.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
}

const std::vector<Command>& commands() { return registry(); }

// Takes only a text that is JSON as it stands, then normalises it. Each error names the source, so
// a message about "-" speaks of standard input.
Document loadDocument(const std::string& path) {
    std::string text = readInput(path, kMaxDocumentFileBytes, documentTooLargeText);
    std::string error;
    std::optional<Json> parsed = parseJson(text, &error);
    const std::string name = path == "-" ? "standard input" : path;
    if (!parsed) throw InputError{name + ": not a JSON text (" + error + ")"};
    NormaliseResult result = normaliseDocument(*parsed);
    if (!result.ok()) throw InputError{name + ": not a valid document: " + result.message()};
    // result is local and about to go, so the document is moved out instead of copied.
    return std::move(result.value());
}

// Unlike loadDocument, leaves the recognising of the text to parseDocumentText, which link and
// convert rely on for the other forms of document.
Document readAnyDocument(const std::string& path) {
    const std::string text = readInput(path, kMaxDocumentFileBytes, documentTooLargeText);
    auto parsed = parseDocumentText(text);
    const std::string name = path == "-" ? "standard input" : path;
    if (!parsed) throw InputError{name + ": not a Cogsmith document (" + parsed.message() + ")"};
    return std::move(parsed->document);
}

ToothOptions readToothOptions(const Options& opts, const char* command, int minTeeth) {
    // Naming the missing option here also guarantees that the three dereferences below have a
    // value.
    for (const char* needed : {"teeth", "module", "pressure-angle"})
        if (!opts.has(needed)) throw UsageError{std::string(command) + " needs --" + needed};
    ToothOptions t;
    t.N = *opts.integer("teeth", minTeeth, 400);
    t.m = *opts.number("module", 0.05, 100);
    // The range is checked in degrees and the result kept in radians: 20 becomes about 0.349.
    t.alpha = *opts.number("pressure-angle", 10, 35) * kDegree;
    t.x = opts.number("shift", -1, 2).value_or(0);
    return t;
}

void printDocument(const Document& doc) { std::cout << writeJson(doc, 1) << '\n'; }

void printReport(const Json& report) { std::cout << writeJson(report) << '\n'; }

} // namespace cogsmith::cli

// Handles help and version first, then finds the command, runs it and turns whatever it throws
// into a message on standard error and an exit status. Commands therefore report failure by
// throwing UsageError or InputError and need not print errors themselves.
int main(int argc, char** argv) {
    using namespace cogsmith::cli;
    // Must come before any input or output. From here on, mixing C stdio with the C++ streams
    // could put output in the wrong order.
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Declared outside the try so that the UsageError handler can print the usage of the command
    // that failed, or of all while this is still null.
    const Command* command = nullptr;
    try {
        if (args.empty()) throw UsageError{"no command given"};
        if (args[0] == "--version" || args[0] == "-V") {
            std::cout << "cogsmith-cli " << cogsmith::kProgramVersion << '\n';
            return 0;
        }
        if (args[0] == "--help" || args[0] == "-h" || (args[0] == "help" && args.size() == 1)) {
            printHelp(std::cout);
            return 0;
        }
        if (args[0] == "help") {
            const Command* asked = findCommand(args[1] == "normalize" ? "normalise" : args[1]);
            // A bare "help" was answered above, so args[1] exists. A second name is refused even
            // when the first is known, as in "help gear rack".
            if (!asked || args.size() > 2) throw UsageError{"help takes one COMMAND; unknown: '" + args[1] + "'"};
            printCommandHelp(std::cout, *asked);
            return 0;
        }
        command = findCommand(args[0] == "normalize" ? "normalise" : args[0]);
        if (!command) throw UsageError{"unknown command '" + args[0] + "'"};
        if (asksForHelp(args)) {
            printCommandHelp(std::cout, *command);
            return 0;
        }
        int status = command->run(std::vector<std::string>(args.begin() + 1, args.end()));
        // Output is buffered, so a full disk or closed pipe may show only at the flush. Without
        // this check a cut-off report could end with status 0.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "error: cannot write the output\n";
            return 1;
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << "cogsmith-cli: " << printableText(e.message) << '\n';
        printUsage(std::cerr, command);
        return 2;
    } catch (const InputError& e) {
        std::cerr << "error: " << printableText(e.message) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        // This handler and the next must stand before the one for std::exception, their base
        // class, which would otherwise catch both. length_error is what a container throws when
        // asked for more than it can ever hold.
        std::cerr << "error: " << kTooLargeMessage << '\n';
        return 1;
    } catch (const std::length_error&) {
        std::cerr << "error: " << kTooLargeMessage << '\n';
        return 1;
    } catch (const std::exception&) {
        // A library's own wording means nothing to the user: say what happened.
        std::cerr << "error: unexpected failure\n";
        return 1;
    } catch (...) {
        std::cerr << "error: unexpected failure\n";
        return 1;
    }
}
