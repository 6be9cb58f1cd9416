// The main frame's bars and layout, common to both window systems.
#include "platform/frame_window.h"

#include "platform/ui_resources.h"

// Holds the state of the frame's bars and leaves the native work to its FramePeer. The window has
// to exist before the bars are created, since each Create call for a bar fails without a peer.
// Menu items and tool buttons get their state from UpdateCommand, while button presses and Enter
// in the URL box run through ExecuteCommand. The Show methods only set flags; RecalcLayout hands
// them to the peer.
constexpr unsigned kGotoUrlCommand = 32790;

FrameWindow::FrameWindow() = default;
FrameWindow::~FrameWindow() {
    // The listeners are cleared before Destroy() so that the menu and the URL box, which live on
    // until the members go, cannot call bars that are already gone.
    if (m_menu)
        m_menu->SetChangeListener({});
    m_urlBox.SetTextListener({});
    m_urlBox.SetListListener({});
    Destroy();
}

FramePeer* FrameWindow::Frame() const {
    // The cast must be dynamic because FramePeer derives virtually from WindowPeer. It gives null
    // while there is no peer.
    return dynamic_cast<FramePeer*>(Peer());
}

bool FrameWindow::CreateFrame(const std::u16string& title, int width, int height) {
    return Create(WindowKind::Frame, nullptr, Rect{0, 0, width, height}, 0, title);
}

bool FrameWindow::CreateFrame(const std::u16string& title, const Rect& rect) {
    return Create(WindowKind::Frame, nullptr, rect, 0, title);
}

bool FrameWindow::CreateMenuBar(unsigned menuId) {
    if (!Frame())
        return false;
    auto menu = Menu::Load(menuId);
    if (!menu)
        return false;
    // The menu is stored before attaching because the peer is handed a reference to it; a failed
    // attach drops it again.
    m_menu = std::move(menu);
    if (!Frame()->AttachMenuBar(*m_menu)) {
        m_menu.reset();
        return false;
    }
    m_menuShown = true;
    return true;
}

bool FrameWindow::CreateToolBar(unsigned toolBarId) {
    const ToolBarResource* resource = FindToolBarResource(toolBarId);
    if (!Frame() || !resource)
        return false;
    // The states are filled before AttachToolBar because a bar may read them while it is built, as
    // FltkToolBar does through Sync. All start disabled and unchecked until RefreshToolBar runs
    // the rules.
    m_buttons.clear();
    for (unsigned id : resource->commands)
        m_buttons.push_back(ToolButtonState{id, false, false});
    if (!Frame()->AttachToolBar(toolBarId))
        return false;
    m_toolBarId = toolBarId;
    m_toolShown = true;
    RefreshToolBar();
    return true;
}

bool FrameWindow::CreateUrlBar(unsigned templateId) {
    const DialogTemplate* bar = FindDialogTemplate(templateId);
    if (!Frame() || !bar)
        return false;
    if (!Frame()->AttachUrlBox(m_urlBox))
        return false;
    m_urlShown = true;
    return true;
}

void FrameWindow::SetClient(Window* client) {
    m_client = client;
    RecalcLayout();
}

void FrameWindow::ShowMenuBar(bool shown) {
    // A bar that was never created cannot be marked as shown.
    m_menuShown = shown && m_menu;
}
void FrameWindow::ShowToolBar(bool shown) {
    m_toolShown = shown && m_toolBarId;
}

void FrameWindow::RecalcLayout() {
    if (Frame())
        Frame()->Layout(m_menuShown, m_urlShown, m_toolShown, m_client);
}

Rect FrameWindow::GetViewRect() const {
    return Frame() ? Frame()->ViewRect(m_menuShown, m_urlShown, m_toolShown) : Rect{};
}

void FrameWindow::UpdateMenuState(Menu& popup) {
    for (size_t i = 0; i < popup.Count(); ++i) {
        MenuItem& item = popup.Item(i);
        if (item.separator || item.popup)
            continue;
        CommandUI ui;
        ui.id = item.id;
        UpdateCommand(ui);
        popup.Enable(item.id, ui.enabled);
        // The check mark and text are optional: a rule that leaves them unset keeps what the item
        // had.
        if (ui.checked)
            popup.Check(item.id, *ui.checked);
        if (ui.text)
            popup.SetText(item.id, *ui.text);
    }
}

void FrameWindow::RefreshToolBar() {
    bool changed = false;
    for (ToolButtonState& button : m_buttons) {
        CommandUI ui;
        ui.id = button.id;
        UpdateCommand(ui);
        // A rule that sets no check state leaves the button's last one in place.
        bool checked = ui.checked.value_or(button.checked);
        if (ui.enabled != button.enabled || checked != button.checked) {
            button.enabled = ui.enabled;
            button.checked = checked;
            changed = true;
        }
    }
    // The peer is told once, after the whole pass, and not at all when nothing changed.
    if (changed && Frame())
        Frame()->ToolBarChanged();
}

bool FrameWindow::PressToolButton(size_t index) {
    if (index >= m_buttons.size() || !m_toolShown)
        return false;
    bool ran = ExecuteCommand(m_buttons[index].id);
    // The command may have changed what is enabled or checked, so the states are worked out again
    // at once.
    RefreshToolBar();
    return ran;
}

bool FrameWindow::UrlBoxEnter() {
    return ExecuteCommand(kGotoUrlCommand);
}
