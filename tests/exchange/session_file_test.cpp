// The session file is replaced whole or not at all, and writers take turns.
#include "exchange/session_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

namespace cogsmith {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the running test, so tests do not see each
// other's files. SetUp deletes what an aborted run may have left but does not create the folder: a
// test either makes it or relies on writeSessionFile to do so.
class SessionFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("session_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Binary mode keeps line ends as they are on disk, so the comparison is byte for byte. A file
    // that cannot be opened reads as an empty string.
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Everything in the folder except the lock file.
    std::set<std::string> files() {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().extension() != ".lock") out.insert(entry.path().filename().string());
        return out;
    }
    fs::path folder_;
};

TEST_F(SessionFile, CreatesTheFolderAndReplacesTheFileLeavingNoTemporaryFile) {
    // Neither folder_ nor data exists yet, so the first write has to create two levels. The
    // returned optional holds an error text, so an empty one means success.
    const fs::path path = folder_ / "data" / "session.json";
    ASSERT_FALSE(writeSessionFile(path.string(), "{\"first\":1}").has_value());
    ASSERT_FALSE(writeSessionFile(path.string(), "{\"second\":2}").has_value());
    EXPECT_EQ(read(path), "{\"second\":2}");
    // files() lists folder_ itself without descending, and the session file sits one level deeper,
    // so the listing is repeated here for data.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().extension() != ".lock") left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"session.json"}));
}

TEST_F(SessionFile, AFailedWriteKeepsTheOldFile) {
    fs::create_directories(folder_);
    const fs::path path = folder_ / "session.json";
    ASSERT_FALSE(writeSessionFile(path.string(), "old").has_value());
    // A folder in the way of the rename: the new text cannot take its place.
    const fs::path blocked = folder_ / "blocked.json";
    fs::create_directories(blocked / "inside");
    auto error = writeSessionFile(blocked.string(), "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    // The failed write must also have removed its temporary file, or a third name would show up
    // here.
    EXPECT_EQ(files(), (std::set<std::string>{"blocked.json", "session.json"}));
    EXPECT_EQ(read(path), "old");
    // A folder that cannot be made.
    EXPECT_TRUE(writeSessionFile((path / "sub" / "session.json").string(), "x").has_value());
    EXPECT_EQ(read(path), "old");
}

TEST_F(SessionFile, ConcurrentWritersLeaveOneWholeText) {
    const fs::path path = folder_ / "session.json";
    // Each text is 200000 copies of one letter, so a file mixed from two writers, or cut short,
    // equals none of the eight. The vector is filled before the first thread starts, because the
    // threads keep references to its elements.
    std::vector<std::string> texts;
    for (int i = 0; i < 8; ++i) texts.push_back(std::string(200000, static_cast<char>('a' + i)));
    std::vector<std::thread> writers;
    for (const std::string& text : texts)
        writers.emplace_back([&path, &text] {
            for (int k = 0; k < 5; ++k) EXPECT_FALSE(writeSessionFile(path.string(), text).has_value());
        });
    // Joining comes before reading, so all 40 writes are done. Which text wins depends on timing,
    // so any of the eight is accepted.
    for (std::thread& t : writers) t.join();
    const std::string final = read(path);
    EXPECT_NE(std::find(texts.begin(), texts.end(), final), texts.end());
    EXPECT_EQ(files(), (std::set<std::string>{"session.json"}));
}

TEST_F(SessionFile, LeftoversOfKilledWritersGoAndNothingElse) {
    fs::create_directories(folder_);
    const fs::path path = folder_ / "session.json";
    ASSERT_FALSE(writeSessionFile(path.string(), "kept").has_value());
    // Near misses of a leftover's name, which has six letters or digits between session.json. and
    // .tmp. They differ by a missing middle part, another ending, four characters, another base
    // name and a hyphen. The session file is in the set so that it can be compared with files()
    // directly.
    const std::set<std::string> others = {"session.json", "session.json.tmp", "session.json.Ab3dE9.tmpx",
                                          "session.json.Ab3d.tmp", "other.json.Ab3dE9.tmp", "session.json.Ab-dE9.tmp"};
    // Skips session.json, since opening it for writing would wipe the text that the test later
    // expects to find.
    auto leave = [&](const std::set<std::string>& names) {
        for (const std::string& name : names)
            if (name != "session.json") std::ofstream(folder_ / name) << "left";
    };
    leave(others);
    leave({"session.json.Ab3dE9.tmp", "session.json.zZ0099.tmp"});
    EXPECT_EQ(removeSessionLeftovers(path.string()), 2);
    EXPECT_EQ(files(), others);
    EXPECT_EQ(read(path), "kept");
    // The next write clears them too.
    leave({"session.json.Qw12er.tmp"});
    ASSERT_FALSE(writeSessionFile(path.string(), "next").has_value());
    EXPECT_EQ(files(), others);
    EXPECT_EQ(read(path), "next");
}

} // namespace
} // namespace cogsmith
