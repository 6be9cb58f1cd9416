// The engine pane's page widget made: its scroll bars, its forms and find bar; and what
// it does when the page changes, is cleared, or the pane changes size.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Scrollbar.H>

#include "platform/fltk/fltk_page_scroll.h"

EnginePageWidget::EnginePageWidget(EnginePaneDocument& doc, int x, int y, int w, int h)
    : Fl_Group(x, y, w, h), m_doc(doc), m_forms(doc, *this),
      m_find(
          doc, *this, [this] { return std::make_pair(m_scrollX, m_scrollY); },
          [this](int sx, int sy) {
              ScrollTo(sx, sy);
              UpdateBar(); // the bar came or went: the page area changed
              redraw();
          },
          [this](int sx, int sy, int sw, int sh) { DrawWords(sx, sy, sw, sh); }) {
    m_scroll = new Fl_Scrollbar(x + w - kBarSize, y, kBarSize, h);
    m_scroll->type(FL_VERTICAL);
    m_scroll->callback(
        [](Fl_Widget* bar, void* self) {
            auto* page = static_cast<EnginePageWidget*>(self);
            page->ScrollTo(page->m_scrollX, static_cast<Fl_Scrollbar*>(bar)->value());
        },
        this);
    m_hscroll = new Fl_Scrollbar(x, y + h - kBarSize, std::max(1, w - kBarSize), kBarSize);
    m_hscroll->type(FL_HORIZONTAL);
    m_hscroll->callback(
        [](Fl_Widget* bar, void* self) {
            auto* page = static_cast<EnginePageWidget*>(self);
            page->ScrollTo(static_cast<Fl_Scrollbar*>(bar)->value(), page->m_scrollY);
        },
        this);
    m_hscroll->hide();
    // The bars never hold the keyboard: the page keeps it for its keys.
    m_scroll->clear_visible_focus();
    m_hscroll->clear_visible_focus();
    m_scroll->linesize(kLineStep);
    m_hscroll->linesize(kLineStep);
    end();
    resizable(nullptr);
    box(FL_NO_BOX);
    m_forms.onSubmit = [this](const FormSubmission& s) {
        if (onSubmit)
            onSubmit(s);
    };
}

EnginePageWidget::~EnginePageWidget() {
    Fl::remove_timeout(&EnginePageWidget::AutoScroll, this);
    m_text.End();
}

void EnginePageWidget::PictureArrived(uint32_t cookie) {
    std::erase_if(m_images, [cookie](const auto& e) { return std::get<0>(e.first) == cookie; });
    const PaneImage* image = nullptr;
    for (const PaneImage& i : m_doc.Images())
        if (i.cookie == cookie)
            image = &i;
    // A background may lie under anything: the page is drawn again. (A page drawn
    // without its kept pixels is drawn whole at any damage.)
    if (!image || image->background || !m_doc.Tree()) {
        redraw();
        return;
    }
    // Only where the picture shows is painted again; a picture out of view is drawn
    // when it is scrolled to.
    const float sx = float(m_scrollX), sy = float(m_scrollY);
    engine::PaintList list = m_doc.Paint(sx, sy, float(PageWidth()), float(PageHeight()), sx, sy);
    bool shown = false;
    for (const engine::PaintItem& it : list.items) {
        if (it.kind != engine::PaintItem::kReplaced ||
            m_doc.ImageOfElement(m_doc.Tree()->box(it.box).node) != image)
            continue;
        const int x0 = int(std::floor(it.rect.x)) - 1, y0 = int(std::floor(it.rect.y)) - 1;
        const int x1 = int(std::ceil(it.rect.x + it.rect.width)) + 1;
        const int y1 = int(std::ceil(it.rect.y + it.rect.height)) + 1;
        m_buffer.Repaint(x0, y0, x1 - x0, y1 - y0);
        shown = true;
    }
    if (shown)
        damage(FL_DAMAGE_USER2);
}

void EnginePageWidget::PageChanged() {
    m_find.PageChanged();
    m_images.clear();
    UpdateBar();
    m_scrollX = std::clamp(m_scrollX, 0, MaxScrollX());
    m_scrollY = std::clamp(m_scrollY, 0, MaxScroll());
    UpdateBar();
    PlaceForms();
    redraw();
}

void EnginePageWidget::BuildForms() {
    m_forms.Build();
    PlaceForms();
}

void EnginePageWidget::Cleared() {
    m_forms.Clear();
    m_pressedLabel = engine::kNoNode;
    m_find.Cleared();
    m_status.Set({});
    m_scrollX = m_scrollY = 0;
    m_images.clear();
    UpdateBar();
    redraw();
}

void EnginePageWidget::resize(int nx, int ny, int nw, int nh) {
    const bool resized = nw != w() || nh != h();
    Fl_Widget::resize(nx, ny, nw, nh);
    if (resized && onSizeChanged)
        onSizeChanged();
    PageChanged();
    m_find.Place(nx, ny, PageWidth(), PageHeight());
}

void EnginePageWidget::PlaceForms() {
    m_forms.Place(x(), y(), PageWidth(), PageHeight(), m_scrollX, m_scrollY);
}
