// An X server of the test's own (Xvfb), so that the windows of display tests running at
// the same time never cover the ones a test reads or sends real input to.
#pragma once
#include <sys/types.h>

#include <string>

class PrivateDisplay {
  public:
    // Starts Xvfb with one screen of `geometry` ("1024x768x24") and points DISPLAY at it.
    explicit PrivateDisplay(const char* geometry = "1024x768x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N" once the server runs; empty when it could not start.
    const std::string& Name() const { return m_name; }

  private:
    pid_t m_pid = -1;
    std::string m_name;
    std::string m_previous; // DISPLAY before, restored at the end
    bool m_hadPrevious = false;
};
