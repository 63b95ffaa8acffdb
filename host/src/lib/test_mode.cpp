/*
 * Drives a test run from environment variables: it answers dialogs from a script file, writes
 * events as JSON lines and passes records from a FIFO to a callback. The object exists only when a
 * script is named, so a null pointer means an ordinary run. Script reading and the control channel
 * both report trouble through the same log.
 */
#include "host/src/lib/test_mode.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace cogsmith {

std::unique_ptr<TestMode> TestMode::fromEnvironment() {
    const char* script = std::getenv("COGSMITH_TEST_SCRIPT");
    if (!script || !*script) return nullptr;
    auto test = std::make_unique<TestMode>();
    test->script_ = script;
    if (const char* log = std::getenv("COGSMITH_TEST_LOG")) test->logPath_ = log;
    if (const char* control = std::getenv("COGSMITH_TEST_CONTROL")) test->controlPath_ = control;
    if (const char* page = std::getenv("COGSMITH_TEST_PAGE")) test->page_ = page;
    if (const char* ms = std::getenv("COGSMITH_TEST_READY_TIMEOUT_MS")) {
        const long value = std::strtol(ms, nullptr, 10);
        // Accepts 1 to 599999 and otherwise keeps the member's initial value. Text without a
        // leading number parses as 0 and is ignored, while "250x" counts as 250.
        if (value > 0 && value < 600000) test->readyTimeoutMs_ = static_cast<int>(value);
    }
    return test;
}

void TestMode::log(const std::string& event, Json fields) {
    Json line = Json::object();
    line["event"] = event;
    for (auto& [key, value] : fields.items()) line[key] = value;
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw.
    const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::lock_guard<std::mutex> hold(logLock_);
    if (logPath_.empty()) {
        std::cout << text << std::flush;
        return;
    }
    std::ofstream out(logPath_, std::ios::app | std::ios::binary);
    out << text;
}

Json TestMode::nextAnswer(const std::string& dialog) {
    // The file is reopened at the saved offset for each answer, so a test can append lines while
    // the program runs.
    std::ifstream in(script_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(scriptOffset_));
    std::string line;
    while (in && std::getline(in, line)) {
        if (in.eof()) break; // a line still being written: not yet ours
        // The 1 is the newline: a line of 20 bytes at offset 0 moves it to 21. It moves before the
        // entry is checked, so a mismatched line is used up too.
        scriptOffset_ += line.size() + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const Json entry = Json::parse(line, nullptr, false);
        if (!entry.is_object() || entry.value("dialog", std::string()) != dialog) {
            log("script-mismatch", {{"dialog", dialog}, {"line", line}});
            return nullptr;
        }
        return entry.contains("answer") ? entry["answer"] : Json(nullptr);
    }
    log("script-empty", {{"dialog", dialog}});
    return nullptr;
}

void TestMode::listen(std::function<void(const Json&)> run) {
    if (controlPath_.empty()) return;
    // Stored before the watch is added, since onControl calls it.
    run_ = std::move(run);
    // Read and write, so the FIFO never reports end-of-file between writers.
    const int fd = ::open(controlPath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        log("control-failed", {{"path", controlPath_}});
        return;
    }
    control_ = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(control_, TRUE);
    g_io_channel_set_encoding(control_, nullptr, nullptr);
    g_io_add_watch(control_, G_IO_IN, &TestMode::onControl, this);
}

gboolean TestMode::onControl(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* self = static_cast<TestMode*>(data);
    for (;;) {
        gchar* line = nullptr;
        gsize length = 0;
        const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
        if (status != G_IO_STATUS_NORMAL || !line) {
            g_free(line);
            break;
        }
        const Json record = Json::parse(std::string(line, length), nullptr, false);
        g_free(line);
        if (record.is_object()) self->run_(record);
        else self->log("control-unreadable");
    }
    return G_SOURCE_CONTINUE;
}

} // namespace cogsmith
