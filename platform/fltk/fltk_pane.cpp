// The HTML pane on FLTK: the page laid out by litehtml, a scroll bar, link clicks and
// forms with real input widgets; messages and notifications as the protocol asks.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <deque>

#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_find_bar.h"
#include "platform/fltk/fltk_pane_document.h"
#include "platform/fltk/fltk_pane_forms.h"
#include "platform/fltk/fltk_pane_widget.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/html_pane.h"
#include "platform/page_engine.h"
#include "platform/text.h"

namespace {
// A hotspot raised while FLTK or litehtml is inside a handler is delivered from the
// queue, so the parent may clear or refill the pane in its handler.
constexpr unsigned kDeliverHotspot = WM_USER + 0x3F0;
constexpr unsigned kRelayout = WM_USER + 0x3F1;
constexpr unsigned kRestyle = WM_USER + 0x3F2;
// The whole of a long page, laid out once its first screen is painted.
constexpr unsigned kFinishLayout = WM_USER + 0x3F3;
// Pictures of a page arrive one after another, a few milliseconds apart: the pane is
// drawn for a run of them at most once in this many seconds (a drawing of the whole pane
// for each would cost more than the pictures), and always after the last.
constexpr double kImageRedrawSeconds = 0.02;

class FltkHtmlPane : public Window {
  public:
    FltkHtmlPane();
    ~FltkHtmlPane() override;
    bool Attach();
    void QueueHotspot(const std::string& target, std::optional<std::string> data);
    FltkPaneDocument& Doc() { return m_doc; }
    FltkPaneWidget* Widget() { return m_widget; }

