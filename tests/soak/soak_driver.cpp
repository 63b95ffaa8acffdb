/*
 * Plays a random user against the application and reports what a round trip breaks. Each step sets
 * the answer for the next question box, draws one action by weight, runs it and then lets some
 * time pass. Most actions end in a panel event, a menu command or a direct call on the editor, and
 * they log what they do before they do it, so the log already names the action if the application
 * stops in the middle. Refusals from the panel go into that log, while the file and link round
 * trips return theirs to the caller of step().
 */
#include "soak/soak_driver.h"

#include "app/stage_tools.h"
#include "document/units.h"
#include "exchange/document_file.h"
#include "exchange/share_link.h"
#include "soak/soak_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace cogsmith::soak {

namespace {

// rfind with position 0 can match at the very start alone, so this does not search the rest of the
// text.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool interactive(const PanelWidget& w) { return w.kind != WidgetKind::Heading && w.kind != WidgetKind::Remark; }

// The menu's items that run something, submenus opened, in order.
void menuItems(const Json& items, std::vector<std::string>& out) {
    for (const Json& item : items) {
        const std::string kind = stringOr(item, "kind", "");
        // Only the entries inside a submenu are tested for being enabled, not the submenu itself.
        // An item without an enabled field counts as disabled.
        if (kind == "submenu") menuItems(item["items"], out);
        else if ((kind == "item" || kind == "check") && item.value("enabled", false))
            out.push_back(stringOr(item, "id", ""));
    }
}

// The bytes are copied one for one without any decoding, which lets the round trip compare the
// download exactly.
std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

} // namespace

// Weights are relative and need not add up to 100: they come to 101 normally and 103 when crowded.
// Above kCrowded objects adding drops from 12 to 2 and removing rises from 4 to 12, which keeps
// the document from growing without end. A weight of 0 switches an action off.
std::vector<SoakDriver::Choice> SoakDriver::choices() const {
    const bool crowded = objectIds().size() > kCrowded;
    return {{&SoakDriver::panelWidget, 34},
            {&SoakDriver::addObject, crowded ? 2 : 12},
            {&SoakDriver::selectObject, 6},
            {&SoakDriver::removeObject, crowded ? 12 : 4},
            {&SoakDriver::undoRun, 6},
            {&SoakDriver::redoRun, 4},
            {&SoakDriver::menuItem, 4},
            {&SoakDriver::key, 4},
            {&SoakDriver::pointer, 4},
            {&SoakDriver::pointer3d, 2},
            {&SoakDriver::animate, 3},
            {&SoakDriver::viewMode, 3},
            {&SoakDriver::pairs, 6},
            {&SoakDriver::webViews, 3},
            {&SoakDriver::fileRoundTrip, 2},
            {&SoakDriver::linkRoundTrip, 2},
            {&SoakDriver::pause, 2},
            {&SoakDriver::startAgain, crowded ? 4 : 0}};
}

Status SoakDriver::step() {
    // The next question the page's box shows gets one of its three answers.
    static const std::vector<std::string> answers = {"yes", "no", "cancel"};
    // Set before the action runs, since a question can come up in the middle of it. An action that
    // needs a certain answer calls answerNext again and replaces this one.
    answerNext(random_.pick(answers));
    const std::vector<Choice> all = choices();
    int total = 0;
    for (const Choice& c : all) total += c.weight;
    int at = static_cast<int>(random_.below(static_cast<std::size_t>(total)));
    for (const Choice& c : all) {
        // Walks the weights until the draw falls inside one. A draw of 40 in an uncrowded document
        // passes panelWidget (40 - 34 = 6) and lands in addObject, as 6 is below 12. When crowded,
        // the same draw also passes addObject (6 - 2 = 4) and lands in selectObject.
        if (at < c.weight) {
            Status found = (this->*c.action)();
            // The user is neither quick nor slow: edits of one field merge now and then.
            app_.advance(random_.chance(0.2) ? random_.uniform(0, 2500) : random_.uniform(0, 300));
            return found;
        }
        at -= c.weight;
    }
    return success();
}

