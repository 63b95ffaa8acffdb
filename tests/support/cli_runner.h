// Runs cogsmith-cli as a user's script would and captures what it says.
// The program is the one built beside the tests, or the one COGSMITH_CLI
// names: the same tests then check another build of it (ctest's sanitize.cli
// runs them against the sanitizer build's command line).
#pragma once

#include "document/json.h"

#include <string>
#include <vector>

namespace cogsmith::testing_support {

struct CliRun {
    int status = -1; // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The command line the tests run.
std::string cliPath();

// Whether COGSMITH_CLI_SANITIZED says that program runs under
// AddressSanitizer, or these tests do themselves.
bool cliIsSanitized();

// Runs the command line with `args`, standard input from `stdinPath`.
CliRun runCli(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null");

// Writes `text` to a file in the test's temporary folder and returns its path.
std::string writeTempFile(const std::string& name, const std::string& text);

// The bytes of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Parses JSON output, failing the current test when it is not JSON.
Json parsedOutput(const std::string& text);

} // namespace cogsmith::testing_support
