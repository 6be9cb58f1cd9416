// Headless peers: a window is its rectangle, visibility and text.
#pragma once
#include "platform/frame_window.h"
#include "platform/headless/headless.h"

// Keeps a window's rectangle, text and visibility in plain members, so the getters return what was
// last set. Timers are the exception: they live in the window system, which must outlive the peer.
class HeadlessPeer : public virtual WindowPeer {
  public:
    HeadlessPeer(HeadlessWindowSystem& system, Window& window, const Rect& rect,
                 const std::u16string& text);
    ~HeadlessPeer() override;
    void Show(bool visible) override { m_visible = visible; }
    bool IsVisible() const override { return m_visible; }
    void Move(const Rect& rect) override { m_rect = rect; }
    Rect GetWindowRect() const override { return m_rect; }
    // Only marks the window; no paint message is sent, and UpdateWindow just clears the mark.
    void Invalidate(bool erase) override { m_invalid = true; }
    void UpdateWindow() override { m_invalid = false; }
    void SetText(const std::u16string& text) override { m_text = text; }
    std::u16string GetText() const override { return m_text; }
    bool SetTimer(unsigned id, unsigned milliseconds) override;
    bool KillTimer(unsigned id) override;

  protected:
    HeadlessWindowSystem& m_system;
    Window& m_window;
    Rect m_rect;
    std::u16string m_text;
    bool m_visible = true;
    bool m_invalid = false;
};

// Adds the frame's bars, which take up room and produce events but have no windows of their own.
class HeadlessFramePeer : public FramePeer, public HeadlessPeer {
  public:
    // Room taken by the menu bar and by the address box, each this high.
    static constexpr int kBarHeight = 24;
    static constexpr int kToolBarWidth = 24;
    HeadlessFramePeer(HeadlessWindowSystem& system, Window& window, const Rect& rect,
                      const std::u16string& text);
    void SetText(const std::u16string& text) override;
    void Move(const Rect& rect) override;
    bool AttachMenuBar(Menu& menu) override;
    bool AttachToolBar(unsigned toolBarId) override;
    bool AttachUrlBox(UrlBox& box) override;
    void Layout(bool menuShown, bool urlShown, bool toolShown, Window* client) override;
    Rect ViewRect(bool menuShown, bool urlShown, bool toolShown) const override;
    void ToolBarChanged() override {}
    void FocusUrlBox() override { m_system.Event("urlbox focus"); }

  private:
    // The bars as last reported; starting at false, a first Layout without a menu or tool bar
    // writes no event.
    bool m_menuShown = false, m_toolShown = false;
};
