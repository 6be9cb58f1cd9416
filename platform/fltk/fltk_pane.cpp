// The HTML pane on FLTK: the page laid out by litehtml, a scroll bar, link clicks and
// forms with real input widgets; messages and notifications as the protocol asks.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_Group.H>
#include <FL/Fl_Scrollbar.H>

#include <deque>

#include "platform/fltk/fltk_pane_document.h"
#include "platform/fltk/fltk_pane_forms.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/html_pane.h"
#include "platform/text.h"

namespace {
// A hotspot raised while FLTK or litehtml is inside a handler is delivered from the
// queue, so the parent may clear or refill the pane in its handler.
constexpr unsigned kDeliverHotspot = WM_USER + 0x3F0;
constexpr unsigned kRelayout = WM_USER + 0x3F1;
constexpr unsigned kRestyle = WM_USER + 0x3F2;
constexpr int kScrollBarWidth = 16;

class FltkPaneWidget;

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
    void ReportSheets();
    FltkPaneDocument m_doc;
    FltkPaneWidget* m_widget = nullptr;
    std::deque<std::pair<std::string, std::optional<std::string>>> m_hotspots;
    bool m_relayoutPending = false;
};

class FltkPaneWidget : public Fl_Group {
  public:
    FltkPaneWidget(FltkHtmlPane& pane, int x, int y, int w, int h)
        : Fl_Group(x, y, w, h), m_pane(pane), m_forms(pane.Doc(), *this) {
        box(FL_FLAT_BOX);
        color(FL_WHITE);
        m_scroll = new Fl_Scrollbar(x + w - kScrollBarWidth, y, kScrollBarWidth, h);
        m_scroll->type(FL_VERTICAL);
        m_scroll->linesize(20);
        m_scroll->callback(
            [](Fl_Widget*, void* d) {
                auto* self = static_cast<FltkPaneWidget*>(d);
                self->ScrollTo(self->m_scroll->value());
            },
            this);
        end();
        resizable(nullptr);
        clip_children(1);
        m_forms.onSubmit = [this](const FormSubmission& s) {
            m_pane.QueueHotspot(s.target, s.postData);
        };
    }

    int PageWidth() const { return std::max(50, w() - kScrollBarWidth); }
    int Scroll() const { return m_scrollY; }

    void PageChanged() {
        m_forms.Build();
        ScrollTo(std::min(m_scrollY, MaxScroll()));
        UpdateScrollBar();
        redraw();
    }

    void Cleared() {
        m_forms.Clear();
        m_scrollY = 0;
        UpdateScrollBar();
        redraw();
    }

    void ScrollTo(int y) {
        m_scrollY = std::clamp(y, 0, MaxScroll());
        m_forms.Place(x(), this->y(), m_scrollY, PageWidth(), h());
        UpdateScrollBar();
        redraw();
    }

    void resize(int nx, int ny, int nw, int nh) override {
        bool widthChanged = nw != w();
        Fl_Widget::resize(nx, ny, nw, nh);
        m_scroll->resize(nx + nw - kScrollBarWidth, ny, kScrollBarWidth, nh);
        m_pane.Doc().SetViewport(PageWidth(), nh);
        if (widthChanged && m_pane.Doc().HasDocument()) {
            m_pane.Doc().Layout(PageWidth());
            m_pane.Doc().ForgetImages();
        }
        ScrollTo(m_scrollY);
    }

    void draw() override {
        if ((damage() & ~FL_DAMAGE_CHILD) == 0) {
            // Only a form widget changed (typing): the page stays as drawn.
            for (int i = 0; i < children(); ++i)
                update_child(*child(i));
            return;
        }
        fl_push_clip(x(), y(), w(), h());
        fl_rectf(x(), y(), w(), h(), FL_WHITE);
        fl_push_clip(x(), y(), PageWidth(), h());
        m_pane.Doc().DrawPage(x(), y(), PageWidth(), h(), m_scrollY);
        fl_pop_clip();
        for (int i = 0; i < children(); ++i)
            if (child(i) != m_scroll)
                draw_child(*child(i));
        draw_child(*m_scroll);
        fl_pop_clip();
    }

    int handle(int event) override {
        litehtml::position::vector boxes;
        auto doc = m_pane.Doc().Document();
        int dx = Fl::event_x() - x(), dy = Fl::event_y() - y();
        switch (event) {
        case FL_PUSH:
            if (Fl_Group::handle(event))
                return 1; // a form widget or the scroll bar took it
            take_focus();
            if (doc && dx < PageWidth())
                doc->on_lbutton_down(dx, dy + m_scrollY, dx, dy, boxes);
            redraw();
            return 1;
        case FL_RELEASE:
            if (doc && dx < PageWidth())
                doc->on_lbutton_up(dx, dy + m_scrollY, dx, dy, boxes); // may click a link
            redraw();
            return 1;
        case FL_MOVE:
            if (doc && dx < PageWidth() && doc->on_mouse_over(dx, dy + m_scrollY, dx, dy, boxes))
                redraw();
            window()->cursor(m_pane.Doc().HandCursor() ? FL_CURSOR_HAND : FL_CURSOR_DEFAULT);
            return Fl_Group::handle(event) || 1;
        case FL_LEAVE:
            if (doc && doc->on_mouse_leave(boxes))
                redraw();
            if (window())
                window()->cursor(FL_CURSOR_DEFAULT);
            return 1;
        case FL_ENTER:
            return 1;
        case FL_MOUSEWHEEL:
            ScrollTo(m_scrollY + Fl::event_dy() * 48);
            return 1;
        case FL_FOCUS:
        case FL_UNFOCUS:
            return 1;
        case FL_KEYBOARD:
            if (Fl::focus() == this) {
                int page = std::max(20, h() - 40);
                switch (Fl::event_key()) {
                case FL_Up:
                    ScrollTo(m_scrollY - 20);
                    return 1;
                case FL_Down:
                    ScrollTo(m_scrollY + 20);
                    return 1;
                case FL_Page_Up:
                    ScrollTo(m_scrollY - page);
                    return 1;
                case FL_Page_Down:
                    ScrollTo(m_scrollY + page);
                    return 1;
                case ' ':
                    ScrollTo(m_scrollY + (Fl::event_shift() ? -page : page));
                    return 1;
                case FL_Home:
                    ScrollTo(0);
                    return 1;
                case FL_End:
                    ScrollTo(MaxScroll());
                    return 1;
                default:
                    break;
                }
            }
            break;
        default:
            break;
        }
        return Fl_Group::handle(event);
    }

