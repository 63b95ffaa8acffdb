/*
 * Runs the command line program for tests and collects its exit status and output. runCli() builds
 * a quoted shell command, sends both output streams to files named after the running test and
 * reads them back. The program is the one named in the environment or else the built-in path, and
 * a named one is checked before the tests start.
 */
#include "support/cli_runner.h"

#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace cogsmith::testing_support {

namespace {

// A file that cannot be opened gives an empty text, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string quote(const std::string& s) {
    std::string q = "'";
    // A single quote cannot stand inside single quotes, so it closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A prefix of file names of its own for the running test in this process, so
// that tests run side by side (ctest -j) never share a file.
std::string testFilePrefix() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "cogsmith_" + std::to_string(getpid()) + "_" +
           (info ? std::string(info->test_suite_name()) + "_" + info->name() : "run") + "_";
}

const char* namedCli() {
    const char* named = std::getenv("COGSMITH_CLI");
    // A variable set to nothing counts as not set.
    return named && *named ? named : nullptr;
}

// A named program that is not there fails the whole run at once, rather than
// every test with a shell's "not found".
class NamedCliCheck : public testing::Environment {
public:
    void SetUp() override {
        if (const char* named = namedCli())
            ASSERT_EQ(access(named, X_OK), 0) << "COGSMITH_CLI names " << named << ", which is not a program here";
    }
};
// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the object, so it must not be deleted here.
const auto* const namedCliCheck = testing::AddGlobalTestEnvironment(new NamedCliCheck);

} // namespace

std::string cliPath() {
    const char* named = namedCli();
    return named ? named : COGSMITH_CLI_PATH;
}

bool cliIsSanitized() {
#ifdef COGSMITH_WITH_ASAN
    return true;
#else
    const char* flag = std::getenv("COGSMITH_CLI_SANITIZED");
    return flag && std::string(flag) == "1";
#endif
}

CliRun runCli(const std::vector<std::string>& args, const std::string& stdinPath) {
    // The names are fixed within a test, so a second run overwrites the first one's files. CliRun
    // holds copies and is not affected.
    const std::string base = testFilePrefix() + "cli";
    std::string cmd = quote(cliPath());
    for (const auto& a : args) {
        cmd += ' ';
        cmd += quote(a);
    }
    cmd += " <" + quote(stdinPath) + " >" + quote(base + ".out") + " 2>" + quote(base + ".err");
    CliRun r;
    const int raw = std::system(cmd.c_str());
    // Without a normal exit there is no exit code to read, and -1 stands for that.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(base + ".out");
    r.err = slurp(base + ".err");
    return r;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string writeTempFile(const std::string& name, const std::string& text) {
    const std::string path = testFilePrefix() + name;
    // The temporary stream closes at the end of this statement, so the text is on file before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

Json parsedOutput(const std::string& text) {
    auto j = parseJson(text);
    // Marks the test as failed but lets it go on, with a null Json for the caller.
    EXPECT_TRUE(j.has_value()) << text;
    return j.value_or(Json());
}

} // namespace cogsmith::testing_support
