// Find in page and text zoom: the commands of the desktop keys. Find works on the pane
// that shows (the document pane, the list pane, or the frame-links pane of a frameset);
// the zoom scales the document pane's text and is kept across runs.
#include "app/text_zoom.h"
#include "platform/html_pane.h"
#include "view/wavelark_view.h"

void CWavelarkView::RegisterFindZoom() {
    auto paneShown = [this](CommandUI& ui) { ui.Enable(ShownPane() != nullptr); };
    OnCommand(
        ID_FIND,
        [this] {
            if (Window* pane = ShownPane())
                pane->SendMessage(DTM_FINDBAR, 0, 0);
        },
        paneShown);
    for (unsigned id : {ID_FIND_NEXT, ID_FIND_PREVIOUS})
        OnCommand(
            id,
            [this, id] {
                if (Window* pane = ShownPane())
                    pane->SendMessage(DTM_FINDSTEP, id == ID_FIND_PREVIOUS ? 1 : 0, 0);
            },
            paneShown);
    auto docPane = [this](CommandUI& ui) { ui.Enable(m_wndDocPane != nullptr); };
    OnCommand(
        ID_ZOOM_IN,
        [this] {
            SetZoom(NextZoom(m_zoom, 1));
            StoreZoom(m_zoom);
        },
        docPane);
    OnCommand(
        ID_ZOOM_OUT,
        [this] {
            SetZoom(NextZoom(m_zoom, -1));
            StoreZoom(m_zoom);
        },
        docPane);
    OnCommand(
        ID_ZOOM_RESET,
        [this] {
            SetZoom(kDefaultZoom);
            StoreZoom(m_zoom);
        },
        docPane);
}

Window* CWavelarkView::ShownPane() const {
    for (Window* pane : {ListPane(), DocPane(), FramePane()})
        if (pane && pane->IsVisible())
            return pane;
    return nullptr;
}

void CWavelarkView::SetZoom(int percent) {
    int before = m_zoom;
    m_zoom = std::clamp(percent, kZoomMin, kZoomMax);
    // At the page's own size a pane that never was zoomed is left alone.
    if (m_wndDocPane && (m_zoom != kDefaultZoom || before != kDefaultZoom))
        m_zoom = static_cast<int>(m_wndDocPane->SendMessage(DTM_SETZOOM, m_zoom, 0));
}