  private:
    void Relayout();
    void ReportRequests();
    void ImageChanged(uint32_t cookie);
    static void RedrawForImages(void* pane);
    bool m_imageRedrawPending = false;
    FltkPaneDocument m_doc;
    FltkPaneWidget* m_widget = nullptr;
    std::deque<std::pair<std::string, std::optional<std::string>>> m_hotspots;
    bool m_relayoutPending = false;
    std::string m_pendingAnchor; // asked for while only the page's beginning was laid out
};

FltkHtmlPane::FltkHtmlPane() {
    m_doc.SetFirstScreenEarly(true);
    m_doc.onAnchorClick = [this](const std::string& href) { QueueHotspot(href, std::nullopt); };
    OnMessage(WM_SIZE, [this](WParam, LParam l) {
        if (m_widget) {
            Rect r = GetWindowRect();
            auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
            Fl_Group* g = peer ? peer->Group() : nullptr;
            if (g)
                m_widget->resize(g->x(), g->y(), std::max(r.Width(), 1), std::max(r.Height(), 1));
        }
        return 0;
    });
    OnMessage(WM_SETTEXT, [this](WParam, LParam) {
        m_relayoutPending = false;
        m_doc.Clear();
        m_doc.ForgetImages();
        if (m_widget)
            m_widget->Cleared();
        return 1;
    });
    OnMessage(DTM_ADDTEXT, [this](WParam, LParam l) {
        if (const char* text = reinterpret_cast<const char*>(l))
            m_doc.AddText(text);
        return 0;
    });
    OnMessage(DTM_ADDTEXTW, [this](WParam, LParam l) {
        if (const char16_t* text = reinterpret_cast<const char16_t*>(l))
            m_doc.AddTextWide(text);
        return 0;
    });
    OnMessage(DTM_ENDOFSOURCE, [this](WParam, LParam) {
        int width = m_widget ? m_widget->PageWidth() : 600;
        m_doc.End(width);
        if (m_widget)
            m_widget->PageChanged();
        // Every inline image is reported before end of source returns (those of a long
        // page's beginning; the rest when the whole page is laid out).
        ReportRequests();
        m_pendingAnchor.clear();
        if (m_doc.WholePending())
            PostMessage(kFinishLayout);
        return 0;
    });
    OnMessage(kFinishLayout, [this](WParam, LParam) {
        if (!m_doc.WholePending() || !m_widget)
            return 0;
        Fl::flush(); // the first screen is on the screen while the rest is laid out
        m_doc.FinishLayout(m_widget->PageWidth());
        m_doc.ForgetImages();
        m_widget->PageChanged();
        ReportRequests();
        if (!m_pendingAnchor.empty()) {
            int y = m_doc.AnchorY(m_pendingAnchor);
            if (y >= 0)
                m_widget->ScrollTo(y);
            m_pendingAnchor.clear();
        }
        return 0;
    });
    OnMessage(DTM_SETBASEURL, [this](WParam, LParam l) {
        const char16_t* url = reinterpret_cast<const char16_t*>(l);
        m_doc.SetBaseUrl(url ? WideToAnsi(url) : std::string());
        return 0;
    });
    auto sheetAnswered = [this](bool known) -> LResult {
        if (known && m_doc.NeedsRestyle())
            PostMessage(kRestyle); // one restyle once the last sheet is in
        return known ? 1 : 0;
    };
    OnMessage(DTM_SETSTYLESHEET, [this, sheetAnswered](WParam, LParam l) {
        auto* info = reinterpret_cast<const StyleSheetInfo*>(l);
        if (!info)
            return LResult{0};
        return sheetAnswered(
            m_doc.SheetArrived(info->cookie, std::string_view(info->text ? info->text : "",
                                                              info->text ? info->length : 0)));
    });
    OnMessage(DTM_STYLESHEETFAIL, [this, sheetAnswered](WParam, LParam l) {
        return sheetAnswered(m_doc.SheetFailed(static_cast<uint32_t>(l)));
    });
    OnMessage(kRestyle, [this](WParam, LParam) {
        if (!m_doc.NeedsRestyle() || !m_widget)
            return 0;
        m_doc.Restyle(m_widget->PageWidth());
        m_doc.ForgetImages();
        m_widget->PageChanged();
        ReportRequests(); // sheets the new ones import, backgrounds they name
        return 0;
    });
    OnMessage(DTM_SETIMAGE, [this](WParam, LParam l) -> LResult {
        auto* info = reinterpret_cast<InlineImageInfo*>(l);
        if (!info || (!info->bitmap && !info->shared))
            return 0;
        // A shared picture is only read, as every picture the pane shows.
        std::shared_ptr<Bitmap> bitmap =
            info->shared      ? std::const_pointer_cast<Bitmap>(info->shared)
            : info->ownBitmap ? std::shared_ptr<Bitmap>(info->bitmap)
                              : std::make_shared<Bitmap>(*info->bitmap);
        if (info->ownBitmap && !info->shared)
            info->bitmap = nullptr;
        if (!bitmap->IsValid() || !m_doc.SetImage(info->cookie, bitmap))
            return 0;
        ImageChanged(info->cookie);
        return 1;
    });
    OnMessage(DTM_IMAGEFAIL, [this](WParam, LParam l) -> LResult {
        if (!m_doc.FailImage(static_cast<uint32_t>(l)))
            return 0;
        ImageChanged(static_cast<uint32_t>(l)); // its alt text takes the place
        return 1;
    });
    auto anchor = [this](const std::string& name) -> LResult {
        int y = m_doc.AnchorY(name);
        if (y < 0 && m_doc.WholePending())
            m_pendingAnchor = name; // perhaps further down: looked for again then
        if (y < 0)
            return 0;
        m_pendingAnchor.clear();
        if (m_widget)
            m_widget->ScrollTo(y);
        return 1;
    };
    OnMessage(DTM_ANCHOR, [anchor](WParam, LParam l) {
        const char* name = reinterpret_cast<const char*>(l);
        return anchor(name ? name : "");
    });
    OnMessage(DTM_ANCHORW, [anchor](WParam, LParam l) {
        const char16_t* name = reinterpret_cast<const char16_t*>(l);
        return anchor(name ? WideToAnsi(name) : "");
    });
    OnMessage(DTM_ENABLESHRINK, [](WParam, LParam) { return 0; }); // images keep their size
    OnMessage(DTM_FINDBAR, [this](WParam, LParam) {
        if (m_widget)
            m_widget->Find().Open();
        return 1;
    });
    OnMessage(DTM_FINDSTEP, [this](WParam w, LParam l) -> LResult {
        return m_widget ? m_widget->Find().Step(w != 0, reinterpret_cast<const char*>(l)) : 0;
    });
    OnMessage(DTM_SETZOOM, [this](WParam w, LParam) -> LResult {
        if (m_widget)
            m_widget->Zoom(static_cast<int>(w));
        else
            m_doc.SetZoom(static_cast<int>(w));
        return m_doc.Zoom();
    });
    OnMessage(kRelayout, [this](WParam, LParam) {
        m_relayoutPending = false;
        Relayout();
        return 0;
    });
    OnMessage(kDeliverHotspot, [this](WParam, LParam) {
        if (m_hotspots.empty())
            return 0;
        auto [target, data] = std::move(m_hotspots.front());
        m_hotspots.pop_front();
        NmHtmlView nm;
        nm.hdr.code = NM_HOTSPOT;
        nm.target = target.c_str();
        nm.data = data ? data->c_str() : nullptr;
        NotifyParent(nm.hdr);
        return 0;
    });
}

FltkHtmlPane::~FltkHtmlPane() {
    Fl::remove_timeout(RedrawForImages, this);
    Destroy();
}

void FltkHtmlPane::RedrawForImages(void* pane) {
    auto* self = static_cast<FltkHtmlPane*>(pane);
    self->m_imageRedrawPending = false;
    if (self->m_widget)
        self->m_widget->redraw();
}

// Needs the peer, so it comes after Create; false if that peer is not an FLTK one.
bool FltkHtmlPane::Attach() {
    auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
    if (!peer)
        return false;
    Fl_Group* g = peer->Group();
    g->begin();
    m_widget = new FltkPaneWidget(m_doc, g->x(), g->y(), std::max(g->w(), 1), std::max(g->h(), 1));
    g->end();
    m_widget->onSubmit = [this](const FormSubmission& s) { QueueHotspot(s.target, s.postData); };
    m_doc.SetViewport(m_widget->PageWidth(), m_widget->h());
    return true;
}

void FltkHtmlPane::QueueHotspot(const std::string& target, std::optional<std::string> data) {
    m_hotspots.emplace_back(target, std::move(data));
    PostMessage(kDeliverHotspot);
}

void FltkHtmlPane::ImageChanged(uint32_t cookie) {
    // An image whose attributes fix its size changes no layout: it is only drawn.
    if (!m_doc.ImageChangesLayout(cookie)) {
        if (m_widget && !m_imageRedrawPending) {
            m_imageRedrawPending = true;
            Fl::add_timeout(kImageRedrawSeconds, RedrawForImages, this);
        }
    } else if (!m_relayoutPending) {
        // One layout for a run of images arriving together.
        m_relayoutPending = true;
        PostMessage(kRelayout);
    }
}

void FltkHtmlPane::ReportRequests() {
    // The parent may answer from within NotifyParent. nm.target points into the entry, so it must
    // be copied to outlast the notification.
    for (const PaneImage& image : m_doc.TakeImageRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_INLINE_IMAGE;
        nm.target = image.src.c_str();
        nm.cookie = image.cookie;
        NotifyParent(nm.hdr);
    }
    for (const PaneSheet& sheet : m_doc.TakeSheetRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_STYLESHEET;
        nm.target = sheet.url.c_str();
        nm.cookie = sheet.cookie;
        NotifyParent(nm.hdr);
    }
}

void FltkHtmlPane::Relayout() {
    if (!m_widget)
        return;
    m_doc.Layout(m_widget->PageWidth());
    m_doc.ForgetImages();
    m_widget->PageChanged();
}
} // namespace

