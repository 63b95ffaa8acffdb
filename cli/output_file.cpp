/*
 * Writes a block of bytes to a path and reports failure as a text rather than by throwing.
 * writeOutputFile looks at what the path names and picks the way: writeReplacing for a regular
 * file or a new one, writeInPlace for other things that can be opened, a refusal for the rest.
 * Both ways send the data through writeAll. System errors travel in errno, so a message has to be
 * built before another call can change it.
 */
#include "cli/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cogsmith::cli {
namespace {

std::string failure(const std::string& path, const char* reason) { return "cannot write " + path + ": " + reason; }

std::string failure(const std::string& path) { return failure(path, std::strerror(errno)); }

bool writeAll(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop goes on from done; a call interrupted
        // by a signal is simply repeated.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the message the caller
            // builds.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A device, pipe or terminal: written where it is, never replaced.
std::optional<std::string> writeInPlace(const std::string& shown, const std::string& path,
                                        const std::vector<std::uint8_t>& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return failure(shown);
    if (!writeAll(fd, data)) {
        // The reason is taken before close, which may overwrite errno.
        const std::string reason = failure(shown);
        ::close(fd);
        return reason;
    }
    if (::close(fd) != 0) return failure(shown);
    return std::nullopt;
}

// The mode a file created by open(..., 0666) would get under the current umask.
mode_t newFileMode() {
    // umask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A regular file, or none yet: a temporary sibling renamed over it when whole.
std::optional<std::string> writeReplacing(const std::string& shown, const std::string& path, mode_t mode,
                                          const std::vector<std::uint8_t>& data) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file sits in the target's own folder because rename cannot cross file systems:
    // "out/gear.svg" gets "out/.gear.svg." and six characters that mkstemp fills in.
    std::string pattern = folder + "." + name + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return failure(shown);
    const std::string temp = pattern;
    auto abandon = [&](bool open) {
        const std::string reason = failure(shown);
        if (open) ::close(fd);
        ::unlink(temp.c_str()); // ours: made by mkstemp above
        return reason;
    };
    // mkstemp creates the file with mode 0600, hence the fchmod. fsync comes before the rename so
    // that a crash does not leave the final name on data that never reached the disk.
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data) || ::fsync(fd) != 0) return abandon(true);
    if (::close(fd) != 0) return abandon(false);
    if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(false);
    return std::nullopt;
}

} // namespace

std::optional<std::string> writeOutputFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    if (path.empty() || path.back() == '/') return failure(path, "not a file name");
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return failure(path);
        // stat follows links and lstat does not, so success here after ENOENT means a link whose
        // target is missing.
        if (::lstat(path.c_str(), &info) == 0) return failure(path, "it is a link to nothing");
        return writeReplacing(path, path, newFileMode(), data);
    }
    if (S_ISDIR(info.st_mode)) return failure(path, "it is a folder");
    if (!S_ISREG(info.st_mode)) return writeInPlace(path, path, data);
    // Through a symbolic link the file it points at is replaced, not the link.
    char resolved[PATH_MAX];
    const std::string target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    // The replacement takes over the old file's permission bits instead of the umask's default.
    return writeReplacing(path, target, info.st_mode & 07777, data);
}

} // namespace cogsmith::cli