void SoakDriver::note(std::string text) {
    // Printed before the text is moved into the log, because it must not be read after the move.
    if (trace_) std::printf("  %s\n", text.c_str());
    // Counts log lines rather than steps: one undoRun can add up to eight.
    ++taken_;
    recent_.push_back(std::move(text));
    while (recent_.size() > kRecent) recent_.pop_front();
}

void SoakDriver::answerNext(const std::string& answer) {
    // Clearing first keeps at most one answer waiting, so one that no question used up cannot
    // answer a later question in place of the new one.
    app_.fx.page.answers.clear();
    app_.fx.page.answers.push_back(answer);
}

std::vector<int> SoakDriver::objectIds() const {
    std::vector<int> ids;
    const Json& objects = app_.editor.doc()["objects"];
    // The keys of the objects record are the ids written as text. They are read afresh on each
    // call, since any action may have added or removed objects.
    for (auto it = objects.begin(); it != objects.end(); ++it) ids.push_back(std::atoi(it.key().c_str()));
    return ids;
}

// ---- panel events ---------------------------------------------------------------------

Status SoakDriver::send(const std::string& key, const std::string& event, const std::string& text, bool shift) {
    note("panel " + key + " " + event + (text.empty() ? "" : " \"" + text + "\"") + (shift ? " +shift" : ""));
    Status done = app_.panel.event({key, event, text, shift, std::nullopt});
    // Extends the line that note() has just added, so nothing may be logged between the two. The
    // result is still success, because the application turning down an input is no fault of the
    // soak, and callers may therefore drop the returned status.
    if (!done) recent_.back() += "  (refused: " + done.message() + ")";
    return success();
}

// What the page shows now: the side panel and the stage's tool row. Disabled
// widgets take no input on the page; now and then one is sent an event anyway.
std::vector<PanelWidget> SoakDriver::shownWidgets() const {
    std::vector<PanelWidget> all = app_.panel.tree().widgets();
    for (PanelWidget& w : stageToolWidgets(app_.editor)) all.push_back(std::move(w));
    std::vector<PanelWidget> out;
    for (PanelWidget& w : all)
        if (interactive(w)) out.push_back(std::move(w));
    return out;
}

Status SoakDriver::act(const PanelWidget& w) {
    switch (w.kind) {
    case WidgetKind::Value: return valueEvent(w);
    case WidgetKind::Radio:
    case WidgetKind::Select: return optionEvent(w);
    // A checkbox is sent the state it should take, not a toggle: a shown "1" sends "0", and any
    // other value sends "1".
    case WidgetKind::Checkbox: return send(w.key, "choose", w.value == "1" ? "0" : "1");
    case WidgetKind::Text: return send(w.key, "enter", nameText());
    case WidgetKind::Button: return send(w.key, "click", "", random_.chance(0.2));
    case WidgetKind::Row:
        // Half the time a row with options gets the click on one of them, addressed as the row's
        // key, a dot and the option's value. Otherwise the row itself is clicked.
        if (!w.options.empty() && random_.chance(0.5))
            return send(w.key + "." + random_.pick(w.options).value, "click", "", random_.chance(0.1));
        return send(w.key, "click");
    default: return success();
    }
}

Status SoakDriver::panelWidget() {
    std::vector<PanelWidget> widgets = shownWidgets();
    // Drawn once for the whole list: in one call out of twenty the disabled widgets stay in the
    // draw beside the enabled ones, so even then one is not certain to be hit.
    const bool hostile = random_.chance(0.05);
    std::vector<PanelWidget> usable;
    for (PanelWidget& w : widgets)
        if (hostile || !w.disabled) usable.push_back(std::move(w));
    if (usable.empty()) {
        note("panel: nothing to press");
        return success();
    }
    return act(random_.pick(usable));
}

