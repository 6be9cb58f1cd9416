// The whole browser from start-up to exit: the application's start, the document with
// the main frame and the view, the message loop until the main window closes, and the
// application's exit. The program's main runs it; display tests run it in-process.
#pragma once
#include <functional>
#include <string>
#include <vector>

class CMainFrame;
class CWavelarkView;
class CWavelarkDoc;

struct BrowserRun {
    std::vector<std::string> args; // the command line without the options
    bool headless = false;
    // Runs once the document, frame and view are connected and the document started.
    std::function<void(CMainFrame&, CWavelarkView&, CWavelarkDoc&)> started;
};

// Answers the program's exit code.
int RunBrowser(const BrowserRun& run);
