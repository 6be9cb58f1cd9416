// The application object: start-up and shutdown of the browser.
#pragma once
#include "platform/window.h"

#include <string>
#include <vector>

// The application object; its command map handles 32814 "Configure..." of the
// Connection menu.
class CWavelarkApp : public CommandTarget {
  public:
    CWavelarkApp();

    // Start-up up to the main window; false ends the program at once.
    bool InitInstance(const std::vector<std::string>& args);
    // Shutdown after the main window and the document have closed; the exit code.
    int ExitInstance();

    // The command-line target as an address: a file becomes a file address with its
    // device path; empty when nothing was named.
    std::u16string CommandLineAddress() const;

    // The address or file named on the command line, empty when none.
    std::u16string m_strCommandLineTarget;
    // True when the splash screen is to be shown (Splash on and nothing named).
    bool m_bSplashEnabled = false;
};

extern CWavelarkApp theApp;

// Finds the cache directory in the device root and puts it into CachePath.
void FindCacheDirectory();
