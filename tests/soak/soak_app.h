// The application as the page puts it together (the editor, the desktop
// bridge, the web views and their publisher, the side panel with its sink and
// the page's own menu bar), running on the fake platform of the native tests.
// The soak drives it only through what the page calls: panel events, menu
// items, keys, pointer input, links and chosen files.
//
// Invariants: the fakes keep what they were sent only until forgetRecords();
// the soak calls it after every step, so nothing the fakes record piles up
// over a run. The panel sink keeps nothing: the side panel's own tree is what
// the page would show.
#pragma once

#include "app/desktop_bridge.h"
#include "app/editor.h"
#include "app/page_menu.h"
#include "app/side_panel.h"
#include "app/web_view_editor.h"
#include "app/web_view_publisher.h"
#include "support/fake_platform.h"

#include <string>

namespace cogsmith::soak {

// The page applies the panel's changes and forgets them.
class DiscardingPanelSink final : public platform::PanelSink {
public:
    void apply(const std::vector<PanelChange>& changes) override { (void)changes; }
};

struct SoakApp {
    SoakApp();
    SoakApp(const SoakApp&) = delete;
    SoakApp& operator=(const SoakApp&) = delete;

    // The start as the page runs it: the canvas, the window width, then start().
    void start();
    // Drops everything the fakes recorded (files, dialogs, scene batches, log).
    void forgetRecords();
    // Moves the clock by `ms`, firing due timers, with a frame every 16 ms:
    // the page's display refresh runs all the time.
    void advance(double ms);

    testing_support::FakePlatform fx;
    DiscardingPanelSink panelSink;
    Editor editor{fx.platform};
    DesktopBridge bridge{editor, fx.platform};
    WebViewEditor views{editor, fx.platform};
    WebViewPublisher publisher{editor, views, fx.platform};
    SidePanelView panel{editor, panelSink};
    PageMenu menu{editor, fx.platform};
};

} // namespace cogsmith::soak
