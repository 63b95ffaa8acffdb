// The editor as the file flows (exchange/file_flows.h) see it: its document
// and its replacements, with the page's message box, log and timers. The
// desktop bridge and the page's own file commands run the same flows
// through it.
#pragma once

#include "app/editor.h"
#include "app/platform.h"
#include "exchange/file_flows.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace cogsmith {

class EditorFlowAdapter final : public FlowEditor {
public:
    EditorFlowAdapter(Editor& editor, platform::Platform& platform) : editor_(editor), platform_(platform) {}
    const Document& document() const override { return editor_.doc(); }
    void replaceDocument(Document doc, bool resetHistory, bool fit) override {
        editor_.replaceDocument(std::move(doc), resetHistory, fit);
    }
    void newDocument() override { editor_.newDocument(); }
    void captureView() override { editor_.captureView(); }
    void showMessage(const std::string& title, const std::string& text, const std::string& button) override {
        platform_.page.showDialog(title, text, "", button);
    }
    void log(const std::string& line) override { platform_.system.log(line); }
    int startTimer(int milliseconds, std::function<void()> run) override {
        return platform_.timers.start(milliseconds, std::move(run));
    }
    void cancelTimer(int id) override { platform_.timers.cancel(id); }

private:
    Editor& editor_;
    platform::Platform& platform_;
};

// The File menu's commands run by the flows: New and Close (the same),
// Open, Save and Save As.
inline std::map<std::string, std::function<void()>> fileMenuActions(FileFlows& flows) {
    return {{"new", [&flows] { flows.newDocumentCommand(); }},
            {"close", [&flows] { flows.newDocumentCommand(); }},
            {"open", [&flows] { flows.openCommand(); }},
            {"save", [&flows] { flows.saveCommand(false); }},
            {"save_as", [&flows] { flows.saveCommand(true); }}};
}

} // namespace cogsmith
