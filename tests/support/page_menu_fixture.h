// The page without a desktop host as it starts: the editor with its page
// menu (and the file commands the menu brings), on the fake platform.
#pragma once

#include "app/editor.h"
#include "app/page_menu.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <memory>

namespace cogsmith::testing_support {

class PageMenuFixture : public ::testing::Test {
protected:
    void startApp() {
        editor = std::make_unique<Editor>(fx.platform);
        editor->setCanvasSize(800, 600);
        menu = std::make_unique<PageMenu>(*editor, fx.platform);
        editor->start();
    }
    void setTeeth(int n) {
        editor->edit("f:1:N", [n](Document& d) { d["objects"]["1"]["N"] = n; });
    }
    int teeth() const { return editor->doc()["objects"]["1"]["N"].get<int>(); }

    FakePlatform fx;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<PageMenu> menu;
};

} // namespace cogsmith::testing_support
