/*
 * Settles whether the test mode is on, hands out scripted dialog answers in file order and turns
 * each answer into what its dialog expects. The script offset is the only state kept between
 * calls. A missing answer or one of the wrong JSON type ends as a cancel, not an error.
 */
#include "host/src/lib/test_script.h"

#include "host/src/files/file_rules.h"

#include <cstdlib>
#include <fstream>

namespace cogsmith {

namespace {

constexpr long kMaxReadyTimeoutMs = 600000;

std::string variable(const std::function<const char*(const char*)>& lookup, const char* name) {
    const char* value = lookup(name);
    // An unset variable reads as empty, since a std::string must not be built from null.
    return value ? value : "";
}

} // namespace

std::optional<TestSettings> testSettings(const std::function<const char*(const char*)>& lookup) {
    TestSettings s;
    s.script = variable(lookup, "COGSMITH_TEST_SCRIPT");
    if (s.script.empty()) return std::nullopt;
    s.log = variable(lookup, "COGSMITH_TEST_LOG");
    s.control = variable(lookup, "COGSMITH_TEST_CONTROL");
    s.page = variable(lookup, "COGSMITH_TEST_PAGE");
    if (const char* ms = lookup("COGSMITH_TEST_READY_TIMEOUT_MS")) {
        const long value = std::strtol(ms, nullptr, 10);
        // Text without digits parses as 0 and an overflowing number as the largest long, so the
        // range drops both; "250ms" still gives 250.
        if (value > 0 && value < kMaxReadyTimeoutMs) s.readyTimeoutMs = static_cast<int>(value);
    }
    return s;
}

std::string testLogLine(const std::string& event, const Json& fields) {
    Json line = Json::object();
    line["event"] = event;
    for (const auto& [key, value] : fields.items()) line[key] = value;
    // Invalid UTF-8 is replaced, where the default handler would throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

ScriptAnswer DialogScript::next(const std::string& dialog) {
    // Reopened on each call, so lines appended since the last one are seen; binary mode keeps byte
    // counts true to the offset.
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string line;
    while (in && std::getline(in, line)) {
        if (in.eof()) break; // a line still being written: not yet ours
        // The extra 1 is the newline getline removed: a 30-byte line moves the offset by 31.
        // Advancing before the checks uses up mismatching lines too.
        offset_ += line.size() + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        const Json entry = Json::parse(line, nullptr, false);
        const bool ours = entry.is_object() && entry.contains("dialog") && entry["dialog"] == dialog;
        if (!ours)
            return {ScriptStatus::Mismatch, nullptr, line};
        return {ScriptStatus::Answered, entry.contains("answer") ? entry["answer"] : Json(nullptr), ""};
    }
    return {ScriptStatus::Empty, nullptr, ""};
}

std::string askAnswer(const Json& answer) {
    const std::string word = answer.is_string() ? answer.get<std::string>() : "";
    return word == "yes" || word == "no" ? word : "cancel";
}

bool replaceAnswer(const Json& answer) { return answer.is_string() && answer.get<std::string>() == "yes"; }

std::optional<std::string> pathAnswer(const Json& answer, const std::string& workingDir) {
    if (!answer.is_string() || answer.get<std::string>().empty()) return std::nullopt;
    return absolutePath(answer.get<std::string>(), workingDir);
}

} // namespace cogsmith
