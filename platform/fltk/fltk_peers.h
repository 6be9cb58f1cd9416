// FLTK peers of windows: child areas, popups and the main frame.
#pragma once
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>

#include <map>

#include "platform/fltk/fltk_system.h"
#include "platform/frame_window.h"
#include "platform/window.h"

class FltkMenuBar;
class FltkToolBar;
class FltkUrlBox;

// The timers of one window on FLTK timeouts.
class FltkTimers {
  public:
    explicit FltkTimers(Window& window) : m_window(window) {}
    ~FltkTimers();
    bool Set(unsigned id, unsigned milliseconds);
    bool Kill(unsigned id);

  private:
    struct Timer {
        FltkTimers* owner;
        unsigned id;
        double seconds;
        uint64_t serial = 0;  // tells this setting of the id from a later one
        bool pending = false; // a tick is queued and not yet handled
    };
    static void Tick(void* data);
    void Deliver(unsigned id, uint64_t serial);
    Window& m_window;
    std::map<unsigned, std::unique_ptr<Timer>> m_timers;
    uint64_t m_nextSerial = 0;
    // Gone with the timers: a queued tick then finds nothing to deliver to.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

class FltkPeerBase : public virtual WindowPeer {
  public:
    explicit FltkPeerBase(Window& window) : m_window(window), m_timers(window) {}
    virtual Fl_Group* Group() = 0;
    bool SetTimer(unsigned id, unsigned milliseconds) override {
        return m_timers.Set(id, milliseconds);
    }
    bool KillTimer(unsigned id) override { return m_timers.Kill(id); }
    void SetText(const std::u16string& text) override { m_text = text; }
    std::u16string GetText() const override { return m_text; }
    Window& OwnerWindow() { return m_window; }

  protected:
    Window& m_window;
    FltkTimers m_timers;
    std::u16string m_text;
};

// A child area that paints through the window's paint handler and holds child widgets.
class FltkChildWidget : public Fl_Group {
  public:
    FltkChildWidget(Window& window, int x, int y, int w, int h);
    void draw() override;
    int handle(int event) override;

  private:
    Window& m_window;
};

class FltkChildPeer : public FltkPeerBase {
  public:
    FltkChildPeer(Window& window, Fl_Group* parent, const Rect& rect);
    ~FltkChildPeer() override;
    Fl_Group* Group() override { return m_widget; }
    void Show(bool visible) override;
    bool IsVisible() const override;
    void Move(const Rect& rect) override;
    Rect GetWindowRect() const override;
    void Invalidate(bool erase) override;
    void UpdateWindow() override;

  private:
    Fl_Group* m_parent;
    FltkChildWidget* m_widget;
};

// A borderless window over its owner (the splash screen) or a top-level window.
class FltkPopupWidget : public Fl_Double_Window {
  public:
    FltkPopupWidget(Window& window, int x, int y, int w, int h, const char* title);
    void draw() override;
    int handle(int event) override;

  private:
    Window& m_window;
};

class FltkPopupPeer : public FltkPeerBase {
  public:
    FltkPopupPeer(Window& window, Window* owner, const Rect& rect);
    ~FltkPopupPeer() override;
    Fl_Group* Group() override { return m_widget; }
    void Show(bool visible) override;
    bool IsVisible() const override;
    void Move(const Rect& rect) override;
    Rect GetWindowRect() const override;
    void Invalidate(bool erase) override;
    void UpdateWindow() override;

  private:
    // A popup owned by the main frame stays centred over it: the window manager may
    // place the frame only after the popup was shown, and the frame shown later must
    // not cover it.
    void FollowOwner();
    static void FollowTick(void* data);
    FltkPopupWidget* m_widget;
    Window* m_owner = nullptr;
    bool m_ownerShown = false;
};

// The main frame: a window with the menu bar, the URL box, the tool bar and the view.
class FltkFrameWidget : public Fl_Double_Window {
  public:
    FltkFrameWidget(FrameWindow& frame, const Rect& rect, const char* title);
    void resize(int x, int y, int w, int h) override;
    int handle(int event) override;
    FrameWindow& Frame() { return m_frame; }
    std::function<void()> onResize;

  private:
    FrameWindow& m_frame;
};

class FltkFramePeer : public FramePeer, public FltkPeerBase {
  public:
    static constexpr int kMenuHeight = 25, kUrlHeight = 28, kToolWidth = 28;
    FltkFramePeer(FrameWindow& frame, const Rect& rect, const std::u16string& title);
    ~FltkFramePeer() override;
    Fl_Group* Group() override { return m_widget; }
    void Show(bool visible) override;
    bool IsVisible() const override;
    void Move(const Rect& rect) override;
    Rect GetWindowRect() const override;
    void Invalidate(bool erase) override;
    void UpdateWindow() override;
    void SetText(const std::u16string& text) override;

    bool AttachMenuBar(Menu& menu) override;
    bool AttachToolBar(unsigned toolBarId) override;
    bool AttachUrlBox(UrlBox& box) override;
    void Layout(bool menuShown, bool urlShown, bool toolShown, Window* client) override;
    Rect ViewRect(bool menuShown, bool urlShown, bool toolShown) const override;
    void ToolBarChanged() override;
    void FocusUrlBox() override; // fltk_desktop.cpp
    bool UrlBoxHasFocus() const override;
    bool CopyUrlBoxSelection() override;

    FltkFrameWidget* Widget() { return m_widget; }
    FltkMenuBar* MenuBarWidget() { return m_menuBar; }
    FltkUrlBox* UrlBoxWidget() { return m_urlBox; }
    FltkToolBar* ToolBarWidget() { return m_toolBar; }

  private:
    static void Refresh(void* data);
    FrameWindow& m_frame;
    FltkFrameWidget* m_widget;
    FltkMenuBar* m_menuBar = nullptr;
    FltkToolBar* m_toolBar = nullptr;
    FltkUrlBox* m_urlBox = nullptr;
    bool m_menuShown = false, m_urlShown = false, m_toolShown = false;
    Window* m_client = nullptr;
    std::string m_title;
};
