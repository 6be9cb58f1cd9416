// The window system in use: FLTK on a display, or headless. The program picks one at
// start (`--headless` picks the headless one); tests make the headless one directly
// (platform/headless/headless.h).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"

class FramePeer;
class DialogPeer;
class Dialog;

enum class WindowBackend { Fltk, Headless };

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    virtual WindowBackend Kind() const = 0;

    virtual std::unique_ptr<WindowPeer> CreatePeer(Window& window, WindowKind kind, Window* parent,
                                                   const Rect& rect,
                                                   const std::u16string& name) = 0;
    virtual std::unique_ptr<Window>
    CreateHtmlPane(Window& parent, unsigned id, const std::u16string& name, const Rect& rect) = 0;
    // Runs `dialog` modally; answers its result (IDOK, IDCANCEL).
    virtual int RunModalDialog(Dialog& dialog) = 0;

    // From any thread, never waits: `task` runs on the user-interface thread.
    virtual void PostTask(std::function<void()> task) = 0;
    // Runs the message loop until QuitMessageLoop; answers its exit code.
    virtual int RunMessageLoop() = 0;
    virtual void QuitMessageLoop(int exitCode) = 0;

    virtual int MessageBox(unsigned stringId, const std::u16string& text, unsigned type) = 0;
    // How many modal loops (dialogs, message boxes) are running; CancelModal ends them
    // all as if cancelled (a question answers No), so the main window can close.
    virtual int ModalDepth() const { return 0; }
    virtual void CancelModal() {}
    // A wait on the user-interface thread that keeps the windows alive: runs the queue
    // (on a display also drawing, resizing and input) until `finished` answers true.
    // It counts as a modal loop: CancelModal runs `cancel`, which must make `finished`
    // true soon. Work that ends the wait from another thread wakes it with PostTask.
    virtual void RunNestedLoop(const std::function<bool()>& finished,
                               const std::function<void()>& cancel) = 0;
    virtual void Beep(unsigned type) = 0;
    virtual void SetWaitCursor(bool shown) = 0;
    // Puts UTF-8 `text` on the clipboard (on X also the PRIMARY selection), for pasting
    // into other programs.
    virtual void CopyText(const std::string& text) = 0;
    // The work areas of the display's screens, the primary one first; none without a
    // display.
    virtual std::vector<Rect> ScreenWorkAreas() const { return {}; }
};

// The window system of this run; null before one is installed.
WindowSystem* CurrentWindowSystem();
// Installs the window system (replacing and destroying the previous one).
void InstallWindowSystem(std::unique_ptr<WindowSystem> system);
// Makes the FLTK window system; null when no display can be opened.
std::unique_ptr<WindowSystem> MakeFltkWindowSystem();
// Makes the headless window system (real time unless told otherwise).
std::unique_ptr<WindowSystem> MakeHeadlessWindowSystem();
// True on the thread that installed the window system.
bool IsUiThread();
// Runs `task` on the user-interface thread: at once when called there, else posted.
void RunOnUiThread(std::function<void()> task);

// The application's pre-filter of input: called with WM_KEYDOWN, WM_SYSKEYDOWN,
// WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN before any window sees the event;
// answering true drops the event.
void SetInputFilter(std::function<bool(unsigned message)> filter);
bool FilterInput(unsigned message);

// SIGTERM and SIGINT close `mainWindow` the normal way (WM_CLOSE, posted); nullptr
// restores the default handling.
void CloseOnSignals(Window* mainWindow);
// Keeps SIGTERM and SIGINT away from the calling thread, so they reach a thread that
// handles them; helper threads that block in reads call it when they start.
void BlockCloseSignalsInThisThread();
