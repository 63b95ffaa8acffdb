// Illustration content: a web view of a design packed into one attribute text
// that the embeddable viewer reads on any web page, with no request.
//
// Text: the format number, ".", then base64url without padding of the raw
// DEFLATE stream of the compact JSON of the content record. Format 1 holds a
// train in 2D or 3D, format 2 one crossed-axis pair with the train's root
// object. Objects, settings and the pair are written as their difference
// against base tables fixed per format (contentDiff): those tables are held
// here, apart from the program's defaults, and never change for a format
// number that has been published.
//
// Units: lengths in mm, angles in radians, sizes in CSS pixels. Every number
// written has at most 7 significant digits.
//
// Reading is outside input: the text, its inflated size, the JSON nesting and
// the number of values are capped, and content past a cap is refused like
// any other damaged content.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cogsmith {

// The newest format this program reads and writes.
inline constexpr int kContentFormat = 2;

// Caps on what a content text may unpack to.
inline constexpr std::size_t kMaxContentText = 4u * 1024u * 1024u;     // characters of the attribute
inline constexpr std::size_t kMaxContentInflated = 4u * 1024u * 1024u; // bytes of JSON
inline constexpr int kMaxContentDepth = 32;                             // nesting of arrays and records
inline constexpr std::size_t kMaxContentValues = 200000;                // values in the record
inline constexpr int kMaxContentObjects = 2000;                         // objects of the train

// The failure texts of the reader.
inline constexpr std::string_view kNotContent = "not illustration content";
inline constexpr std::string_view kNoDocument = "illustration content without a document";

// The base tables of a format (1 or 2); null records for a format or type
// without one.
Json contentBaseSettings(int format);
Json contentBaseObject(int format, std::string_view type);
Json contentBasePair(int format, std::string_view type);

// A 2D framing: centre and world width in mm.
struct ContentFraming {
    double cx = 0, cy = 0, w = 100;
};

// The 3D camera of an illustration.
struct ContentCamera {
    std::array<double, 3> target{0, 0, 0};
    double yaw = 0, pitch = 0, distance = 100, fov = 0.6;
    bool parallel = true; // axonometric
    int layer = 0;
};

// A decoded illustration.
struct Illustration {
    int format = 1;                 // 1 or 2
    int width = 640, height = 360;  // CSS px
    bool threeD = false;            // mode "3d"
    double speed = 0;               // 0: still; 1: the drives' own speeds
    std::optional<std::vector<double>> angles; // the pose, one per drive written
    std::optional<ContentFraming> view2d;
    std::optional<ContentCamera> camera;
    std::optional<ContentFraming> fallback2d;
    Document document;        // normalised; format 2: gears3d = [pair], selected3d = 1
    std::optional<Json> pair; // format 2: the pair record with `type` and `id` 1
};

// What reading gives: the illustration, the number of a format this reader
// does not know ("newer"), or a failure with its reason.
struct ContentNewer {
    int format = 0;
};
struct ContentFailure {
    std::string reason;
};
using ContentRead = std::variant<Illustration, ContentNewer, ContentFailure>;

// The content text of a web view (an entry of the document's `illustrations`)
// of `doc`. Format 2 when the web view's `sel3d` names a pair of the document.
std::string writeContent(const Document& doc, const Json& webView);

// The content record itself (before packing), for the command line and tests.
Json contentRecord(const Document& doc, const Json& webView);

// Reads a content text (white space around it is trimmed).
ContentRead readContent(std::string_view text);

// The decoded illustration as JSON, as `cogsmith-cli content --read` prints it:
// {format, size: [w, h], mode, speed, angles, view2d, camera, fallback2d,
// document, pair}, absent parts null.
Json illustrationJson(const Illustration& illustration);

} // namespace cogsmith
