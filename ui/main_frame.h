// CMainFrame: the program's top-level window with the command bar (menu 128), the URL
// bar (template 128 with the URL box, child 1001) and the tool bar (resource 128).
#pragma once
#include <string>
#include <vector>

#include "nav/doc_commands.h"
#include "platform/frame_window.h"

// Commands of the frame and of the bars.
constexpr unsigned ID_VIEW_MENUBAR = 32771;
constexpr unsigned ID_VIEW_TOOLBAR = 59392;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned IDR_MAINFRAME = 128;

class CMainFrame : public FrameWindow {
  public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the window with its command bar, tool bar and URL box; false when a bar
    // cannot be created, which ends program start.
    bool CreateMainFrame();
    // Commands go to the view, the document, this frame and the application, in order.
    void SetCommandRoute(CommandTarget* view, CommandTarget* document, CommandTarget* application);

    // Remembers `url` in the URL box's list unless an entry already begins with it.
    void AddUrlToList(const std::u16string& url);
    // The URL box text (the address for "Goto URL").
    std::u16string GetUrlBoxText() { return GetUrlBox().GetText(); }
    // Status texts and addresses from any thread; never waits.
    void SetUrlBoxText(const std::u16string& text) { GetUrlBox().SetTextFromAnyThread(text); }

    void OnViewMenuBar();
    void OnViewToolBar();
};

// The one main frame while it exists; nullptr otherwise.
CMainFrame* GetMainFrame();