std::unique_ptr<Window> FltkWindowSystem::CreateHtmlPane(Window& parent, unsigned id,
                                                         const std::u16string& name,
                                                         const Rect& rect) {
    if (CurrentPageEngine() == PageEngineKind::Own)
        return CreateFltkEnginePane(parent, id, name, rect);
    auto pane = std::make_unique<FltkHtmlPane>();
    if (!pane->Create(WindowKind::Child, &parent, rect, id, name) || !pane->Attach())
        return nullptr;
    pane->SendMessage(WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    return pane;
}

// For the display tests (fltk_testing.cpp): the insides of a pane.
Fl_Group* FltkPaneWidgetOf(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneWidget(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p ? p->Widget() : nullptr;
}
PaneFormWidgets* FltkPaneFormsOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() ? &p->Widget()->Forms() : nullptr;
}
int FltkPaneScrollOf(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneScroll(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Scroll() : 0;
}
int FltkPaneScrollXOf(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneScrollX(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->ScrollX() : 0;
}
bool FltkPaneHorizontalBarOf(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneHorizontalBar(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() && p->Widget()->HorizontalBarShown();
}
PaneDocument* FltkPaneDocumentOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p ? &p->Doc() : nullptr;
}
std::string FltkPaneFindResult(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneFindResult(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    FltkFindBar* bar = p && p->Widget() ? p->Widget()->Find().Bar() : nullptr;
    return bar && p->Widget()->Find().BarHeight() > 0 ? FltkFindBarResult(*bar) : std::string();
}
int FltkPaneZoom(Window& pane) {
    if (IsFltkEnginePane(pane))
        return FltkEnginePaneZoom(pane);
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p ? p->Doc().Zoom() : 0;
}
