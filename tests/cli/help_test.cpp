// What a command-line user expects: --version, --help, a command's --help and
// `help COMMAND` answer on standard output and exit 0; asking about a command
// that does not exist is a usage error.
#include "document/version.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::runCli;

TEST(CliHelp, VersionAndHelpAnswerOnStandardOutput) {
    const auto version = runCli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("cogsmith-cli ") + kProgramVersion + "\n");

    const auto help = runCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.err.empty());
    // Every command is listed with its line.
    for (const char* command : {"new", "gear", "edit", "info", "export", "content", "simulate", "open-link"})
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

TEST(CliHelp, ACommandsHelpGivesItsUsage) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    const Case cases[] = {
        {{"export", "--help"}, "usage: cogsmith-cli export FILE --format"},
        {{"export", "box.cs", "-h"}, "usage: cogsmith-cli export FILE --format"},
        {{"help", "gear"}, "usage: cogsmith-cli gear "},
        {{"help", "normalize"}, "usage: cogsmith-cli normalise FILE"},
    };
    for (const Case& c : cases) {
        const auto run = runCli(c.args);
        EXPECT_EQ(run.status, 0) << c.args[0];
        EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out;
    }
    const auto unknown = runCli({"help", "gearbox"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("gearbox"), std::string::npos);
}

} // namespace
} // namespace cogsmith
