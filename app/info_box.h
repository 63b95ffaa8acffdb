// The info box: the details of the selected object as headings and rows of
// label and value, then the object's design warnings; or, with a crossed-axis
// gear pair selected, the pair's sizes, mesh and loads under drive 1. It only
// reads what the train model already holds (part geometry, pairs, placement,
// loads and warnings) and the pair's record, and writes it as text; the page
// renders the lines as they come.
//
// Values are display texts in the document's unit system: lengths with their
// unit (3 decimals unless a row says otherwise), angles in degrees, speeds in
// rev/min, torques, powers and forces as absolute values. Invariants: with
// nothing selected `empty` holds the prompt and `lines` and `warnings` are
// empty; otherwise `empty` is "" and `lines` opens with the "Object" row, or
// the "Pair" row for a pair, whose `warnings` stay empty (its faults are
// marked on its rows). Headings carry a label and no value.
#pragma once

#include "app/editor.h"
#include "train/train_model.h"

#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

struct InfoLine {
    enum class Kind { Heading, Row };
    Kind kind = Kind::Row;
    std::string label;
    std::string value;    // "" for a heading
    bool warning = false; // a value that points at a fault of the design
};

struct InfoBox {
    std::string empty; // the prompt shown instead of the lines when nothing is selected
    std::vector<InfoLine> lines;
    std::vector<std::string> warnings; // the object's design warnings, as the build raised them
};

// The box for object `selectedId` of a built and placed train; the prompt
// when the id is none or names no object.
InfoBox infoBox(const TrainModel& model, std::optional<int> selectedId);
// The box for pair `pairId` of the document's `gears3d`, turned by drive 1
// of `design`; the prompt when the document has no such pair.
InfoBox pairInfoBox(const Document& doc, const Design& design, int pairId);
// The box for the editor's selected pair, else its selected object.
InfoBox infoBox(const Editor& editor);

// Compact JSON for the page: {"empty": text, "lines": [{"kind": "heading" or
// "row", "label", "value", "warning"}], "warnings": [text]}.
std::string infoBoxJson(const InfoBox& box);

} // namespace cogsmith
