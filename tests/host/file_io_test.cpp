/*
 * Exercises reading and replacing real files in a scratch folder, checking results through return
 * values, directory listings and file modes. Writes report failure as an optional error text, so
 * an empty optional means success, while reads return a struct holding the text or the reason for
 * refusal. The cases cover size limits, encodings, special files, symbolic links, permissions and
 * the cleanup of old temporary files. Each fixture test starts from an empty folder, so the exact
 * listings and counts hold.
 */
#include "host/src/files/file_io.h"

#include "document/numbers.h"
#include "exchange/document_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace cogsmith {
namespace {

namespace fs = std::filesystem;

// The folder name carries the process id, so test processes running side by side do not clear each
// other's files. Tests within one process share the name, which is why SetUp empties the folder
// before creating it.
class HostFileIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cogsmith-host-io-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Counts direct children of the folder, hidden names and subfolders included, so a leftover
    // temporary file would raise the number.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    std::set<std::string> names(const fs::path& folder) const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
        return out;
    }
    void write(const std::string& file, const std::string& bytes) const {
        // The temporary stream is destroyed at the end of this statement, so the bytes are flushed
        // and the file closed before a test reads it. Opening also truncates whatever was there.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // A file of `bytes` bytes that takes no room on the disk.
    void sparse(const std::string& file, std::uintmax_t bytes) const {
        // resize_file needs an existing file, so an empty one is created first and then extended.
        std::ofstream(file).close();
        fs::resize_file(file, bytes);
    }

    fs::path dir_;
};

TEST_F(HostFileIo, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
    const std::string file = path("box.cs");
    { std::ofstream(file) << "a much longer older content than the new one"; }
    ::chmod(file.c_str(), 0600);
    // False here means no error text came back. The explicit length of 9 (3 + 1 + 5) keeps the
    // embedded NUL, at which a plain literal would be cut to "new".
    ASSERT_FALSE(writeFileReplacing(file, std::string("new\0bytes", 9)));
    const TextRead read = readTextFile(file, 1024);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.text, std::string("new\0bytes", 9));
    EXPECT_EQ(entries(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u); // the file keeps its permissions
}

TEST_F(HostFileIo, FailuresNameThePathAndLeaveNothingBehind) {
    // The parent folder "gone" is never created, so the write has nowhere to put its file.
    const auto missingFolder = writeFileReplacing(path("gone/box.cs"), "x");
    ASSERT_TRUE(missingFolder);
    EXPECT_NE(missingFolder->find("gone/box.cs"), std::string::npos);
    fs::create_directories(dir_ / "folder.cs");
    // The target exists but is a directory, which a file cannot replace.
    EXPECT_TRUE(writeFileReplacing(path("folder.cs"), "x"));
    EXPECT_EQ(entries(), 1u); // only the folder made above
}

TEST_F(HostFileIo, ReadingRefusesWhatIsNotUtf8Text) {
    { std::ofstream(path("latin1.cs")) << "caf\xE9"; }
    // A lone E9 is "é" in Latin-1, but in UTF-8 it opens a three-byte sequence, and here the text
    // ends before the two bytes that must follow.
    const TextRead latin1 = readTextFile(path("latin1.cs"), 1024);
    EXPECT_FALSE(latin1.ok);
    EXPECT_FALSE(latin1.error.empty());
    EXPECT_FALSE(readTextFile(path("missing.cs"), 1024).ok);
    EXPECT_FALSE(readTextFile(dir_.string(), 1024).ok);
    EXPECT_TRUE(isRegularFile(path("latin1.cs")));
    EXPECT_FALSE(isRegularFile(dir_.string()));
}