// One draw from 0 to 9 settles the gesture. On a field with steppers, 0 to 5 types a number, 6 and
// 7 press a stepper and 8 and 9 drag. A 0 clicks an option instead when the field has any, and
// without steppers all the other draws type.
Status SoakDriver::valueEvent(const PanelWidget& w) {
    const std::size_t how = random_.below(10);
    if (!w.options.empty() && how == 0)
        return send(w.key + "." + random_.pick(w.options).value, "click", "", random_.chance(0.1));
    // Typing is a single event, while the stepper gestures below open with press and end with
    // release, as a held mouse button would.
    if (how < 6 || !w.steppers) return send(w.key, "enter", numberText(w), random_.chance(0.15));
    const bool shift = random_.chance(0.3);
    (void)send(w.key, "press", "", shift);
    if (how < 8) {
        (void)send(w.key, "step", random_.chance(0.5) ? "up" : "down", shift);
    } else {
        double dx = 0;
        for (std::size_t n = 1 + random_.below(4); n > 0; --n) {
            // The drag event carries the whole offset since the press, not the last move: draws of
            // 100 and then -250 send 100 and -150.
            dx += random_.uniform(-600, 600);
            (void)send(w.key, "drag", std::to_string(static_cast<int>(dx)), shift);
        }
    }
    return send(w.key, "release");
}

Status SoakDriver::optionEvent(const PanelWidget& w) {
    // The test for an empty list comes first because the picks below need at least one option. The
    // made-up value checks that an unknown choice is coped with.
    if (w.options.empty() || random_.chance(0.03)) return send(w.key, "choose", "nonsense");
    std::vector<PanelOption> enabled;
    for (const PanelOption& o : w.options)
        if (!o.disabled) enabled.push_back(o);
    // One time in ten the draw is over all options, disabled ones included. That is also the way
    // out when none is enabled, as picking from the empty list would read past its end.
    const bool any = enabled.empty() || random_.chance(0.1);
    return send(w.key, "choose", any ? random_.pick(w.options).value : random_.pick(enabled).value);
}

// Numbers as people type them: near the shown value, far outside any limit,
// with units, as expressions, and things that are no number at all.
std::string SoakDriver::numberText(const PanelWidget& w) {
    static const std::vector<std::string> extremes = {"0", "-0", "1e6", "-1e6", "1e12", "1e308", "-1e308", "1e-9",
                                                      "-1", "4294967296", "0.0001", "999999"};
    static const std::vector<std::string> expressions = {
        "10mm+0.5in", "2*3", "(1+2)/3", "1/0", "0/0", "45deg", "50%", "3in", "-(4)", "1e400", "2*(3+4)-1",
        "0.5in", "12 mm", "100um", "20\xC2\xB0", "1/3", "7/2", "-1/0", "1000rpm", "3nm", "2W"};
    static const std::vector<std::string> garbage = {"", "abc", "-", "1..2", "((", "NaN", "inf", "12 mm (",
                                                     "0x10", "1,5", "--3", "\xEF\xBC\x91\xEF\xBC\x92", "1e",
                                                     "()", "mm", "2**3", "1 2"};
    const double shown = std::strtod(w.value.c_str(), nullptr);
    // A text without a leading number reads as 0, and scaling 0 would give 0 again, so 1 stands in
    // for it.
    const double current = shown == 0 ? 1 : shown;
    switch (random_.below(10)) {
    case 0:
    case 1:
    case 2:
    case 3: return formatNumber(current * random_.uniform(0.5, 2), 3);
    // Whole numbers from -10 to 69, so that negative values and zero turn up among the plausible
    // ones.
    case 4: return std::to_string(static_cast<int>(random_.below(80)) - 10);
    case 5: return random_.pick(extremes);
    case 6: return random_.pick(expressions);
    case 7: return random_.pick(garbage);
    case 8: {
        // The shown unit stays behind the new number ("12.5 mm").
        const std::size_t unit = std::min(w.value.size(), w.value.find_first_not_of("-0123456789.e"));
        return formatNumber(current + random_.uniform(-5, 5), 2) + w.value.substr(unit);
    }
    default: return formatNumber(current * (random_.chance(0.5) ? 1000 : -1000), 1);
    }
}

// Besides plain names there are an empty one, one of 300 characters and several with quotes,
// backslashes, markup or a line break, which have to survive being written to a file or a link and
// read back.
std::string SoakDriver::nameText() {
    static const std::vector<std::string> names = {
        "",   "Drive",    "Z\xC3\xBC" "ge",   "\"quoted\"",        "back\\slash", "<b>tag</b>", "line\nbreak",
        "\xE2\x9A\x99 gear", "  spaced  ", "\xF0\x9F\x98\x80", std::string(300, 'n'), "#2", "null"};
    return random_.pick(names);
}

