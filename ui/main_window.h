// Bringing up the main window: the window system, the main frame with the view, the
// start page; the message loop until the main window closes.
#pragma once
#include <functional>

class CMainFrame;
class CWavelarkView;

struct MainWindowOptions {
    bool headless = false; // drive the browser from standard input, no display
    bool splash = false;   // show the splash screen
    // Connects the document once frame and view exist; false ends program start.
    std::function<bool(CMainFrame&, CWavelarkView&)> created;
    // Runs when the main window closes, before frame and view go (the document's close).
    std::function<void()> closing;
    // The document's busy flag, for the headless driver's "wait".
    std::function<bool()> busy;
};

// Answers the program's exit code: 0 after a normal close; 1 when the window system or
// the main window could not be created.
int RunMainWindow(const MainWindowOptions& options);
