// The editor: the one owner of the current document and of everything derived
// from it. Every change goes through an operation here that records an undo
// snapshot, changes the document and runs the refresh pipeline (geometry,
// placement, lost motion, loads, page classes, the 2D scene, the local-storage
// write, the listeners). Also the command table, the keyboard and the start
// sequence.
#pragma once

#include "app/platform.h"
#include "app/view3d.h"
#include "document/document.h"
#include "document/result.h"
#include "document/tree.h"
#include "train/animation_clock.h"
#include "train/train_model.h"
#include "views/navigation.h"
#include "views/scene.h"
#include "views/scene_tree.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// Snapshots of whole documents as compact JSON, with the 1500 ms merge rule
// for repeated edit keys. The clock is passed in.
class UndoHistory {
public:
    static constexpr size_t kLimit = 200;
    static constexpr double kMergeMs = 1500;
    // Records the state before a change; nothing when `key` repeats the last
    // key within kMergeMs of the last recorded or merged change.
    void record(const std::string& documentJson, const std::optional<std::string>& key, double nowMs);
    // The same with the snapshot written only when it is kept: a merged
    // change (a drag, a field typed into again) writes no document.
    void record(const std::function<std::string()>& snapshot, const std::optional<std::string>& key, double nowMs);
    // The snapshot to go back to, with `currentJson` pushed for redo; none when empty.
    std::optional<std::string> undo(const std::string& currentJson);
    std::optional<std::string> redo(const std::string& currentJson);
    void clear();
    size_t undoSize() const { return undo_.size(); }
    size_t redoSize() const { return redo_.size(); }

private:
    std::deque<std::string> undo_;
    std::vector<std::string> redo_;
    std::optional<std::string> lastKey_;
    double lastTime_ = 0;
};

// A key press as the page reports it.
struct KeyPress {
    std::string key; // the key's name as the page's key events give it ("Delete", " ", "f", "Escape", ...)
    bool ctrl = false, meta = false, alt = false, shift = false;
    // Where the keyboard focus is: "text" (a text input or text area), "list"
    // (a selection list), anything else for the stage and other controls.
    std::string focus;
    bool modalOpen = false;
};

class Editor {
public:
    explicit Editor(platform::Platform& platform);

    // The start sequence: the root classes from "cs3.viewclass", the document
    // from "cs3.document" or the default one, then the start steps one after
    // the other (each may wait for an answer), the link in the location
    // fragment, refresh, the stored view or a fit, and `whenReady`.
    void start();
    // True once `whenReady` has fired.
    bool ready() const { return ready_; }
    // A step of the asynchronous start, run in the order added; it calls
    // `done` when it has finished (at once or later). Add before start().
    using StartStep = std::function<void(std::function<void()> done)>;
    void addStartStep(StartStep step);
    // Runs `listener` once the start has finished (at once when it has).
    void whenReady(std::function<void()> listener);

    const Document& doc() const { return doc_; }
    const TrainModel& model() const { return train_; }
    const TrainGeometry& geometry() const { return train_.geometry(); }
    const TrainKinematics& kinematics() const { return train_.kinematics(); }
    const DriveAngles& thetas() const { return train_.angles(); }
    const AnimationClock& clock() const { return clock_; }
    const UndoHistory& history() const { return history_; }
    const SceneTree& sceneTree() const { return tree_; }
    // The view as the scene draws it: the stage's view box and canvas size.
    StageView stage() const;
    const Stage& navigation() const { return stage_; }
    const HandState& hand() const { return hand_; }

    using Change = std::function<void(Document&)>;
    void edit(const std::optional<std::string>& key, const Change& change);
    // A view-only setting changes in place without a snapshot; any other goes
    // through edit with the key "settings:" + key.
    void editSettings(const std::string& key, const Json& value);
    void replaceDocument(Document document, bool resetHistory, bool fit);
    void newDocument();
    void undo();
    void redo();
    void select(std::optional<int> id);
    void addChild(const std::string& type);
    void removeSelected();
    void clearAll();
    void changeType(const std::string& type);
    void refresh();

    // Crossed-axis gear pairs (the document's `gears3d`). One thing is
    // selected at a time: selecting a pair lets the object go and shows the
    // pair in the 3D view; selecting an object or going back to 2D lets the
    // pair go. Selection is no undoable edit; the rest are.
    std::optional<int> selectedPair() const;
    void selectPair(std::optional<int> id);
    // A pair of the type chosen last ("cs3.pro.gear3dtype", else bevel), selected.
    void addPair();
    // The selected pair becomes a new pair of `type` ("worm", "bevel",
    // "screw"); the type is remembered for the next "Add New".
    void changePairType(const std::string& type);
    // Web views that show the pairs go with them, after a question.
    void removeSelectedPair();
    void clearPairs();
    // Sets one field of pair `id` (the file's names and units), merged into
    // one undo step with the same field's edits that follow at once.
    Status setPairField(int id, const std::string& field, const Json& value);

