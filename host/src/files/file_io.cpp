#include "host/src/files/file_io.h"

#include "host/src/files/file_rules.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cogsmith {

namespace {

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

} // namespace

std::optional<std::string> writeFileReplacing(const std::string& path, std::string_view bytes) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path + ": not a file name";

    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return path + ": is a folder";

    // A hidden sibling in the same folder, so the rename stays on one file system.
    std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "." + name + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return failure(path);
    const std::string tempPath(temp.data());

    const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;
    auto abandon = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return reason;
    };
    if (::fchmod(fd, mode) != 0) return abandon(failure(path));
    if (!writeAll(fd, bytes)) return abandon(failure(path));
    if (::fsync(fd) != 0) return abandon(failure(path));
    if (::close(fd) != 0) {
        const std::string reason = failure(path);
        ::unlink(tempPath.c_str());
        return reason;
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        const std::string reason = failure(path);
        ::unlink(tempPath.c_str());
        return reason;
    }
    return std::nullopt;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TextRead readTextFile(const std::string& path) {
    TextRead out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out.error = std::strerror(errno);
        return out;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        out.error = "not a regular file";
        ::close(fd);
        return out;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            out.error = std::strerror(errno);
            ::close(fd);
            return out;
        }
        if (n == 0) break;
        out.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!isValidUtf8(out.text)) {
        out.text.clear();
        out.error = "not UTF-8 text";
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace cogsmith
