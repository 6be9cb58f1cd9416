// The FLTK window system (inside platform/fltk only).
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/bitmap.h"
#include "platform/window_system.h"

class Fl_RGB_Image;
class Fl_Window;

// The widget that last held the keyboard focus, kept while the window itself has lost the
// keyboard (to a menu's end, another program): the one a copy or a key then belongs to.
// Only compared, never used: it may have been deleted since.
const Fl_Widget* FltkLastFocus();

// What Fl::wait takes for "until something happens" (FLTK's own "forever").
constexpr double kWaitForever = 1e20;

class FltkWindowSystem : public WindowSystem {
  public:
    FltkWindowSystem();
    ~FltkWindowSystem() override;
    WindowBackend Kind() const override { return WindowBackend::Fltk; }
    std::unique_ptr<WindowPeer> CreatePeer(Window& window, WindowKind kind, Window* parent,
                                           const Rect& rect, const std::u16string& name) override;
    std::unique_ptr<Window> CreateHtmlPane(Window& parent, unsigned id, const std::u16string& name,
                                           const Rect& rect) override;
    int RunModalDialog(Dialog& dialog) override;
    void PostTask(std::function<void()> task) override;
    int RunMessageLoop() override;
    void QuitMessageLoop(int exitCode) override;
    int MessageBox(unsigned stringId, const std::u16string& text, unsigned type) override;
    void Beep(unsigned type) override;
    void SetWaitCursor(bool shown) override;
    void CopyText(const std::string& text) override;
    int ModalDepth() const override { return m_modalDepth; }
    void CancelModal() override;
    std::vector<Rect> ScreenWorkAreas() const override; // fltk_desktop.cpp
    void RunNestedLoop(const std::function<bool()>& finished,
                       const std::function<void()>& cancel) override;

    // Runs the queued tasks (the awake handler calls it on the user-interface thread).
    void Drain();
    // A menu's own loop runs: it counts as modal, and CancelModal closes the menu.
    void EnterMenuLoop();
    void LeaveMenuLoop();
    bool QuitRequested() const { return m_quit; }

  private:
    static void AwakeHandler(void* data);
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    std::atomic<bool> m_awakePending{false};
    bool m_quit = false;
    int m_exitCode = 0;
    int m_modalDepth = 0;
    int m_menuDepth = 0;
    bool m_cancelModal = false;
    std::vector<const std::function<void()>*> m_nestedCancels; // innermost last
};

// The parent FLTK group of a child window (the frame's client area or a parent widget).
Fl_Group* ParentGroupOf(Window* parent);
// An FLTK image of a bitmap (alpha kept); the caller owns it.
Fl_RGB_Image* MakeFltkImage(const Bitmap& bitmap);
// The desktop keys and mouse side buttons of the main frame (fltk_desktop.cpp);
// true when the event was used.
bool FltkDesktopInput(int event, Fl_Window* window);
// The main frame's place on the screen while it is shown (fltk_desktop.cpp).
std::optional<Rect> FltkMainWindowRect();
// The work area of the screen the main frame is on (the primary one while it is hidden);
// empty when the display reports none.
Rect FltkMainWindowWorkArea();
// Moves a dialog or message box that is about to be shown to its place: centred over the
// main frame, on the screen (fltk_desktop.cpp).
void FltkCentreOverMainWindow(Fl_Window& window);
// UTF-16 to the UTF-8 FLTK shows.
std::string Utf8(const std::u16string& text);