TEST_F(HostFileIo, ReadingTakesAFileUpToTheLimitAndRefusesOneByteMore) {
    constexpr std::size_t kLimit = 1000;
    struct Case {
        std::size_t size;
        bool ok;
    };
    // The limit is inclusive: 999 and 1000 bytes are read, 1001 and 10000 are refused. Size 0
    // shows that an empty file counts as a successful read.
    for (const Case c : {Case{0, true}, Case{kLimit - 1, true}, Case{kLimit, true}, Case{kLimit + 1, false},
                         Case{10 * kLimit, false}}) {
        const std::string file = path("sized.cs");
        write(file, std::string(c.size, 'x'));
        const TextRead read = readTextFile(file, kLimit);
        EXPECT_EQ(read.ok, c.ok) << c.size;
        EXPECT_EQ(read.tooLarge, !c.ok) << c.size;
        if (c.ok) EXPECT_EQ(read.text.size(), c.size);
        if (!c.ok) {
            // A refused read still reports the file's size, which the message needs, but hands
            // over no partial text.
            EXPECT_EQ(read.bytes, c.size);
            EXPECT_TRUE(read.text.empty());
            EXPECT_EQ(read.error,
                      "the file is " + byteSizeText(c.size) + "; at most " + byteSizeText(kLimit) + " are read");
        }
    }
}

TEST_F(HostFileIo, ReadingStopsPastTheLimitWhenTheFileIsLongerThanItsSizeSaid) {
    // Files under /proc say they are empty and yet have content: as a file
    // that grows after its size was looked at.
    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // Checks the premise of the test: were the reported size not 0, the limit could be enforced
    // from it and the read loop would go untested.
    ASSERT_EQ(info.st_size, 0);
    const TextRead read = readTextFile("/proc/self/status", 64);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.tooLarge);
    // The exact length is unknown when reading stops, so the test asks just for more than the 64
    // allowed.
    EXPECT_GT(read.bytes, 64u);
    EXPECT_TRUE(readTextFile("/proc/self/status", 1 << 20).ok);
}

TEST_F(HostFileIo, ReadingAFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string fifo = path("pipe.cs");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears. Doing it on another
    // thread turns such a hang into a failed test after five seconds.
    auto read = std::async(std::launch::async, [&] { return readTextFile(fifo, 1024); });
    // The future from std::async waits for its thread when destroyed, so the reader has to be
    // released before FAIL returns, or the test would hang there instead.
    if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // lets the stuck reader go
        FAIL() << "reading a FIFO waited for a writer";
    }
    const TextRead result = read.get();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "not a regular file");
}

TEST_F(HostFileIo, ADocumentPastItsLimitIsRefusedUnreadInTheDocumentsOwnWords) {
    const std::string file = path("huge.cs");
    // One byte over the limit is the smallest size that must be refused.
    sparse(file, kMaxDocumentFileBytes + 1);
    const TextRead read = readDocumentFile(file);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.tooLarge);
    EXPECT_EQ(read.bytes, kMaxDocumentFileBytes + 1);
    EXPECT_EQ(read.error, documentTooLargeText(kMaxDocumentFileBytes + 1));
    // Overwriting shrinks the same path to two bytes, which shows that the size, not the path,
    // caused the refusal.
    write(file, "{}");
    EXPECT_TRUE(readDocumentFile(file).ok);
    EXPECT_TRUE(readDocumentFile(path("missing.cs")).missing);
}

TEST_F(HostFileIo, TheSessionIsTakenOnlyWhenItReadsAndElseSaysWhy) {
    const std::string session = sessionRecordText(SessionRecord{FileState{}, defaultDocument()});
    struct Case {
        const char* name;
        std::string content; // "" for no file
        std::uintmax_t sparseBytes;
        bool usable;
        std::string problem; // a part of it
    };
    // Empty content with zero sparseBytes means that no file is made. An absent session is
    // unusable yet gives no problem text, unlike a damaged or oversized one.
    const Case cases[] = {
        {"missing", "", 0, false, ""},
        {"whole", session, 0, true, ""},
        {"cut short", session.substr(0, session.size() / 2), 0, false, "damaged"},
        {"no document", "{\"version\":1,\"file\":{}}", 0, false, "damaged"},
        {"not UTF-8", "{\"doc\":\"caf\xE9\"}", 0, false, "cannot be read (not UTF-8 text)"},
        {"too large", "", kMaxSessionFileBytes + 1, false,
         "The session file is " + byteSizeText(kMaxSessionFileBytes + 1) + "; a session file holds at most " +
             byteSizeText(kMaxSessionFileBytes) + "."},
    };
    for (const Case& c : cases) {
        const std::string file = path("session.json");
        // Without this, the file of an earlier case could survive into one that creates none.
        fs::remove(file);
        if (c.sparseBytes) sparse(file, c.sparseBytes);
        else if (!c.content.empty()) write(file, c.content);
        const SessionRead read = readSessionFile(file);
        EXPECT_EQ(read.text.has_value(), c.usable) << c.name;
        if (c.usable) EXPECT_EQ(*read.text, c.content) << c.name;
        // Searching for an empty string succeeds at position 0, so the check after this one cannot
        // notice an unexpected problem. Comparing emptiness does.
        EXPECT_EQ(read.problem.empty(), c.problem.empty()) << c.name << ": " << read.problem;
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << c.name << ": " << read.problem;
    }
}

