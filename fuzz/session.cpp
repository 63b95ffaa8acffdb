// What the program reads of a session when it starts: the session file the
// desktop host hands over, the document kept in local storage
// ("cs3.document"), the file record an older version kept there
// ("cs3.file") and the address's fragment. The whole start runs as the
// desktop program runs it (editor, desktop bridge, session restore, link,
// stored view), against fakes of the platform.
//
// The input is those four texts in that order, separated by the byte 0x1E;
// texts left out are absent. A single text is a session file alone.
#include "app/desktop_bridge.h"
#include "app/editor.h"
#include "document/json.h"
#include "exchange/document_file.h"
#include "exchange/share_link.h"
#include "fuzz/fuzz_support.h"
#include "support/fake_platform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace cogsmith;

namespace {

std::vector<std::string> sections(std::string_view input) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = input.find('\x1e');
        parts.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) return parts;
        input.remove_prefix(end + 1);
    }
}

// A file record survives being written into a session and read back.
void checkFileRoundTrip(const FileState& file) {
    std::optional<Json> json = parseJson(writeJson(fileStateJson(file)));
    fuzz::check(json && fileStateFromJson(*json) == file, "a file record reads back as written",
                writeJson(fileStateJson(file)));
}

// The session file on its own: what reads is usable and writes back the same.
std::optional<SessionRecord> checkSessionFile(std::string_view text) {
    std::optional<SessionRecord> record = readSessionRecord(text);
    if (!record) return record;
    fuzz::checkUsableDocument(record->doc);
    checkFileRoundTrip(record->file);
    std::optional<SessionRecord> again = readSessionRecord(sessionRecordText(*record));
    fuzz::check(again.has_value(), "a written session reads");
    fuzz::check(again->file == record->file, "a written session keeps the file record");
    fuzz::check(writeJson(again->doc) == writeJson(record->doc), "a written session keeps the document");
    return record;
}

void runStart(const std::vector<std::string>& parts, const std::optional<SessionRecord>& session) {
    testing_support::FakePlatform fx;
    fx.host.isPresent = true;
    const std::string sessionText = parts[0];
    fx.host.script["session_load"] = [sessionText](const Json&) {
        return testing_support::FakeHost::Reply{sessionText, {}};
    };
    if (parts.size() > 1) fx.storage.values["cs3.document"] = parts[1];
    if (parts.size() > 2) fx.storage.values["cs3.file"] = parts[2];
    if (parts.size() > 3) fx.page.fragment = parts[3];

    Editor editor(fx.platform);
    editor.setCanvasSize(800, 600);
    DesktopBridge bridge(editor, fx.platform);
    editor.start();
    fuzz::check(editor.ready(), "the program comes up whatever its session holds");
    fuzz::checkUsableDocument(editor.doc());
    const FileState& file = bridge.flows()->file();
    checkFileRoundTrip(file);
    if (session) {
        fuzz::check(file.path == session->file.path && file.name == session->file.name &&
                        file.cs2 == session->file.cs2,
                    "the start takes the session's file record");
        if (session->file.saved != 0) fuzz::check(file.saved == session->file.saved, "the start keeps the saved state");
    }
    // The design shown: the link's when the address holds one that opens,
    // else the session's, else the one kept in local storage.
    std::optional<Document> shown;
    if (parts.size() > 3)
        if (auto linked = openLinkFromLocation(parts[3], editor.doc()); linked.ok() && linked->has_value())
            shown = **linked;
    if (!shown && session) shown = session->doc;
    if (!shown && parts.size() > 1)
        if (std::optional<Json> stored = parseJson(parts[1]))
            if (NormaliseResult n = normaliseDocument(*stored); n.ok()) shown = std::move(n).value();
    if (!shown) shown = defaultDocument();
    fuzz::check(documentFingerprint(editor.doc()) == documentFingerprint(*shown), "the start shows the design it read");

    // A while of running: scheduled writes and reports go out.
    fx.timers.advance(3000);
    fuzz::checkUsableDocument(editor.doc());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = sections(fuzz::asText(data, size));
    const std::optional<SessionRecord> session = checkSessionFile(parts[0]);
    if (parts.size() > 2)
        if (std::optional<Json> legacy = parseJson(parts[2])) checkFileRoundTrip(fileStateFromJson(*legacy));
    runStart(parts, session);
    return 0;
}
