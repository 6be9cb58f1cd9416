// `wavelark --headless`: commands from standard input, one a line, run one after the
// other on the user-interface thread; what happens is written to standard output, one
// event a line (see README, "Running without a display").
#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class CMainFrame;
class HeadlessWindowSystem;
class Window;

class HeadlessDriver {
  public:
    HeadlessDriver(HeadlessWindowSystem& system, CMainFrame& frame, std::ostream& out);
    ~HeadlessDriver();

    // Reads commands from `in` on a thread of its own until the end of the input.
    void Start(std::istream& in);
    // Runs one command line on the user-interface thread; answers false for a command
    // that waits (wait, sleep): `done` runs when it has finished.
    bool Execute(const std::string& line, std::function<void()> done);
    // What "wait" waits for besides an empty queue (the document's busy flag).
    void SetIdleProbe(std::function<bool()> idle) { m_isIdle = std::move(idle); }
    void Print(const std::string& line);

  private:
    bool Idle() const;
    HeadlessWindowSystem& m_system;
    CMainFrame& m_frame;
    std::ostream& m_out;
    std::function<bool()> m_isIdle;
    std::unique_ptr<Window> m_timerWindow;
    std::function<void()> m_pendingDone;
    // Lets the reader go on while the running command waits in a nested loop.
    std::function<void()> m_release;
    uint64_t m_waitUntil = 0;
    bool m_waitForIdle = false;
};
