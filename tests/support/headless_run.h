// The headless program reading its commands from a pipe that stays open: it goes on
// running after the lines sent until it is told to quit or is killed, so a test can end
// it with SIGKILL at a point of its choosing.
#pragma once
#include <string>
#include <sys/types.h>

class HeadlessRun {
  public:
    // Starts `binary --headless args` (args may be empty) in the current environment;
    // its output goes to the file `outputPath`.
    HeadlessRun(const std::string& binary, std::string outputPath, const std::string& args);
    ~HeadlessRun(); // kills the program if it still runs
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    bool Started() const { return m_pid > 0 && m_input >= 0; }
    // Sends command lines; false when the program no longer reads them.
    bool Send(const std::string& lines) const;
    // Waits (up to 60 s) until the program has printed `text`; false when it did not,
    // or ended without.
    bool WaitForOutput(const std::string& text) const;
    // kill -9: nothing the program would do at a clean end happens. Its wait status.
    int Kill();
    // Closes its input (the end of the script: a clean close) and waits up to 60 s; its
    // wait status, -1 when it had to be killed.
    int Finish();
    std::string Output() const;

  private:
    std::string m_out;
    pid_t m_pid = -1;
    int m_input = -1;
};
