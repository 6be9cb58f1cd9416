// The main frame: bars, their visibility settings and the URL box.
#include "ui/main_frame.h"

#include "app/app_values.h"
#include "app/settings.h"
#include "platform/sip.h"
#include "res/strings.h"
#include "ui/splash_screen.h"
#include "ui/window_place.h"

namespace {
CMainFrame* g_mainFrame = nullptr;

// The window title: the first part of document template string 128.
std::u16string FrameTitle() {
    std::u16string text = LoadStringResource(IDS_DOC_TEMPLATE);
    size_t end = text.find(u'\n');
    text = text.substr(0, end);
    return text.empty() ? u"Wavelark" : text;
}
} // namespace

CMainFrame* GetMainFrame() {
    return g_mainFrame;
}

CMainFrame::CMainFrame() {
    g_mainFrame = this;
    OnMessage(WM_CREATE, [this](WParam, LParam) -> LResult {
        // 2. The command bar with menu 128.
        if (!CreateMenuBar(IDR_MAINFRAME))
            return -1;
        // 3. The tool bar at the right edge.
        if (!CreateToolBar(IDR_MAINFRAME))
            return -1;
        // 4. The URL bar from template 128.
        if (!CreateUrlBar(IDR_MAINFRAME))
            return -1;
        // 5. Bars the settings hide.
        if (g_settings.MenuBar == 0)
            ShowMenuBar(false);
        if (g_settings.ToolBar == 0)
            ShowToolBar(false);
        // 6. Layout.
        RecalcLayout();
        // 7. The splash screen, when enabled.
        ShowSplash(this);
        return 0;
    });
    OnCommand(
        ID_VIEW_MENUBAR, [this] { OnViewMenuBar(); },
        [](CommandUI& ui) {
            ui.SetCheck(g_settings.MenuBar != 0);
            // The menu bar may go only while the tool bar (with its button) is there.
            ui.Enable(g_settings.ToolBar == 1);
        });
    OnCommand(
        ID_VIEW_TOOLBAR, [this] { OnViewToolBar(); },
        [](CommandUI& ui) { ui.SetCheck(g_settings.ToolBar != 0); });
    OnCommand(ID_APP_EXIT, [this] { PostMessage(WM_CLOSE); });
    // The URL box's notifications: the soft input panel follows its focus.
    OnControl(IDC_URL_BOX, CBN_SETFOCUS, [] {
        if (g_bStartupComplete)
            SipShowIM(true);
    });
    OnControl(IDC_URL_BOX, CBN_KILLFOCUS, [] { SipShowIM(false); });
    OnControl(IDC_URL_BOX, CBN_SELCHANGE, [] {});
    OnControl(IDC_URL_BOX, CBN_DROPDOWN, [] {});
}

CMainFrame::~CMainFrame() {
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

bool CMainFrame::CreateMainFrame() {
    // On a display: the size and place kept from the last run (ui/window_place.h).
    if (auto place = InitialWindowPlace())
        return CreateFrame(FrameTitle(), *place);
    return CreateFrame(FrameTitle(), 640, 480);
}

void CMainFrame::SetCommandRoute(CommandTarget* view, CommandTarget* document,
                                 CommandTarget* application) {
    std::vector<CommandTarget*> chain;
    for (CommandTarget* t : {view, document, static_cast<CommandTarget*>(this), application})
        if (t)
            chain.push_back(t);
    SetCommandChain(chain);
}

void CMainFrame::AddUrlToList(const std::u16string& url) {
    if (GetUrlBox().FindStringPrefix(url) < 0)
        GetUrlBox().AddString(url);
}

void CMainFrame::OnViewMenuBar() {
    if (g_settings.MenuBar == 1) {
        ShowMenuBar(false);
        RecalcLayout();
        g_settings.MenuBar = 0;
    } else {
        ShowMenuBar(true);
        RecalcLayout();
        g_settings.MenuBar = 1;
    }
}

void CMainFrame::OnViewToolBar() {
    if (g_settings.ToolBar == 1) {
        ShowToolBar(false);
        RecalcLayout();
        g_settings.ToolBar = 0;
    } else {
        ShowToolBar(true);
        RecalcLayout();
        g_settings.ToolBar = 1;
    }
}