    PaneFormWidgets& Forms() { return m_forms; }

  private:
    int MaxScroll() const { return std::max(0, m_pane.Doc().ContentHeight() - h()); }
    void UpdateScrollBar() {
        int total = std::max(m_pane.Doc().ContentHeight(), h());
        m_scroll->value(m_scrollY, h(), 0, total);
        m_scroll->slider_size(total > 0 ? std::min(1.0, static_cast<double>(h()) / total) : 1.0);
    }

    FltkHtmlPane& m_pane;
    Fl_Scrollbar* m_scroll;
    PaneFormWidgets m_forms;
    int m_scrollY = 0;
};

FltkHtmlPane::FltkHtmlPane() {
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
        // Every inline image is reported before end of source returns.
        std::vector<std::pair<std::string, uint32_t>> images;
        for (const PaneImage& image : m_doc.Images())
            images.emplace_back(image.src, image.cookie);
        for (auto& [src, cookie] : images) {
            NmHtmlView nm;
            nm.hdr.code = NM_INLINE_IMAGE;
            nm.target = src.c_str();
            nm.cookie = cookie;
            NotifyParent(nm.hdr);
        }
        ReportSheets();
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
        return sheetAnswered(m_doc.SheetArrived(
            info->cookie, std::string_view(info->text ? info->text : "",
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
        ReportSheets(); // sheets the new ones import
        return 0;
    });
    OnMessage(DTM_SETIMAGE, [this](WParam, LParam l) -> LResult {
        auto* info = reinterpret_cast<InlineImageInfo*>(l);
        if (!info || !info->bitmap)
            return 0;
        std::shared_ptr<Bitmap> bitmap = info->ownBitmap ? std::shared_ptr<Bitmap>(info->bitmap)
                                                         : std::make_shared<Bitmap>(*info->bitmap);
        if (info->ownBitmap)
            info->bitmap = nullptr;
        if (!bitmap->IsValid() || !m_doc.SetImage(info->cookie, bitmap))
            return 0;
        // An image whose attributes fix its size changes no layout: it is only drawn.
        bool fixed = false;
        for (const PaneImage& image : m_doc.Images())
            if (image.cookie == info->cookie)
                fixed = image.attrWidth > 0 && image.attrHeight > 0;
        if (fixed) {
            if (m_widget)
                m_widget->redraw();
        } else if (!m_relayoutPending) {
            // One layout for a run of images arriving together.
            m_relayoutPending = true;
            PostMessage(kRelayout);
        }
        return 1;
    });
    OnMessage(DTM_IMAGEFAIL, [this](WParam, LParam l) -> LResult {
        if (!m_doc.FailImage(static_cast<uint32_t>(l)))
            return 0;
        if (m_widget)
            m_widget->redraw();
        return 1;
    });
    auto anchor = [this](const std::string& name) -> LResult {
        int y = m_doc.AnchorY(name);
        if (y < 0)
            return 0;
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
    Destroy();
}

bool FltkHtmlPane::Attach() {
    auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
    if (!peer)
        return false;
    Fl_Group* g = peer->Group();
    g->begin();
    m_widget = new FltkPaneWidget(*this, g->x(), g->y(), std::max(g->w(), 1), std::max(g->h(), 1));
    g->end();
    m_doc.SetViewport(m_widget->PageWidth(), m_widget->h());
    return true;
}

void FltkHtmlPane::QueueHotspot(const std::string& target, std::optional<std::string> data) {
    m_hotspots.emplace_back(target, std::move(data));
    PostMessage(kDeliverHotspot);
}

void FltkHtmlPane::ReportSheets() {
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
    auto pane = std::make_unique<FltkHtmlPane>();
    if (!pane->Create(WindowKind::Child, &parent, rect, id, name) || !pane->Attach())
        return nullptr;
    pane->SendMessage(WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    return pane;
}

// For the display tests (fltk_testing.cpp): the insides of a pane.
Fl_Group* FltkPaneWidgetOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p ? p->Widget() : nullptr;
}
PaneFormWidgets* FltkPaneFormsOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() ? &p->Widget()->Forms() : nullptr;
}
int FltkPaneScrollOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p && p->Widget() ? p->Widget()->Scroll() : 0;
}
PaneDocument* FltkPaneDocumentOf(Window& pane) {
    auto* p = dynamic_cast<FltkHtmlPane*>(&pane);
    return p ? &p->Doc() : nullptr;
}
