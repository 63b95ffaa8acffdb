// The script interface of the core in WebAssembly. Every entry point takes and
// returns JSON text and never lets an exception escape: a failure comes back
// as {"error": "..."}.
#include "document/document.h"
#include "exchange/document_file.h"
#include "exchange/reports.h"
#include "exchange/share_link.h"
#include "geometry/external_gear.h"
#include "mesh/worm_gear.h"

#include <emscripten/bind.h>

#include <chrono>
#include <exception>
#include <string>

namespace cogsmith {
namespace {

std::string errorJson(const std::string& message) { return writeJson(Json{{"error", message}}); }

GearParams gearParamsFromJson(const Json& in) {
    GearParams p;
    p.N = integerOr(in, "N", p.N);
    p.m = numberOr(in, "m", p.m);
    p.alpha = numberOr(in, "alpha", p.alpha);
    p.x = numberOr(in, "x", p.x);
    p.tipReduction = numberOr(in, "tipReduction", p.tipReduction);
    p.backlash = numberOr(in, "backlash", p.backlash);
    p.tol = numberOr(in, "tol", p.tol);
    return p;
}

// {"N", "m", "alpha" (rad), "x", "tipReduction", "backlash" (modules), "tol" (mm)}
// → the gear report with its outline.
std::string gearOutline(const std::string& paramsJson) {
    try {
        std::optional<Json> in = parseJson(paramsJson);
        if (!in || !in->is_object()) return errorJson("parameters must be a JSON object");
        return writeJson(gearOutlineReport(externalGearOutline(gearParamsFromJson(*in)), true));
    } catch (const std::exception& e) {
        return errorJson(e.what());
    } catch (...) {
        return errorJson("unexpected failure");
    }
}

// Mean time of one outline in milliseconds over `iterations` runs, measured
// inside the module so that no text conversion is counted (for `make bench`).
double timeGearOutline(const std::string& paramsJson, int iterations) {
    try {
        std::optional<Json> in = parseJson(paramsJson);
        if (!in || !in->is_object() || iterations < 1) return -1;
        GearParams p = gearParamsFromJson(*in);
        size_t sink = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i) sink += externalGearOutline(p).outline.size();
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        return sink ? spent.count() / iterations : -1;
    } catch (...) {
        return -1;
    }
}

// Mean time of one throated worm wheel (the costliest solid) in milliseconds,
// built from a pair record (JSON) at `tol` mm, inside the module.
double timeThroatedWheel(const std::string& recordJson, double tol, int iterations) {
    try {
        std::optional<Json> in = parseJson(recordJson);
        std::optional<Json> record = in ? normalisePair(*in) : std::nullopt;
        if (!record || iterations < 1) return -1;
        const GearPair pair = readPair(*record);
        size_t sink = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; ++i) sink += throatedWheel(pair, tol).mesh.triangles.size();
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
        return sink ? spent.count() / iterations : -1;
    } catch (...) {
        return -1;
    }
}

std::string newDocument() {
    try {
        return writeJson(defaultDocument(), 1);
    } catch (...) {
        return errorJson("unexpected failure");
    }
}

// A document file's text (any version the program reads) → {"link": the share
// link address} or {"error": ...}.
std::string shareLink(const std::string& fileText) {
    try {
        auto parsed = parseDocumentText(fileText);
        if (!parsed) return errorJson("not a Cogsmith document (" + parsed.message() + ")");
        const Result<std::string> payload = shareLinkFor(parsed->document);
        if (!payload) return errorJson(payload.message());
        return writeJson(Json{{"link", shareLinkAddress(*payload)}});
    } catch (const std::exception& e) {
        return errorJson(e.what());
    } catch (...) {
        return errorJson("unexpected failure");
    }
}

// A pasted link or payload (current or previous version) → {"text": the
// document file} or {"error": ...}; the view-only settings are the link's.
std::string openLink(const std::string& pasted) {
    try {
        Result<std::optional<Document>> imported = importLinkText(pasted, Json::object());
        if (!imported || !*imported) return errorJson(std::string(kImportFailedMessage));
        return writeJson(Json{{"text", documentText(**imported)}});
    } catch (const std::exception& e) {
        return errorJson(e.what());
    } catch (...) {
        return errorJson("unexpected failure");
    }
}

} // namespace
} // namespace cogsmith

EMSCRIPTEN_BINDINGS(cogsmith_core) {
    emscripten::function("gearOutline", &cogsmith::gearOutline);
    emscripten::function("timeGearOutline", &cogsmith::timeGearOutline);
    emscripten::function("timeThroatedWheel", &cogsmith::timeThroatedWheel);
    emscripten::function("newDocument", &cogsmith::newDocument);
    emscripten::function("shareLink", &cogsmith::shareLink);
    emscripten::function("openLink", &cogsmith::openLink);
}