    // The animation (the display refresh calls frame with its time in ms).
    void frame(double nowMs);
    void togglePlay();
    void freeze();
    void resetAnimation();

    // The stage: the canvas size in pixels, and fitting every object into it
    // at once (the start and a replaced document do that).
    void setCanvasSize(double width, double height);
    void zoomToFitAll();

    // The 3D view (drawn in 3D mode where the runtime can draw it).
    View3d& view3d() { return view3d_; }
    const View3d& view3d() const { return view3d_; }
    // Turning the train by hand from a first-tooth marker, the pointer given
    // as a world point in the plane of the marker's face (the 3D view).
    bool startHandTurn(int id, const std::string& member, Point world);
    void moveHandTurn(Point world);
    void endHandTurn();
    // Drive 1 moved by hand (a crossed-axis pair's marker, or its throw).
    void turnMainDrive(double delta);
    // "all", "selection", "connection" or "100"; glides when animated.
    void zoom(const std::string& mode, bool animate);

    // Pointer and wheel input on the stage, positions in canvas pixels.
    // `objectId` and `member` come from the nearest node under the pointer
    // that carries them (a first-tooth marker carries both).
    void wheel(double deltaY, bool ctrl, double x, double y);
    void pointerDown(int button, double x, double y, std::optional<int> objectId, const std::string& member);
    void pointerMove(double x, double y);
    void pointerUp();
    // A lost pointer (capture taken away): ends the drag without a click.
    void pointerCancel();
    void doubleClick();

    // The command table (menu ids); false and a log line for an unknown id.
    bool runCommand(const std::string& id);
    // True when the key was acted on (its default action is then suppressed).
    bool handleKey(const KeyPress& key);
    // The page is being hidden: write "cs3.document" at once.
    void pageHidden();

    // The root's class string: the theme and a hide class per display switch that is off.
    std::string rootClass() const;

    int onChange(std::function<void()> listener);
    // Called when the polled view differs from the last one seen.
    int onViewChange(std::function<void()> listener);

    // The view as a ViewState record (2D centre and mm per pixel, each to 7
    // significant digits) and writing it into the document's `view`; the
    // latter does nothing before the start has finished.
    Json currentView() const;
    void captureView();
    // The stored view exactly (no margin); false when it has no usable 2D
    // view or the stage has no size yet.
    bool restoreView(const Json& view);
    // The once-a-second look at the view (the page's timer runs it).
    void pollView();

    // "2d" or "3d". Without a 3D renderer, 3D shows the note instead.
    const std::string& viewMode() const { return viewMode_; }
    void setViewMode(const std::string& mode);
    // The info box and the manual panel share the stage's corner: opening
    // one closes the other. Both states are stored ("cs3.info", "cs3.help")
    // and come back at the next start of the desktop program.
    bool infoOpen() const { return infoOpen_; }
    bool helpOpen() const { return helpOpen_; } // the manual panel is wanted
    // Flips the info box, or sets it to `wanted`.
    void toggleInfo(std::optional<bool> wanted = std::nullopt);
    // Flips the manual panel, or sets it to `wanted`. Opening it in a window
    // narrower than kManualPanelMinWidth opens the manual window instead and
    // changes nothing else.
    void toggleHelp(std::optional<bool> wanted = std::nullopt);
    // The manual in a window of its own (the host's manual window, a new tab).
    void openManualWindow();
    // The page's width in CSS pixels; the manual panel steps aside below
    // kManualPanelMinWidth and comes back when the window is widened again.
    void setWindowWidth(double width);
    static constexpr double kManualPanelMinWidth = 1000;
    bool manualShown() const { return helpOpen_ && windowWidth_ >= kManualPanelMinWidth; }

    // ---- What the web views (app/web_view_editor.h) work the editor with ----
    // Runs at the end of every edit's change, before the refresh.
    void addEditHook(Change hook) { editHooks_.push_back(std::move(hook)); }
    // Looked at before the editor's own keys (after the dialog and focus rules);
    // true when the key was taken.
    void addKeyHandler(std::function<bool(const KeyPress&)> handler) { keyHandlers_.push_back(std::move(handler)); }
    // A crop box the 2D stage and the 3D view fit into (none: the canvas), and
    // its lock: while locked, pans, zooms and fits do nothing.
    void setFitArea(std::optional<std::pair<double, double>> area);
    void setViewLocked(bool locked);
    // The 2D stage shows exactly `bounds` in its fit area, at once.
    void showWorld(const WorldRect& bounds);
    // The drive angles of a pose; lost motion settles from them anew.
    void setPose(const std::vector<double>& angles);
    // The animation runs (or eases towards running).
    bool running() const { return clock_.target > 0; }
    // The document's drives take the rpm and back-and-forth of `drives`
    // ([{id, rpm, backForth}], matched by id) in place, without an undo step;
    // a drive whose speed changes sign drops a direction override against it.
    void takeDrives(const Json& drives);