// ---- the train ------------------------------------------------------------------------

// Adding, removing and clearing are the 2D editor's buttons: the page shows them there only.
void SoakDriver::to2d() {
    if (app_.editor.viewMode() == "3d") (void)send("tools.view", "choose", "2d");
}

Status SoakDriver::addObject() {
    to2d();
    // Now and then the selection changes first, so that objects are added with different ones
    // selected.
    if (random_.chance(0.3)) (void)selectObject();
    (void)send("gears.add", "click");
    const std::string type(kObjectTypes[random_.below(kObjectTypes.size())]);
    // The plain "gear" needs no second click, while any other drawn type is asked for through its
    // type button after the add.
    if (type != "gear") (void)send("type." + type, "click");
    return success();
}

Status SoakDriver::selectObject() {
    const std::vector<int> ids = objectIds();
    const int id = random_.pick(ids);
    switch (random_.below(4)) {
    case 0: return send("list." + std::to_string(id), "click");
    case 1: {
        const double x = random_.uniform(0, 1000), y = random_.uniform(0, 700);
        note("stage click at " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " on #" + std::to_string(id));
        // A press and release at the same point without a move between them makes a click. The
        // object under the pointer is passed in by id and is not worked out from the coordinates,
        // which are random.
        app_.editor.pointerDown(0, x, y, id, "");
        app_.editor.pointerUp();
        return success();
    }
    case 2: {
        note("key Escape");
        app_.editor.handleKey(KeyPress{"Escape", false, false, false, false, "stage", false});
        return success();
    }
    default: {
        // The parent row is shown for the selected object in 2D.
        const std::string parent = "obj." + std::to_string(id) + ".parent";
        // The id is drawn at random and need not be the selected one, so its parent row is often
        // not shown. The list click below then stands in for it.
        for (const PanelWidget& w : shownWidgets())
            if (w.key == parent) return send(parent + ".select", "click");
        return send("list." + std::to_string(id), "click");
    }
    }
}

Status SoakDriver::removeObject() {
    const std::vector<int> ids = objectIds();
    const int id = random_.pick(ids);
    // Neither the remove button nor the delete keys name an object, so the drawn one has to be
    // selected first for the removal to fall on it.
    if (selectedObject(app_.editor.doc()) != id) (void)send("list." + std::to_string(id), "click");
    if (random_.chance(0.5)) {
        to2d();
        return send("gears.remove", "click");
    }
    const char* name = random_.chance(0.5) ? "Delete" : "Backspace";
    note(std::string("key ") + name);
    app_.editor.handleKey(KeyPress{name, false, false, false, false, "stage", false});
    return success();
}

Status SoakDriver::startAgain() {
    if (random_.chance(0.5)) {
        to2d();
        return send("gears.clear", "click");
    }
    // Replaces the random answer from step(). It has to be in place before the menu command runs,
    // as that is when the question would come up.
    answerNext("no");
    note("menu new (don't save)");
    app_.menu.activate("new");
    return success();
}

// ---- undo and redo --------------------------------------------------------------------

Status SoakDriver::undoRun() {
    // One to eight undos, each by its own drawn route, so that menu, key and button mix in one
    // run. The history's length is not looked at, and a run may go past its start.
    for (std::size_t n = 1 + random_.below(8); n > 0; --n) {
        switch (random_.below(3)) {
        case 0:
            note("menu undo");
            app_.menu.activate("undo");
            break;
        case 1:
            note("key Ctrl+Z");
            app_.menu.key(KeyPress{"z", true, false, false, false, "stage", false});
            break;
        default: (void)send("tools.undo", "click");
        }
    }
    return success();
}

Status SoakDriver::redoRun() {
    // The mirror of undoRun. As steps are drawn independently, a redo may also come when there is
    // nothing to redo.
    for (std::size_t n = 1 + random_.below(8); n > 0; --n) {
        switch (random_.below(3)) {
        case 0:
            note("menu redo");
            app_.menu.activate("redo");
            break;
        case 1:
            note("key Ctrl+Y");
            app_.menu.key(KeyPress{"y", true, false, false, false, "stage", false});
            break;
        default: (void)send("tools.redo", "click");
        }
    }
    return success();
}

