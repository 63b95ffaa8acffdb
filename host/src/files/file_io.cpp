#include "host/src/files/file_io.h"

#include "document/numbers.h"
#include "host/src/files/file_rules.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cogsmith {

namespace {

constexpr std::size_t kTemporaryRandomChars = 6; // mkstemp's XXXXXX

std::string failure(const std::string& path) { return path + ": " + std::strerror(errno); }

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

struct SplitPath {
    std::string folder; // ends with "/"
    std::string name;
};

SplitPath splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The file a write of `path` replaces: the path itself, or where a symbolic
// link at `path` leads. None (with errno set) for a link that leads nowhere.
std::optional<std::string> replacedFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::nullopt;
    return std::string(resolved);
}

// The process's file creation mask, read without changing it (umask(2)
// would change it for every thread meanwhile).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// Removes the leftovers of interrupted writes of `name` in `folder` that are
// old enough not to belong to a write still under way.
void removeStaleTemporaries(const SplitPath& target) {
    DIR* dir = ::opendir(target.folder.c_str());
    if (!dir) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isReplacementTemporaryName(entry->d_name, target.name)) continue;
        const std::string full = target.folder + entry->d_name;
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (now - info.st_mtime >= kStaleTemporarySeconds) ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// fsync of the folder, so that a rename in it survives a crash of the system.
void syncFolder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

// Writes `bytes` to a new temporary sibling of `target` and renames it over
// the target.
std::optional<std::string> replaceThroughTemporary(const std::string& shownPath, const SplitPath& target,
                                                   std::string_view bytes) {
    const std::string path = target.folder + target.name;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return shownPath + ": is a folder";

    // A hidden sibling in the same folder, so the rename stays on one file system.
    const std::string pattern = target.folder + "." + target.name + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return failure(shownPath);
    const std::string tempPath(temp.data());

    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~processUmask());
    auto abandon = [&](bool open) {
        const std::string reason = failure(shownPath);
        if (open) ::close(fd);
        ::unlink(tempPath.c_str());
        return reason;
    };
    if (::fchmod(fd, mode) != 0) return abandon(true);
    if (!writeAll(fd, bytes)) return abandon(true);
    if (::fsync(fd) != 0) return abandon(true);
    if (::close(fd) != 0) return abandon(false);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) return abandon(false);
    syncFolder(target.folder);
    return std::nullopt;
}

// The read of an open regular file: at most `maxBytes`, `sizeHint` being
// what fstat said.
TextRead readOpenFile(int fd, std::uint64_t sizeHint, std::size_t maxBytes) {
    TextRead out;
    if (sizeHint > maxBytes) {
        out.tooLarge = true;
        out.bytes = sizeHint;
        return out;
    }
    out.text.reserve(static_cast<std::size_t>(sizeHint));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = std::strerror(errno);
            out.text.clear();
            return out;
        }
        if (n == 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
        if (out.text.size() > maxBytes) { // it grew while being read
            out.tooLarge = true;
            out.bytes = out.text.size();
            out.text.clear();
            return out;
        }
    }
    out.ok = true;
    return out;
}

} // namespace

bool isReplacementTemporaryName(std::string_view entry, std::string_view name) {
    const std::size_t prefix = name.size() + 2; // ".NAME."
    if (name.empty() || entry.size() != prefix + kTemporaryRandomChars) return false;
    if (entry[0] != '.' || entry.substr(1, name.size()) != name || entry[prefix - 1] != '.') return false;
    for (std::size_t i = prefix; i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

std::optional<std::string> writeFileReplacing(const std::string& path, std::string_view bytes) {
    if (splitPath(path).name.empty()) return path + ": not a file name";
    const auto replaced = replacedFile(path);
    if (!replaced) return failure(path);
    const SplitPath target = splitPath(*replaced);
    removeStaleTemporaries(target);
    return replaceThroughTemporary(path, target, bytes);
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TextRead readTextFile(const std::string& path, std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        TextRead out;
        out.missing = errno == ENOENT;
        out.error = std::strerror(errno);
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        TextRead out;
        out.error = "not a regular file";
        return out;
    }
    TextRead out = readOpenFile(fd, static_cast<std::uint64_t>(info.st_size), maxBytes);
    ::close(fd);
    if (out.tooLarge) {
        out.error = "the file is " + byteSizeText(out.bytes) + "; at most " + byteSizeText(maxBytes) + " are read";
        return out;
    }
    if (out.ok && !isValidUtf8(out.text)) {
        out.ok = false;
        out.text.clear();
        out.error = "not UTF-8 text";
    }
    return out;
}

TextRead readDocumentFile(const std::string& path) {
    TextRead read = readTextFile(path, kMaxDocumentFileBytes);
    if (read.tooLarge) read.error = documentTooLargeText(read.bytes);
    return read;
}

SessionRead readSessionFile(const std::string& path) {
    const TextRead read = readTextFile(path, kMaxSessionFileBytes);
    if (read.missing) return {};
    if (read.tooLarge)
        return {std::nullopt, "The session file is " + byteSizeText(read.bytes) + "; a session file holds at most " +
                                  byteSizeText(kMaxSessionFileBytes) + "."};
    if (!read.ok) return {std::nullopt, "The session file cannot be read (" + read.error + ")."};
    if (!readSessionRecord(read.text)) return {std::nullopt, "The session file is damaged: it holds no document."};
    return {read.text, ""};
}

} // namespace cogsmith
