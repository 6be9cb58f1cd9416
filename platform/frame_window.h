// The main frame: a top-level window with a menu bar at the top, the URL bar below it,
// a tool bar at the right edge and one client window (the view) filling the rest.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/url_box.h"
#include "platform/window.h"

// Child ids of the bars.
constexpr unsigned AFX_IDW_TOOLBAR = 59392;
constexpr unsigned AFX_IDW_DIALOGBAR = 59397;
constexpr unsigned IDC_URL_BOX = 1001;

struct ToolButtonState {
    unsigned id = 0; // command id
    bool enabled = false;
    bool checked = false;
};

class FramePeer;

class FrameWindow : public Window {
  public:
    FrameWindow();
    ~FrameWindow() override;

    // The top-level window with its title; WM_CREATE runs during the call.
    bool CreateFrame(const std::u16string& title, int width, int height);
    // The same at a place on the screen (`rect` in screen coordinates).
    bool CreateFrame(const std::u16string& title, const Rect& rect);
    // The bars (each answers false when its resource is missing).
    bool CreateMenuBar(unsigned menuId);
    bool CreateToolBar(unsigned toolBarId);
    bool CreateUrlBar(unsigned templateId);
    // The window filling the client area (the view); created as a child of the frame.
    void SetClient(Window* client);
    Window* GetClient() const { return m_client; }

    Menu* GetMenu() { return m_menu.get(); }
    UrlBox& GetUrlBox() { return m_urlBox; }

    void ShowMenuBar(bool shown);
    void ShowToolBar(bool shown);
    bool IsMenuBarShown() const { return m_menuShown; }
    bool IsToolBarShown() const { return m_toolShown; }
    void RecalcLayout();
    // The client area left for the view (frame client minus the bars).
    Rect GetViewRect() const;

    // Runs the enabling rules of every item of `popup` (before it drops down).
    void UpdateMenuState(Menu& popup);
    // Runs the enabling rules of the tool bar buttons and redraws those that changed.
    void RefreshToolBar();
    const std::vector<ToolButtonState>& ToolButtons() const { return m_buttons; }
    // A press on tool bar position `index` (0-based; gaps included).
    bool PressToolButton(size_t index);
    // What Enter in the URL box does: runs command 32790 through the command chain.
    bool UrlBoxEnter();

    // A key of the desktop key table (or a side button of the mouse as its key) pressed
    // in the frame (platform/frame_keys.cpp).
    enum class KeyAction {
        NotBound, // not in the table, or its command has no handler: the widgets get it
        Disabled, // the enabling rule says no: nothing happens
        Posted,   // the command is posted through the command chain
        FocusedUrlBox,
    };
    KeyAction DesktopKey(unsigned modifiers, int key, unsigned* command = nullptr);
    // The URL box takes the keyboard focus with all its text selected.
    void FocusUrlBox();
    // Whether the URL box holds the keyboard focus, and a copy of its selected text to
    // the clipboard (false when it has no focus or nothing is selected).
    bool UrlBoxHasFocus() const;
    bool CopyUrlBoxSelection();

  private:
    FramePeer* Frame() const;
    std::unique_ptr<Menu> m_menu;
    UrlBox m_urlBox;
    std::vector<ToolButtonState> m_buttons;
    unsigned m_toolBarId = 0;
    Window* m_client = nullptr;
    bool m_menuShown = false, m_toolShown = false, m_urlShown = false;
};

// What the window system adds to a frame's native side.
class FramePeer : public virtual WindowPeer {
  public:
    virtual bool AttachMenuBar(Menu& menu) = 0;
    virtual bool AttachToolBar(unsigned toolBarId) = 0;
    virtual bool AttachUrlBox(UrlBox& box) = 0;
    virtual void Layout(bool menuShown, bool urlShown, bool toolShown, Window* client) = 0;
    virtual Rect ViewRect(bool menuShown, bool urlShown, bool toolShown) const = 0;
    virtual void ToolBarChanged() = 0;
    virtual void FocusUrlBox() {}
    // Whether the URL box holds the keyboard focus; copies its selected text.
    virtual bool UrlBoxHasFocus() const { return false; }
    virtual bool CopyUrlBoxSelection() { return false; }
};

// "ctrl+r", "alt+Left", "F5", "Escape", "mouse8", ... (the names xdotool uses, any case)
// into the modifiers and key of the desktop key table; false for a name it does not know.
bool ParseKeyName(const std::string& name, unsigned& modifiers, int& key);