// ---- menus, keys, pointer -------------------------------------------------------------

Status SoakDriver::menuItem() {
    std::vector<std::string> ids;
    // Kept in a local because the loop walks references into it.
    const Json model = app_.menu.model();
    for (const Json& menu : model["menus"]) menuItems(menu["items"], ids);
    if (ids.empty()) return success();
    const std::string id = random_.pick(ids);
    note("menu " + id);
    app_.menu.activate(id);
    return success();
}

Status SoakDriver::key() {
    static const std::vector<std::string> plain = {"Delete", "Backspace", " ", "f", "F", "s", "S", "c", "C",
                                                   "1",      "i",         "I", "h", "H", "Escape", "x", "ArrowUp"};
    static const std::vector<std::string> chords = {"z", "Z", "y", "s", "S", "o", "n", "e"};
    static const std::vector<std::string> focus = {"stage", "stage", "stage", "text", "list", ""};
    KeyPress press;
    press.ctrl = random_.chance(0.2);
    press.shift = random_.chance(0.2);
    // With Ctrl held the key comes from the chords, otherwise from the plain keys. Shift is drawn
    // apart from both, so a capital letter can arrive without it.
    press.key = press.ctrl ? random_.pick(chords) : random_.pick(plain);
    press.focus = random_.pick(focus);
    press.modalOpen = random_.chance(0.05);
    note(std::string("key ") + (press.ctrl ? "Ctrl+" : "") + (press.shift ? "Shift+" : "") + "\"" + press.key +
         "\" focus " + press.focus + (press.modalOpen ? " (dialog open)" : ""));
    // The page offers a key to its menu bar first, then to the editor.
    if (!app_.menu.key(press)) app_.editor.handleKey(press);
    return success();
}

Status SoakDriver::pointer() {
    static const std::vector<std::string> members = {"", "body", "sun", "planet", "ring", "A", "B", "nothing"};
    Editor& editor = app_.editor;
    // The range runs 50 beyond the 1000 by 700 area that selectObject clicks in, on all sides, so
    // some input falls outside it.
    const double x = random_.uniform(-50, 1050), y = random_.uniform(-50, 750);
    switch (random_.below(4)) {
    case 0: {
        const double dy = random_.uniform(-500, 500);
        const bool ctrl = random_.chance(0.3);
        note("wheel " + std::to_string(int(dy)) + (ctrl ? " ctrl" : ""));
        editor.wheel(dy, ctrl, x, y);
        return success();
    }
    case 1:
        note("double click");
        editor.doubleClick();
        return success();
    default: break;
    }
    const std::vector<int> ids = objectIds();
    // One drag in five starts on no object. The member name is drawn separately, so it may name a
    // part even then.
    const std::optional<int> id = random_.chance(0.8) ? std::optional<int>(random_.pick(ids)) : std::nullopt;
    const std::string member = random_.pick(members);
    const int button = random_.chance(0.8) ? 0 : 1;
    note("drag from " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " on " +
         (id ? "#" + std::to_string(*id) : std::string("nothing")) + " \"" + member + "\" button " +
         std::to_string(button));
    editor.pointerDown(button, x, y, id, member);
    // Up to five moves, each 16 ms after the last, about a frame at 60 Hz. With none the drag
    // becomes a plain click. The offsets count from the starting point, so the pointer stays
    // within 300 of it.
    for (std::size_t n = random_.below(6); n > 0; --n) {
        app_.advance(16);
        editor.pointerMove(x + random_.uniform(-300, 300), y + random_.uniform(-300, 300));
    }
    // A drag ends either by cancel or by release, never by both, and both endings are needed to
    // show that no half-finished drag is left behind.
    if (random_.chance(0.1)) editor.pointerCancel();
    else editor.pointerUp();
    return success();
}

