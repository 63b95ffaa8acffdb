/*
 * Replaces the session file as a whole, so that a crash or a failed write leaves the earlier
 * content in place. A write makes the folders, takes the process mutex and then a lock file,
 * clears old temporary files, fills and syncs a new one, and renames it over the target. Success
 * is an empty optional, and a failure is a text with its reason. A browser build gets stand-alone
 * versions that store nothing.
 */
#include "exchange/session_file.h"

#ifdef __EMSCRIPTEN__

namespace cogsmith {
// The page has no session file; the desktop host keeps it.
std::optional<std::string> writeSessionFile(const std::string&, const std::string&) {
    return std::string("no session file in this build");
}
int removeSessionLeftovers(const std::string&) { return 0; }
} // namespace cogsmith

#else

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cogsmith {

namespace {

// Reads errno, so it has to run before any other system call that could overwrite the cause.
std::string errorText(const std::string& what) { return what + ": " + std::strerror(errno); }

// mkdir -p for the folder part of `path`.
std::optional<std::string> makeFolders(const std::string& folder) {
    if (folder.empty()) return std::nullopt;
    std::size_t pos = 0;
    // Each pass creates one more level: "/a/b" gives "/a" and then "/a/b", where the search finds
    // no further slash and the loop ends.
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        const std::string part = folder.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errorText(part);
    }
    // EEXIST above is also reported for a plain file of that name, so the final path is checked to
    // be a folder. A link to a folder passes.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return errorText(folder);
    if (!S_ISDIR(info.st_mode)) return folder + ": not a folder";
    return std::nullopt;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take fewer bytes than offered. If 6 of 10 are taken, the next pass offers
        // the remaining 4.
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Ties an exclusive lock to the object's lifetime; the constructor waits until other holders let
// go. Copying is barred because two objects would close the same descriptor. The close-on-exec
// flag keeps a program started meanwhile from inheriting the lock.
class FileLock {
public:
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Makes the threads of this process take turns, while the lock file does so between processes.
// Both public functions take the mutex first and the file lock second.
std::mutex& writerMutex() {
    static std::mutex m;
    return m;
}

constexpr const char* kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomChars = 6; // mkstemps' XXXXXX

bool isAlphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "session.json.Ab3dE9.tmp" for the file name "session.json".
bool isTempName(const std::string& entry, const std::string& name) {
    const std::string suffix = kTempSuffix;
    // The exact length is checked first, which keeps the indexing below in range. For the example
    // above it is 12 + 1 + 6 + 4 = 23.
    if (entry.size() != name.size() + 1 + kTempRandomChars + suffix.size()) return false;
    if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.') return false;
    if (entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    for (std::size_t i = name.size() + 1; i < name.size() + 1 + kTempRandomChars; ++i)
        if (!isAlphanumeric(entry[i])) return false;
    return true;
}

// The leftovers next to `path`; the caller holds the lock.
int removeLeftoversLocked(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (!isTempName(entryName, name)) continue;
        const std::string full = (folder.empty() ? std::string() : folder + "/") + entryName;
        struct stat info {};
        // lstat does not follow links, so a link with a matching name is left alone, as is a
        // folder. Only files really deleted are counted.
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

struct SplitPath {
    std::string folder; // "" for the working folder
    std::string name;
};

SplitPath splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

} // namespace

int removeSessionLeftovers(const std::string& path) {
    const SplitPath split = splitPath(path);
    std::lock_guard<std::mutex> turn(writerMutex());
    // The temporary file of a writer still at work has the same kind of name, so without the lock
    // this could delete it. The lock is a separate file because the rename replaces the session
    // file itself.
    FileLock lock(path + ".lock");
    if (!lock.held()) return 0;
    return removeLeftoversLocked(split.folder, split.name);
}

std::optional<std::string> writeSessionFile(const std::string& path, const std::string& text) {
    const SplitPath split = splitPath(path);
    const std::string& folder = split.folder;
    // The lock file lies in the same folder, so the folder must exist before the lock is taken.
    if (auto error = makeFolders(folder)) return error;

    std::lock_guard<std::mutex> turn(writerMutex());
    FileLock lock(path + ".lock");
    if (!lock.held()) return errorText(path + ".lock");
    removeLeftoversLocked(folder, split.name);

    // "session.json" -> "session.json.XXXXXX.tmp": unique, and in the same
    // folder so the rename cannot cross file systems.
    const std::string suffix = kTempSuffix;
    // mkstemps overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer. The suffix length tells it where they end.
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string(".XXXXXX") + suffix) temp.push_back(c);
    temp.push_back('\0');
    const int fd = ::mkstemps(temp.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return errorText(path);
    const std::string tempPath(temp.data());

    auto fail = [&](const std::string& what) {
        // The reason is taken before unlink, which could change errno. For the same cause, the
        // callers below close the descriptor only after this has run.
        std::string reason = errorText(what);
        ::unlink(tempPath.c_str());
        return reason;
    };
    if (!writeAll(fd, text)) {
        std::string reason = fail(tempPath);
        ::close(fd);
        return reason;
    }
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an incomplete file.
    if (::fsync(fd) != 0) {
        std::string reason = fail(tempPath);
        ::close(fd);
        return reason;
    }
    if (::close(fd) != 0) return fail(tempPath);
    // The rename swaps the file in one step: a reader opening the path gets either the old text or
    // the whole new one.
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return fail(path);
    // Make the rename itself durable.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened or synced does not
    // turn the result into a failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace cogsmith

#endif
