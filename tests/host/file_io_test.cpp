#include "host/src/files/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace cogsmith {
namespace {

namespace fs = std::filesystem;

class HostFileIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cogsmith-host-io-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }

    fs::path dir_;
};

TEST_F(HostFileIo, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    const std::string file = path("box.cs");
    { std::ofstream(file) << "a much longer older content than the new one"; }
    ::chmod(file.c_str(), 0600);
    ASSERT_FALSE(writeFileReplacing(file, std::string("new\0bytes", 9)));
    const TextRead read = readTextFile(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, std::string("new\0bytes", 9));
    EXPECT_EQ(entries(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u); // the file keeps its permissions
}

TEST_F(HostFileIo, FailuresNameThePathAndLeaveNothingBehind) {
    const auto missingFolder = writeFileReplacing(path("gone/box.cs"), "x");
    ASSERT_TRUE(missingFolder);
    EXPECT_NE(missingFolder->find("gone/box.cs"), std::string::npos);
    fs::create_directories(dir_ / "folder.cs");
    EXPECT_TRUE(writeFileReplacing(path("folder.cs"), "x"));
    EXPECT_EQ(entries(), 1u); // only the folder made above
}

TEST_F(HostFileIo, ReadingRefusesWhatIsNotUtf8Text) {
    { std::ofstream(path("latin1.cs")) << "caf\xE9"; }
    const TextRead latin1 = readTextFile(path("latin1.cs"));
    EXPECT_FALSE(latin1.ok);
    EXPECT_FALSE(latin1.error.empty());
    EXPECT_FALSE(readTextFile(path("missing.cs")).ok);
    EXPECT_FALSE(readTextFile(dir_.string()).ok);
    EXPECT_TRUE(isRegularFile(path("latin1.cs")));
    EXPECT_FALSE(isRegularFile(dir_.string()));
}

} // namespace
} // namespace cogsmith
