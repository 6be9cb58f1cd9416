// The view: its panes, their placement and selection, and the frame diagram.
#include "view/wavelark_view.h"

#include "app/settings.h"
#include "app/text_zoom.h"
#include "platform/html_pane.h"
#include "platform/painter.h"
#include "platform/text.h"

// The constructor only registers handlers; the panes are made in WM_CREATE, because they need this
// view's window as their parent.
CWavelarkView::CWavelarkView() {
    OnMessage(WM_CREATE, [this](WParam, LParam) -> LResult {
        Rect client = GetClientRect();
        m_wndDocPane = CreateHtmlPane(*this, IDC_HTML_DOC, u"HTML1", client);
        if (m_wndDocPane)
            m_wndDocPane->SendMessage(DTM_ENABLESHRINK, 0, 0);
        // Runs after the document pane is created because SetZoom sends DTM_SETZOOM to it and
        // keeps the pane's answer as m_zoom.
        SetZoom(StoredZoom());
        m_wndListPane = CreateHtmlPane(*this, IDC_HTML_LIST, u"HTML2", client);
        if (m_wndListPane)
            m_wndListPane->SendMessage(DTM_ENABLESHRINK, 0, 0);
        m_wndFramePane = CreateHtmlPane(*this, IDC_HTML_FRAMES, u"HTML3", client);
        if (m_wndFramePane)
            m_wndFramePane->SendMessage(DTM_ENABLESHRINK, 0, 0);
        if (m_wndFramePane)
            m_wndFramePane->Show(false);
        if (m_wndDocPane)
            m_wndDocPane->Show(true);
        if (m_wndListPane)
            m_wndListPane->Show(false);
        m_strAnchor.clear();
        return 0;
    });
    OnMessage(WM_SIZE, [this](WParam, LParam l) {
        int cx = static_cast<int16_t>(LowWord(static_cast<uintptr_t>(l)));
        int cy = static_cast<int16_t>(HighWord(static_cast<uintptr_t>(l)));
        // The frame-links pane takes the lower half and leaves the upper half to the diagram. With
        // cy = 400 it starts at 201, just below the divider that DrawView paints at 199 and 200.
        if (m_wndFramePane)
            m_wndFramePane->Move(Rect{0, cy / 2 + 1, cx + 1, cy / 2 + 1 + cy / 2 + 1});
        if (m_wndDocPane)
            m_wndDocPane->Move(Rect{0, 0, cx + 1, cy + 1});
        if (m_wndListPane)
            m_wndListPane->Move(Rect{0, 0, cx + 1, cy + 1});
        return 0;
    });
    Window::OnPaint([this](Painter& painter) { DrawView(painter); });
    // Captured by value in the handlers below, since this local is gone once the constructor
    // returns. The shown flags are read each time a handler runs.
    auto notBusy = [this](CommandUI& ui, int32_t checked) {
        ui.SetCheck(checked != 0);
        ui.Enable(!Busy());
    };
    OnCommand(
        ID_VIEW_FAVORITES, [this] { ShowListPane(false); },
        [this, notBusy](CommandUI& ui) { notBusy(ui, m_bFavoritesShown); });
    OnCommand(
        ID_VIEW_DOCUMENT, [this] { ShowDocumentPane(); },
        [this, notBusy](CommandUI& ui) { notBusy(ui, m_bDocumentShown); });
    OnCommand(
        ID_VIEW_HISTORY, [this] { ShowListPane(true); },
        [this, notBusy](CommandUI& ui) { notBusy(ui, m_bHistoryShown); });
    // Takes effect on the next image the pane reports (OnPaneNotify); requests already queued stay
    // there.
    OnCommand(
        ID_VIEW_LOADIMAGES, [] { g_settings.LoadImages = g_settings.LoadImages ? 0 : 1; },
        [](CommandUI& ui) { ui.SetCheck(g_settings.LoadImages != 0); });
    // Stays enabled during a load: OnTimer skips its ticks while busy. The check can also appear
    // without this command, as a META refresh switches the timer on.
    OnCommand(
        ID_VIEW_AUTOLOAD, [this] { ToggleAutoLoad(); },
        [this](CommandUI& ui) { ui.SetCheck(m_bAutoLoadOn); });
    RegisterMessages();
    RegisterFindZoom();
    RegisterContextMenu();
    RegisterCopy();
}

// The panes are destroyed while the view's window still exists, so their owning pointers are
// already empty when Destroy runs.
CWavelarkView::~CWavelarkView() {
    m_imageQueue.clear();
    m_wndFramePane.reset();
    m_wndListPane.reset();
    m_wndDocPane.reset();
    Destroy();
}