TEST_F(HostFileIo, AWriteThroughASymbolicLinkReplacesTheFileItLeadsToAndKeepsTheLink) {
    fs::create_directories(dir_ / "real");
    const std::string target = (dir_ / "real" / "box.cs").string();
    write(target, "old");
    const std::string link = path("box.cs");
    // A relative link target is resolved from the folder holding the link, not from the working
    // directory.
    fs::create_symlink("real/box.cs", link);
    ASSERT_FALSE(writeFileReplacing(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readTextFile(target, 16).text, "new");
    // Both folders are listed because a temporary file could be left beside the link or beside its
    // target.
    EXPECT_EQ(names(dir_ / "real"), (std::set<std::string>{"box.cs"}));
    EXPECT_EQ(names(dir_), (std::set<std::string>{"box.cs", "real"}));
    fs::create_symlink("nowhere.cs", path("dangling.cs"));
    EXPECT_TRUE(writeFileReplacing(path("dangling.cs"), "x"));
    EXPECT_FALSE(fs::exists(dir_ / "nowhere.cs"));
}

TEST_F(HostFileIo, ANewFileTakesItsPermissionsFromTheUmask) {
    // The umask belongs to the whole process, so it is restored before the first assertion, which
    // may return early. 077 clears the group and other bits: 0666 becomes 0600.
    const mode_t kept = ::umask(077);
    const auto error = writeFileReplacing(path("private.svg"), "<svg/>");
    ::umask(kept);
    ASSERT_FALSE(error);
    struct stat info {};
    ASSERT_EQ(::stat(path("private.svg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HostFileIo, AWriteRemovesOnlyItsOwnStaleTemporaryFiles) {
    // Five seconds beyond the stale age, so the files marked old are clearly past the threshold.
    const std::time_t old = std::time(nullptr) - kStaleTemporarySeconds - 5;
    struct Leftover {
        const char* name;
        bool old;
        bool removed;
    };
    // To be removed, a name must be a dot, the target's name, another dot and six letters or
    // digits, and the file must also be old. The rows after the first each break one of these
    // conditions.
    const Leftover leftovers[] = {
        {".box.cs.Ab3dE9", true, true},    // an interrupted write of box.cs
        {".box.cs.Zz09aQ", false, false},  // young: a writer may still be at it
        {".box.cs.Ab3dE", true, false},    // not six characters
        {".box.cs.Ab3dE9x", true, false},  // nor seven
        {".box.cs.Ab-dE9", true, false},   // not mkstemp's letters
        {".box.cs.swp", true, false},      // another program's
        {"box.cs.Ab3dE9", true, false},    // not hidden
        {".other.cs.Ab3dE9", true, false}, // another file's
    };
    for (const Leftover& l : leftovers) {
        write(path(l.name), "left");
        if (!l.old) continue;
        const utimbuf times{old, old};
        ASSERT_EQ(::utime(path(l.name).c_str(), &times), 0);
    }
    // Cleanup happens as part of an ordinary write, so saving box.cs once is enough to trigger it.
    ASSERT_FALSE(writeFileReplacing(path("box.cs"), "saved"));
    for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(path(l.name)), !l.removed) << l.name;
    EXPECT_EQ(readTextFile(path("box.cs"), 16).text, "saved");
}

} // namespace
} // namespace cogsmith
