// Writers killed at random moments: a child process replaces a file again and
// again while this process kills it with SIGKILL after a random number of
// microseconds. Whenever it dies, the file holds one of the texts whole, and
// the temporary files of the interrupted writes go as the program says.
//
// COGSMITH_KILL_RUNS sets the number of kills per writer (default 150);
// COGSMITH_KILL_SEED repeats a run (the seed is printed).
#include "exchange/session_file.h"
#include "host/src/files/file_io.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace cogsmith {
namespace {

namespace fs = std::filesystem;

using WriteFn = std::function<std::optional<std::string>(const std::string& path, const std::string& text)>;

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Two texts that differ in length and everywhere in content, so any mix of
// them, or either cut short, is told apart from both.
std::string text(char fill, std::size_t size) {
    std::string out(size, fill);
    out.front() = '<';
    out.back() = '>';
    return out;
}

// The child: says it runs, then writes the two texts in turn until killed.
[[noreturn]] void writeForever(const WriteFn& write, const std::string& path, const std::string& a,
                               const std::string& b, int ready) {
    const char go = 1;
    if (::write(ready, &go, 1) != 1) ::_exit(2);
    for (bool first = true;; first = !first)
        if (write(path, first ? b : a)) ::_exit(3);
}

struct KillReport {
    unsigned long kills = 0;
    unsigned long midWrite = 0; // kills that left a temporary file behind
};

class KilledWrites : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cogsmith-killed-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> names() const {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().string());
        return out;
    }

    // Microseconds one write of `a` takes here, as the delays' scale.
    static long writeMicros(const WriteFn& write, const std::string& path, const std::string& a) {
        const auto start = std::chrono::steady_clock::now();
        constexpr int kTimes = 5;
        for (int i = 0; i < kTimes; ++i) EXPECT_FALSE(write(path, a));
        const auto spent = std::chrono::steady_clock::now() - start;
        return std::max<long>(1, std::chrono::duration_cast<std::chrono::microseconds>(spent).count() / kTimes);
    }

    // Starts a writer in a child process and kills it `micros` microseconds
    // after it began; false when it was not running until then.
    static bool killWriterAfter(const WriteFn& write, const std::string& path, const std::string& a,
                                const std::string& b, long micros) {
        int pipe[2];
        if (::pipe(pipe) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            writeForever(write, path, a, b, pipe[1]);
        }
        ::close(pipe[1]);
        char go = 0;
        const bool started = child > 0 && ::read(pipe[0], &go, 1) == 1;
        ::close(pipe[0]);
        if (child < 0) return false;
        ::usleep(static_cast<useconds_t>(micros));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        return started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Kills a writer `runs` times; after each kill the file must be `a` or
    // `b` whole. `isTemporary` tells the writer's temporary files.
    KillReport killRepeatedly(const WriteFn& write, const std::string& path,
                              const std::function<bool(const std::string&)>& isTemporary) {
        const std::string a = text('a', 256 * 1024);
        const std::string b = text('b', 300 * 1024 + 7);
        const unsigned long seed = environmentNumber("COGSMITH_KILL_SEED", std::random_device{}());
        const unsigned long runs = environmentNumber("COGSMITH_KILL_RUNS", 150);
        std::cout << "kill seed " << seed << " (COGSMITH_KILL_SEED), " << runs << " kills" << std::endl;
        std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
        const long scale = writeMicros(write, path, a);
        std::cout << "one write takes " << scale << " us here" << std::endl;
        // From the first write's start to some way into the third.
        std::uniform_int_distribution<long> delay(0, scale * 5 / 2);

        KillReport report;
        std::set<std::string> leftovers;
        for (unsigned long run = 0; run < runs; ++run) {
            if (!killWriterAfter(write, path, a, b, delay(random))) {
                ADD_FAILURE() << "run " << run << ": the writer did not run until killed";
                break;
            }
            ++report.kills;
            const std::string now = readAll(path);
            if (now != a && now != b) {
                ADD_FAILURE() << "run " << run << " (seed " << seed << "): the file is neither text whole, "
                              << now.size() << " bytes";
                break;
            }
            // A temporary file not there before: this kill interrupted a write.
            for (const std::string& name : names())
                if (isTemporary(name) && leftovers.insert(name).second) {
                    ++report.midWrite;
                    break;
                }
        }
        std::cout << report.kills << " kills, " << report.midWrite << " of them with a write under way" << std::endl;
        return report;
    }

    fs::path dir_;
};

TEST_F(KilledWrites, ADocumentOrExportReplacedWhileKilledIsAlwaysOneWholeText) {
    const std::string path = (dir_ / "box.cs").string();
    const auto isTemporary = [](const std::string& name) { return isReplacementTemporaryName(name, "box.cs"); };
    const KillReport report = killRepeatedly(writeFileReplacing, path, isTemporary);
    EXPECT_GT(report.midWrite, 0u) << "no kill landed while a write was under way";

    // Young leftovers stay (a writer may be at work); once stale, the next
    // write of the same file removes every one.
    const std::time_t old = std::time(nullptr) - kStaleTemporarySeconds - 1;
    for (const std::string& name : names()) {
        const utimbuf times{old, old};
        ::utime((dir_ / name).c_str(), &times);
    }
    ASSERT_FALSE(writeFileReplacing(path, "saved"));
    EXPECT_EQ(names(), (std::set<std::string>{"box.cs"}));
}

TEST_F(KilledWrites, ASessionReplacedWhileKilledIsAlwaysOneWholeText) {
    const std::string path = (dir_ / "session.json").string();
    const auto isTemporary = [](const std::string& name) {
        return name.rfind("session.json.", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    };
    const KillReport report = killRepeatedly(writeSessionFile, path, isTemporary);
    EXPECT_GT(report.midWrite, 0u) << "no kill landed while a write was under way";
    removeSessionLeftovers(path);
    EXPECT_EQ(names(), (std::set<std::string>{"session.json", "session.json.lock"}));
}

} // namespace
} // namespace cogsmith