bool CWavelarkView::CreateView(Window* frame, const Rect& rect) {
    return Create(WindowKind::Child, frame, rect, 0xE900, u"");
}

// The frameset state is asked of the document on each call, so DeliverPage stores the frames
// before calling this. With no document linked, the page counts as an ordinary one.
void CWavelarkView::ShowDocumentPane() {
    m_bDocumentShown = 1;
    m_bHistoryShown = 0;
    m_bFavoritesShown = 0;
    bool frameset = m_doc.currentIsFrameset && m_doc.currentIsFrameset();
    if (m_wndDocPane)
        m_wndDocPane->Show(!frameset);
    if (m_wndListPane)
        m_wndListPane->Show(false);
    if (m_wndFramePane)
        m_wndFramePane->Show(frameset);
}

void CWavelarkView::ShowListPane(bool history) {
    m_bDocumentShown = 0;
    m_bHistoryShown = history ? 1 : 0;
    m_bFavoritesShown = history ? 0 : 1;
    if (m_wndDocPane)
        m_wndDocPane->Show(false);
    if (m_wndListPane)
        m_wndListPane->Show(true);
    if (m_wndFramePane)
        m_wndFramePane->Show(false);
    // The list pane is rewritten only when its kind changes.
    if (history && !m_bListIsHistory) {
        // This flag also decides which list-change messages rewrite the pane. It starts true, so
        // the first switch to the history writes nothing here; WM_HISTORY_CHANGED fills the pane
        // even while it is hidden.
        m_bListIsHistory = true;
        if (m_doc.writeHistoryPage)
            m_doc.writeHistoryPage();
    } else if (!history && m_bListIsHistory) {
        // Favorites changes that came while the pane held the history were ignored, so the page is
        // written afresh from the current list.
        m_bListIsHistory = false;
        if (m_doc.writeFavoritesPage)
            m_doc.writeFavoritesPage();
    }
}

void CWavelarkView::WritePage(Window* pane, const std::u16string& text) {
    if (!pane)
        return;
    // Only the document pane counts, since sheet requests from the other panes are not queued.
    if (pane == m_wndDocPane.get())
        ++m_nPageGeneration; // the sheets of the page before are of no use now
    pane->SendMessage(WM_SETTEXT, 0, 0);
    pane->SendMessage(DTM_ADDTEXTW, 0, reinterpret_cast<LParam>(text.c_str()));
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
}

void CWavelarkView::DrawView(Painter& painter) {
    Rect client = painter.ClientRect();
    // The background: red 128, green 128, blue 255.
    painter.FillRect(client, Color{128, 128, 255});
    int left = client.left, right = client.right, top = client.top, bottom = client.bottom;
    const Color white{255, 255, 255}, black{0, 0, 0}, red{255, 0, 0}, grey{64, 64, 64};
    painter.Line(left, bottom / 2 - 1, right, bottom / 2 - 1, white, 1);
    painter.Line(left, bottom / 2, right, bottom / 2, black, 1);
    if (m_nFrames == 0)
        return;
    // Centres a 170 by 128 diagram in the upper half: an 800 by 600 client gives xOff 315 and yOff
    // 86. In a smaller client the offsets turn negative.
    int xOff = ((right - left) - 170) / 2;
    int yOff = ((bottom - top) / 2 - 128) / 2;
    Font font;
    font.height = 13;
    font.weight = 700;
    font.face = u"Tahoma";
    // The limit of 20 is the size of m_frameRects.
    for (int k = 0; k < m_nFrames && k < 20; ++k) {
        const FrameRect& f = m_frameRects[k];
        // Frames are drawn at a sixth of their size, rounded down: a width of 512 becomes 85.
        int X = xOff + f.x / 6, Y = yOff + f.y / 6, W = f.width / 6, H = f.height / 6;
        // The grey box goes first, two pixels right and down, so that the red one covers it and
        // leaves a shadow edge.
        painter.Rectangle(Rect{X + 2, Y + 2, X + W - 4, Y + H - 4}, grey, 3, white);
        painter.Rectangle(Rect{X, Y, X + W - 6, Y + H - 6}, red, 2, white);
        // Smaller frames get no number: 111 units are just 18 pixels here, little more than the
        // font's height of 13.
        if (f.width >= 111 && f.height >= 111)
            painter.Text(X + 2, Y - 1, FormatWide(u"%d", k + 1), font, black,
                         Rect{X + 2, Y - 1, 500, 500});
    }
}
