// Command-line options: `--name value` pairs and `--flag` switches after a
// command word, checked against what the command accepts. A lone `--` ends the
// options: every argument after it is positional.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith::cli {

// A mistake in the command line itself: reported with the usage line, exit 2.
struct UsageError {
    std::string message;
};

// A problem with an input the command line named (a file, a document): exit 1.
struct InputError {
    std::string message;
};

class Options {
public:
    // Throws UsageError for an unknown option, a missing value or a repeated option.
    Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
            const std::set<std::string>& flags, size_t maxPositional);

    bool has(const std::string& name) const;
    bool flag(const std::string& name) const { return flags_.count(name) > 0; }
    const std::vector<std::string>& positional() const { return positional_; }

    // Typed values; each throws UsageError naming the option when the text is
    // not a number of the kind asked for or lies outside [lo, hi].
    std::optional<double> number(const std::string& name, double lo, double hi) const;
    std::optional<int> integer(const std::string& name, int lo, int hi) const;
    std::optional<std::string> text(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
    std::set<std::string> flags_;
    std::vector<std::string> positional_;
};

// Reads a whole file, or standard input for "-". Throws InputError, also
// when the input is longer than `maxBytes`: then no more than that is kept
// in memory, and the error is "NAME: " + tooLarge(its whole length).
std::string readInput(const std::string& path, std::size_t maxBytes, std::string (*tooLarge)(std::size_t bytes));

// A message as it may be printed on one line: every byte that does not belong
// to a well-formed UTF-8 sequence, and every control character but the tab,
// becomes U+FFFD. Messages quote file names and arguments as the user gave them.
std::string printableText(std::string_view text);

} // namespace cogsmith::cli