Status SoakDriver::pointer3d() {
    View3d& view = app_.editor.view3d();
    const double x = random_.uniform(-20, 1020), y = random_.uniform(-20, 720);
    if (random_.chance(0.3)) {
        note("3d wheel");
        view.wheel(random_.uniform(-400, 400), random_.chance(0.3));
        return success();
    }
    const int button = static_cast<int>(random_.below(3));
    const bool shift = random_.chance(0.2);
    note("3d drag from " + std::to_string(int(x)) + "," + std::to_string(int(y)) + " button " + std::to_string(button));
    // Follows the same order as the 2D drag: press, up to five moves a frame apart, then cancel or
    // release. The double click comes only after the drag has ended.
    view.press(button, shift, x, y);
    for (std::size_t n = random_.below(6); n > 0; --n) {
        app_.advance(16);
        view.move(x + random_.uniform(-300, 300), y + random_.uniform(-300, 300));
    }
    if (random_.chance(0.1)) view.cancel();
    else view.release();
    if (random_.chance(0.1)) view.doubleClick();
    return success();
}

Status SoakDriver::animate() {
    // In four cases out of ten nothing is pressed and time simply runs on, so an animation that
    // was already playing gets longer stretches.
    if (random_.chance(0.6)) (void)send(random_.chance(0.8) ? "anim.play" : "anim.freeze", "click");
    const double ms = random_.uniform(50, 2500);
    note("frames for " + std::to_string(int(ms)) + " ms");
    app_.advance(ms);
    return success();
}

Status SoakDriver::viewMode() {
    // The target is the mode not shown now, so each call asks for a real change and not for the
    // current mode again.
    const bool to3d = app_.editor.viewMode() == "2d";
    if (random_.chance(0.5)) return send("tools.view", "choose", to3d ? "3d" : "2d");
    note(std::string("menu ") + (to3d ? "view_3d" : "view_2d"));
    app_.menu.activate(to3d ? "view_3d" : "view_2d");
    app_.advance(100);
    return success();
}

// ---- crossed-axis pairs and web views ---------------------------------------------------

Status SoakDriver::pairs() {
    // Has to come before shownWidgets(), which lists what the page shows in the mode it is in at
    // that moment.
    if (app_.editor.viewMode() != "3d") (void)send("tools.view", "choose", "3d");
    if (random_.chance(0.25)) return send("pairs.add", "click");
    std::vector<PanelWidget> mine;
    for (PanelWidget& w : shownWidgets())
        if ((startsWith(w.key, "pair.") || startsWith(w.key, "pairs.")) && !w.disabled) mine.push_back(std::move(w));
    if (mine.empty()) return send("pairs.add", "click");
    Status found = act(random_.pick(mine));
    if (random_.chance(0.3)) app_.advance(random_.uniform(50, 800));
    return found;
}

Status SoakDriver::webViews() {
    // An open sheet takes all the input of this action, so the widgets behind it are left alone
    // until it has closed.
    if (app_.publisher.sheetOpen()) return sheet();
    if (app_.views.selected() && random_.chance(0.3)) return cropBox();
    std::vector<PanelWidget> mine;
    for (PanelWidget& w : shownWidgets())
        if ((startsWith(w.key, "webview") || startsWith(w.key, "embed.")) && !w.disabled) mine.push_back(std::move(w));
    if (mine.empty() || random_.chance(0.2)) return send("webviews.add", "click");
    return act(random_.pick(mine));
}

Status SoakDriver::sheet() {
    static const std::vector<std::string> themes = {"auto", "light", "blueprint", "dark", "purple"};
    switch (random_.below(6)) {
    case 0: return send("sheet.add", "click");
    case 1: return send("sheet.cancel", "click");
    case 2: return send("sheet.close", "click");
    case 3: {
        // The form goes out as one JSON text in the event, so the odd names from nameText() must
        // come through the escaping whole.
        const Json fields{{"name", nameText()}, {"theme", random_.pick(themes)}, {"transparent", random_.chance(0.5)}};
        return send("sheet.save", "click", writeJson(fields));
    }
    default: {
        const std::vector<Website> sites = app_.publisher.websites();
        // With no websites the made-up id "none" is sent, which tries edit and remove on something
        // that does not exist.
        const std::string id = sites.empty() ? "none" : random_.pick(sites).id;
        return send(random_.chance(0.5) ? "sheet.edit" : "sheet.remove", "click", id);
    }
    }
}

