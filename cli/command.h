// The commands of cogsmith-cli. Each command lives in a file of its own and
// registers itself with a static CommandRegistration, so adding a command
// touches no other file.
#pragma once

#include "cli/args.h"
#include "document/document.h"

#include <numbers>
#include <string>
#include <vector>

namespace cogsmith::cli {

struct Command {
    std::string name;
    std::string usage; // the arguments after the command's name
    int (*run)(const std::vector<std::string>& args);
    std::string summary; // one line for the list of commands and `help COMMAND`
};

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

// Registered commands in name order.
const std::vector<Command>& commands();

inline constexpr double kDegree = std::numbers::pi / 180.0;

// Reads, parses and normalises the document in `path` ("-": standard input).
// Throws InputError naming the file and the reason.
Document loadDocument(const std::string& path);
// Reads any document file the program opens (current, ".cs3" or previous
// version; "-": standard input), converted and normalised. Throws InputError.
Document readAnyDocument(const std::string& path);

// The tooth system a wheel command is given, read in this order: --teeth
// (minTeeth to 400), --module, --pressure-angle (the three are needed; the
// error names `command`) and --shift (0 when not given).
struct ToothOptions {
    int N = 0;
    double m = 0, alpha = 0, x = 0; // mm, rad, modules
};
ToothOptions readToothOptions(const Options& opts, const char* command, int minTeeth);

// A document as a document file (indented by one space), and a report as one
// line of compact JSON.
void printDocument(const Document& doc);
void printReport(const Json& report);

} // namespace cogsmith::cli