    // Menu actions of other modules; they take precedence over the table's own.
    void addMenuActions(const std::map<std::string, std::function<void()>>& actions);

    // The facilities the commands hand their results to. A desktop host
    // replaces the defaults (the page's download, clipboard and browser).
    using FileSaver = std::function<void(const std::string& name, const std::string& mime,
                                         const std::vector<std::uint8_t>& data)>;
    using Clipboard = std::function<void(const std::string& text, std::function<void(bool copied)> done)>;
    using UrlOpener = std::function<void(const std::string& url)>;
    void setFileSaver(FileSaver saver) { saveFile_ = std::move(saver); }
    // Hands a file to the user (a download, or the host's save dialog).
    void saveFile(const std::string& name, const std::string& mime, const std::vector<std::uint8_t>& data) {
        if (saveFile_) saveFile_(name, mime, data);
    }
    // Copies to the clipboard; `done` hears whether it took the text.
    void copyText(const std::string& text, std::function<void(bool copied)> done) {
        copyText_(text, std::move(done));
    }
    void setClipboard(Clipboard clipboard) { copyText_ = std::move(clipboard); }
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // Copy Share Link: the link to the clipboard, then the "Share URL" box.
    void shareLink();
    // Import › Share Link…: shows the dialog; `note` goes below its buttons.
    void importLinkCommand(const std::string& note);
    // "Open" in that dialog with the pasted text: whether the dialog closes,
    // and the message it shows when it stays.
    struct ImportAnswer {
        bool close = false;
        std::string message;
    };
    ImportAnswer importLink(const std::string& pasted);
    // Opens the link in the location fragment, if any (at start and when the
    // fragment changes); true when it replaced the document.
    bool openLinkFromLocation();

private:
    // Undo and redo: the snapshot becomes the document, keeping today's view settings.
    void restoreSnapshot(const std::optional<std::string>& snapshot);
    void scheduleStore();
    void storeNow();
    void syncScene();
    void syncView();
    void runStartSteps(size_t next);
    void finishStart();
    std::optional<Document> linkFromLocation();
    void schedulePoll();
    void confirmPairRemoval(std::optional<int> id, std::function<void()> remove);

    platform::Platform& platform_;
    Document doc_;
    TrainModel train_; // rebuilt from doc_ on every refresh
    AnimationClock clock_;
    UndoHistory history_;
    TypeMemory bank_;
    SceneTree tree_;
    Scene2D scene_;
    Stage stage_;
    // What the 3D view reads of the editor and sends back to it.
    class Train3d final : public View3dTrain {
    public:
        explicit Train3d(Editor& editor) : editor_(editor) {}
        const Document& doc() const override { return editor_.doc(); }
        const TrainModel& model() const override { return editor_.model(); }
        const DriveAngles& thetas() const override { return editor_.thetas(); }
        bool stopped() const override { return editor_.clock().stopped; }
        std::optional<int> selectedPair() const override { return editor_.selectedPair(); }
        void select(std::optional<int> id) override { editor_.select(id); }
        bool startHandTurn(int id, const std::string& member, Point world) override {
            return editor_.startHandTurn(id, member, world);
        }
        void moveHandTurn(Point world) override { editor_.moveHandTurn(world); }
        void endHandTurn() override { editor_.endHandTurn(); }
        void turnMainDrive(double delta) override { editor_.turnMainDrive(delta); }

    private:
        Editor& editor_;
    };
    Train3d train3d_{*this};
    View3d view3d_;
    HandState hand_;
    std::optional<int> pressedId_;
    std::optional<ViewBox> shownView_; // the view box last handed to the page
    std::string lastRootClass_;
    std::vector<std::function<void()>> listeners_;
    std::optional<int> storeTimer_;
    bool ready_ = false;
    bool started_ = false;
    std::vector<StartStep> startSteps_;
    std::vector<std::function<void()>> readyListeners_;
    std::vector<std::function<void()>> viewListeners_;
    std::string lastPolledView_;
    std::optional<int> pollTimer_;
    std::string viewMode_ = "2d";
    std::vector<Change> editHooks_;
    std::vector<std::function<bool(const KeyPress&)>> keyHandlers_;
    bool infoOpen_ = false;
    bool helpOpen_ = false;
    double windowWidth_ = kManualPanelMinWidth;
    std::map<std::string, std::function<void()>> menuActions_;
    FileSaver saveFile_;
    Clipboard copyText_;
    UrlOpener openUrl_;
};

} // namespace cogsmith
