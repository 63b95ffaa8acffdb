/*
 * Tests the scripted mode in which dialogs take their answers from a file of JSON lines and events
 * are logged as JSON lines. A script object hands out one line per request, in order, and copes
 * with a file that appears or grows later. The answer is then interpreted by the kind of dialog,
 * while the settings that turn the mode on come from an environment lookup passed in as a
 * function.
 */
#include "host/src/lib/test_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include <unistd.h>

namespace cogsmith {
namespace {

class HostTestScript : public ::testing::Test {
protected:
    // Some tests need the script to be absent at first, so a file left from an earlier run must
    // go.
    void SetUp() override { std::remove(path_.c_str()); }
    void TearDown() override { std::remove(path_.c_str()); }

    void append(const std::string& text) {
        // Append mode leaves the earlier lines in place, and the stream closes on return, so the
        // script sees the new bytes at its next request.
        std::ofstream out(path_, std::ios::app | std::ios::binary);
        out << text;
    }

    // One file per test and process: ctest may run the tests side by side.
    const std::string path_ = ::testing::TempDir() + "cogsmith_script_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                              std::to_string(::getpid()) + ".jsonl";
};

TEST_F(HostTestScript, AnswersInTurnAndWaitsForUnfinishedLines) {
    // The object is made before the file exists and still finds it later, so a missing file is not
    // a lasting failure.
    DialogScript script(path_);
    EXPECT_EQ(script.next("save").status, ScriptStatus::Empty); // no file yet
    append("{\"dialog\": \"save\", \"answer\": \"docs/box\"}\n\n  \n{\"dialog\": \"ask\"");
    const ScriptAnswer save = script.next("save");
    EXPECT_EQ(save.status, ScriptStatus::Answered);
    EXPECT_EQ(save.answer, "docs/box");
    // The blank lines are skipped; the last line has no newline yet.
    EXPECT_EQ(script.next("ask").status, ScriptStatus::Empty);
    // Supplies the rest of the line begun above. The earlier Empty result must not have consumed
    // the fragment, or the joined line could not parse.
    append(", \"answer\": \"no\"}\n");
    EXPECT_EQ(script.next("ask").answer, "no");
    EXPECT_EQ(script.next("ask").status, ScriptStatus::Empty);
}

TEST_F(HostTestScript, ALineForAnotherDialogIsUsedUp) {
    // Four lines for four requests: each mismatch uses up its line, so the final "open" request
    // reaches the fourth.
    append("{\"dialog\": \"replace\", \"answer\": \"yes\"}\nnot json\n{\"dialog\": 3}\n{\"dialog\": \"open\"}\n");
    DialogScript script(path_);
    const ScriptAnswer wrong = script.next("ask");
    EXPECT_EQ(wrong.status, ScriptStatus::Mismatch);
    EXPECT_EQ(wrong.line, "{\"dialog\": \"replace\", \"answer\": \"yes\"}");
    EXPECT_TRUE(wrong.answer.is_null());
    EXPECT_EQ(script.next("ask").status, ScriptStatus::Mismatch); // not JSON
    EXPECT_EQ(script.next("ask").status, ScriptStatus::Mismatch); // a dialog that is no name
    const ScriptAnswer open = script.next("open");                // no answer: cancel
    EXPECT_EQ(open.status, ScriptStatus::Answered);
    EXPECT_TRUE(open.answer.is_null());
}

TEST(HostTestAnswers, EachDialogReadsItsAnswer) {
    struct Case {
        Json answer;
        const char* ask;
        bool replace;
        std::optional<std::string> path;
    };
    // Every answer is given to all three interpreters. Asking falls back to "cancel", replacing
    // needs exactly "yes", and a path needs a non-empty string, resolved against "/work":
    // "../docs/./box" becomes "/docs/box".
    const Case cases[] = {
        {"yes", "yes", true, "/work/yes"},
        {"no", "no", false, "/work/no"},
        {"cancel", "cancel", false, "/work/cancel"},
        {"YES", "cancel", false, "/work/YES"},
        {nullptr, "cancel", false, std::nullopt},
        {"", "cancel", false, std::nullopt},
        {true, "cancel", false, std::nullopt},
        {"../docs/./box", "cancel", false, "/docs/box"},
        {"/tmp/a.cs", "cancel", false, "/tmp/a.cs"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(askAnswer(c.answer), c.ask) << c.answer;
        EXPECT_EQ(replaceAnswer(c.answer), c.replace) << c.answer;
        EXPECT_EQ(pathAnswer(c.answer, "/work"), c.path) << c.answer;
    }
}

TEST(HostTestSettings, OnlyAScriptSwitchesTheTestModeOn) {
    using Env = std::map<std::string, std::string>;
    const auto settingsOf = [](const Env& env) {
        // Returns null for an unset name, as getenv does, so unset and empty variables can be told
        // apart. The pointer refers into env, which outlives the call.
        return testSettings([&env](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
    };
    EXPECT_FALSE(settingsOf({{"COGSMITH_TEST_LOG", "log"}, {"COGSMITH_TEST_CONTROL", "fifo"}}));
    // An empty script name counts as no script, so test mode stays off.
    EXPECT_FALSE(settingsOf({{"COGSMITH_TEST_SCRIPT", ""}}));

    const auto all = settingsOf({{"COGSMITH_TEST_SCRIPT", "s"},
                                 {"COGSMITH_TEST_LOG", "l"},
                                 {"COGSMITH_TEST_CONTROL", "c"},
                                 {"COGSMITH_TEST_PAGE", "help.html"},
                                 {"COGSMITH_TEST_READY_TIMEOUT_MS", "1500"}});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->script, "s");
    EXPECT_EQ(all->log, "l");
    EXPECT_EQ(all->control, "c");
    EXPECT_EQ(all->page, "help.html");
    EXPECT_EQ(all->readyTimeoutMs, 1500);

    // An unusable timeout is dropped without rejecting the other settings. Zero, negative,
    // non-numeric and empty values are refused, and so is 600000, while 1500 above was accepted.
    for (const char* ignored : {"0", "-5", "600000", "soon", ""}) {
        const auto s = settingsOf({{"COGSMITH_TEST_SCRIPT", "s"}, {"COGSMITH_TEST_READY_TIMEOUT_MS", ignored}});
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->readyTimeoutMs) << ignored;
    }
}

TEST(HostTestLog, OneLineWithTheEventFirst) {
    // Fields keep the order given, "kind" before "buttons", after the event name.
    EXPECT_EQ(testLogLine("dialog", {{"kind", "ask"}, {"buttons", {"Save", "Don't Save"}}}),
              "{\"event\":\"dialog\",\"kind\":\"ask\",\"buttons\":[\"Save\",\"Don't Save\"]}\n");
    EXPECT_EQ(testLogLine("exit", Json::object()), "{\"event\":\"exit\"}\n");
    // Text that is not UTF-8 still makes one readable line.
    const std::string line = testLogLine("title", {{"title", std::string("a\xff\nb")}});
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line, "{\"event\":\"title\",\"title\":\"a\xEF\xBF\xBD\\nb\"}\n");
}

} // namespace
} // namespace cogsmith
