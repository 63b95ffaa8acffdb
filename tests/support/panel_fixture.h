// A started editor on the fake platform with the side panel read and driven
// as the page does it: widgets found by key, events sent by key.
#pragma once

#include "app/editor.h"
#include "app/side_panel.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith::testing_support {

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override { editor.start(); }

    const Json& object(int id) const { return editor.doc()["objects"][std::to_string(id)]; }

    // The widget shown now under `key`; null when there is none.
    const PanelWidget* find(const std::string& key) const {
        widgets_ = sidePanelWidgets(editor);
        for (const PanelWidget& w : widgets_)
            if (w.key == key) return &w;
        return nullptr;
    }

    PanelWidget shown(const std::string& key) const {
        if (const PanelWidget* w = find(key)) return *w;
        ADD_FAILURE() << "no widget " << key;
        return {};
    }

    Status send(const std::string& key, const std::string& event, const std::string& text = "", bool shift = false) {
        return handlePanelEvent(editor, {key, event, text, shift});
    }

    Status enter(const std::string& key, const std::string& text, bool shift = false) {
        return send(key, "enter", text, shift);
    }

    FakePlatform fx;
    Editor editor{fx.platform};

private:
    mutable std::vector<PanelWidget> widgets_;
};

} // namespace cogsmith::testing_support
