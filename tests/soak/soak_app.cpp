/*
 * Wires the application's parts together over the fake platform and drives its clock. The
 * constructor makes the connections, start() must run before the clock is moved, and
 * forgetRecords() empties the fakes between steps.
 */
#include "soak/soak_app.h"

#include <algorithm>
#include <vector>

namespace cogsmith::soak {

SoakApp::SoakApp() {
    // A runtime that draws 3D, so the 3D view builds and caches its meshes.
    fx.scene.drawsIn3d = true;
    panel.attachWebViews(views, publisher);
    // The callbacks capture this, which holds because SoakApp cannot be copied or moved.
    editor.addMenuActions({{"pro_new_view", [this] { views.addNew(); }},
                           {"pro_websites", [this] { publisher.openWebsites(); }}});
}

void SoakApp::start() {
    editor.setCanvasSize(1000, 700);
    views.refreshBox();
    editor.setWindowWidth(1400);
    editor.start();
}

namespace {

// Empties a record and gives its memory back (clear() would keep the capacity).
template <class T>
void release(std::vector<T>& records) {
    std::vector<T>().swap(records);
}

} // namespace

void SoakApp::forgetRecords() {
    release(fx.storage.writes);
    release(fx.host.commands);
    release(fx.host.requests);
    release(fx.system.copied);
    release(fx.system.urls);
    release(fx.system.logLines);
    testing_support::FakePage& page = fx.page;
    release(page.rootClasses);
    release(page.viewBoxes);
    release(page.messages);
    release(page.dialogs);
    release(page.files);
    release(page.stages);
    release(page.importDialogs);
    release(page.questions);
    release(page.answers);
    release(page.chooserTypes);
    // A chosen file or queued answer that was not used goes too, so it cannot reach a later step.
    page.chosenFile.reset();
    release(page.titles);
    release(page.cropBoxes);
    release(page.sheets);
    release(page.previews);
    release(fx.scene.changeBatches);
    release(fx.scene.transformBatches);
    release(fx.scene.frames3d);
}

void SoakApp::advance(double ms) {
    // The last slice may be shorter: 40 ms runs as 16, 16 and 8, with three frames. Timers fire
    // before each frame, so the frame sees their effects.
    for (double left = ms; left > 0; left -= 16) {
        fx.timers.advance(std::min(left, 16.0));
        editor.frame(fx.timers.time);
    }
}

} // namespace cogsmith::soak
