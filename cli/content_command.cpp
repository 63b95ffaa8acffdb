// content: the illustration content of a document (the attribute text the
// embeddable viewer reads), and reading such a text back.
#include "cli/command.h"

#include "document/field_limits.h"
#include "document/numbers.h"
#include "document/web_views.h"
#include "exchange/document_file.h"
#include "exchange/illustration_content.h"
#include "train/train_model.h"
#include "views/navigation.h"

#include <iostream>
#include <utility>

namespace cogsmith::cli {
namespace {

// The illustration written without --web-view: a still picture of the whole
// train, at rest, in a 640 × 360 box.
constexpr double kStillWidth = 640, kStillHeight = 360;

// The 2D framing of the whole train in the box, as "fit all" frames it.
Json fittedView2d(const Document& doc) {
    TrainModel train;
    train.rebuild(doc);
    const std::optional<Framing2d> f =
        fitAllFraming(train.design(), train.geometry(), train.kinematics(), kStillWidth, kStillHeight);
    if (!f) return Json{{"c", Json::array({0, 0})}, {"w", 100}}; // nothing with a size
    return Json{{"c", Json::array({f->centre.x, f->centre.y})}, {"w", f->width}};
}

// A web view record of the whole document: still, 2D, fitted, with the
// document's own selection, visibility, display settings and drives.
Json wholeDocumentView(const Document& doc) {
    const std::optional<int> selected = selectedObject(doc);
    return Json{{"w", kStillWidth},
                {"h", kStillHeight},
                {"speed", 0},
                {"mode", "2d"},
                {"sel", selected ? Json(*selected) : Json(nullptr)},
                {"vis", stringOr(doc.value("settings", Json::object()), "visibility", "all")},
                {"view2d", fittedView2d(doc)}};
}

int writeText(const Options& opts) {
    if (opts.positional().size() != 1) throw UsageError{"content needs a FILE (or - for standard input), or --read TEXT"};
    const std::string& path = opts.positional()[0];
    const std::optional<int> id = opts.integer("web-view", 1, kMaxId);
    const Document doc = readAnyDocument(path);
    if (id) {
        const Json* view = findWebView(doc, *id);
        if (!view) throw InputError{(path == "-" ? "standard input" : path) + ": no web view " + std::to_string(*id)};
        std::cout << writeContent(doc, *view) << '\n';
    } else {
        std::cout << writeContent(doc, wholeDocumentView(doc)) << '\n';
    }
    return 0;
}

std::string contentTooLargeText(std::size_t bytes) {
    return "the content is " + byteSizeText(bytes) + "; illustration content holds at most " +
           byteSizeText(kMaxContentText);
}

int readText(const Options& opts) {
    if (!opts.positional().empty()) throw UsageError{"content --read takes no FILE"};
    if (opts.has("web-view")) throw UsageError{"--web-view goes with a FILE, not with --read"};
    const std::string arg = *opts.text("read");
    const ContentRead read = readContent(arg == "-" ? readInput("-", kMaxContentText, contentTooLargeText) : arg);
    if (const auto* newer = std::get_if<ContentNewer>(&read))
        throw InputError{"this illustration was made by a newer Cogsmith Pro (content format " +
                         std::to_string(newer->format) + ")"};
    if (const auto* failure = std::get_if<ContentFailure>(&read)) throw InputError{failure->reason};
    printReport(illustrationJson(std::get<Illustration>(read)));
    return 0;
}

int commandContent(const std::vector<std::string>& args) {
    Options opts(args, {"web-view", "read"}, {}, 1);
    return opts.has("read") ? readText(opts) : writeText(opts);
}

const CommandRegistration contentCommand({"content", "FILE [--web-view ID] | --read TEXT", commandContent, "the illustration content of a document, or a content decoded"});

} // namespace
} // namespace cogsmith::cli
