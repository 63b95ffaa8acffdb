// The file commands in a plain browser, where no desktop host shows dialogs or
// keeps files. They run the very flows of the desktop program
// (exchange/file_flows.h); only the host's part is played by the page:
//   - "open_document" is the page's file chooser (.cs and .cs3);
//   - "save_document" and "save_document_as" are downloads of the document
//     file; a browser knows no folders, so a document's path is its file's
//     name, and Save in place downloads under that name again (only a ".cs"
//     or ".cs3" name, as the desktop host refuses any other);
//   - "ask" is the page's own question box with the same texts and buttons;
//   - "set_document" sets the page's title;
//   - the session is the document the editor keeps in local storage, plus
//     the file's identity under "cs3.page.file", so that after a reload the
//     document still has its name and still counts as edited when it is.
// With a desktop host present nothing is set up and the desktop bridge
// carries the file commands instead.
#pragma once

#include "app/editor.h"
#include "app/platform.h"
#include "exchange/file_flows.h"

#include <memory>

namespace cogsmith {

class EditorFlowAdapter;

inline constexpr const char* kPageFileKey = "cs3.page.file";

// A question as the page's box shows it, buttons in the desktop dialog's
// order with the main one last: {"message", "detail", "buttons": [{"label",
// "answer", "main"}]}, answers "cancel", "no" and "yes".
Json questionJson(const platform::Page::Question& question);

class PageFiles {
public:
    // Create it before Editor::start(): the file identity is read as a start step.
    PageFiles(Editor& editor, platform::Platform& platform);
    ~PageFiles();
    PageFiles(const PageFiles&) = delete;
    PageFiles& operator=(const PageFiles&) = delete;

    bool active() const { return flows_ != nullptr; }
    // The file flows (none with a desktop host).
    const FileFlows* flows() const { return flows_.get(); }

private:
    class PageHost;

    std::unique_ptr<PageHost> host_;
    std::unique_ptr<EditorFlowAdapter> flowEditor_;
    std::unique_ptr<FileFlows> flows_;
};

} // namespace cogsmith