Status SoakDriver::cropBox() {
    static const std::vector<std::string> handles = {"n", "s", "e", "w", "ne", "nw", "se", "sw"};
    if (random_.chance(0.2)) {
        const bool locked = app_.editor.navigation().locked();
        note(std::string("crop box ") + (locked ? "unlock" : "lock"));
        app_.views.setLocked(!locked);
        return success();
    }
    const std::string handle = random_.pick(handles);
    note("crop box drag " + handle);
    // The result is dereferenced without a test, so a name added to handles must be one that
    // cropHandleFromName knows.
    app_.views.startHandleDrag(*cropHandleFromName(handle));
    for (std::size_t n = 1 + random_.below(4); n > 0; --n)
        app_.views.moveHandleDrag(random_.uniform(-400, 400), random_.uniform(-400, 400), random_.chance(0.3));
    app_.views.endHandleDrag();
    return success();
}

// ---- round trips and time ---------------------------------------------------------------

// Save As hands the page a download; the page's Open reads that file again.
Status SoakDriver::fileRoundTrip() {
    note("file round trip: save as, then open the download");
    testing_support::FakePage& page = app_.fx.page;
    // Emptied first, so that a file found afterwards can only come from this Save As and not from
    // an earlier one.
    page.files.clear();
    app_.menu.activate("save_as");
    if (page.files.empty()) return Refusal{"Save As handed over no file"};
    const std::string saved = textOf(page.files.back().data);
    const std::string name = page.files.back().name;
    // Checked before opening, to tell a fault in saving from one in opening. This comparison is
    // exact, while the one after opening allows for the view's centre.
    if (const std::string now = documentText(app_.editor.doc()); saved != now)
        return Refusal{"the saved file is not the document: " + firstDifference(saved, now)};
    page.chosenFile = platform::Page::ChosenFile{name, saved};
    // Fixes the answer, so the random one from step() does not decide whether the file is opened.
    answerNext("no");
    app_.menu.activate("open");
    const std::string opened = documentText(app_.editor.doc());
    if (Status same = sameDocumentFile(saved, opened); !same)
        return Refusal{"the opened file is not the saved one: " + same.message()};
    return success();
}

// Copy Share Link puts the link on the clipboard; it comes back through the
// address's fragment or the import dialog.
Status SoakDriver::linkRoundTrip() {
    const bool fragment = random_.chance(0.5);
    note(std::string("link round trip through the ") + (fragment ? "location" : "import dialog"));
    // Both sides go through linkDocumentText and not documentText, so the comparison covers what
    // that function writes for a link.
    const std::string before = linkDocumentText(app_.editor.doc());
    app_.fx.system.copied.clear();
    app_.menu.activate("share_link");
    if (app_.fx.system.copied.empty()) return Refusal{"Copy Share Link copied nothing"};
    const std::string link = app_.fx.system.copied.back();
    if (fragment) {
        // Keeps what follows the '#', without the sign itself. If there were none, npos + 1 wraps
        // to 0 and the whole link is used.
        app_.fx.page.fragment = link.substr(link.find('#') + 1);
        const bool opened = app_.editor.openLinkFromLocation();
        // Cleared before the result is looked at, so the link does not stay in the address for
        // later steps on either outcome.
        app_.fx.page.fragment.clear();
        if (!opened) return Refusal{"the link in the location did not open"};
    } else {
        app_.menu.activate("import_link");
        const Editor::ImportAnswer answer = app_.editor.importLink(link);
        if (!answer.close) return Refusal{"the import dialog refused the link: " + answer.message};
    }
    const std::string after = linkDocumentText(app_.editor.doc());
    if (after != before) return Refusal{"the link opened another design: " + firstDifference(before, after)};
    return success();
}

Status SoakDriver::pause() {
    // Up to 4 seconds, longer than the 2.5 that step() adds by itself, and that gap still follows
    // on top.
    const double ms = random_.uniform(0, 4000);
    note("wait " + std::to_string(int(ms)) + " ms");
    app_.advance(ms);
    return success();
}

} // namespace cogsmith::soak
