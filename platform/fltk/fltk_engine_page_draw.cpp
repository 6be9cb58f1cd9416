// A drawing of the engine pane's page widget: the page's paint list for the region to
// draw, the page's kept pixels moved when it only scrolled, the selection and the find
// matches over the page, the form widgets, the status line, the bars and the find bar.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Device.H>
#include <FL/Fl_Scrollbar.H>

#include <cmath>
#include <vector>

#include "platform/fltk/fltk_blend_fill.h"
#include "platform/fltk/fltk_border_paint.h"
#include "platform/fltk/fltk_opacity_layers.h"

namespace {
const Fl_Color kSelectionColour = fl_rgb_color(0xB4, 0xD5, 0xFE);
} // namespace

void EnginePageWidget::draw() {
    const uchar damaged = damage();
    const int pw = PageWidth(), ph = PageHeight();
    const bool toScreen = Fl_Surface_Device::surface() == Fl_Display_Device::display_device();
    // Anything but a scroll (redraw(), an expose, a parent drawn whole) may have changed
    // what the page shows: the kept pixels go, and the whole pane is drawn.
    std::array<int, 5> shape{x(), y(), w(), h(), m_hbarShown};
    if (damaged == FL_DAMAGE_CHILD && toScreen && shape == m_drawnShape) {
        // Only a widget changed (typing, a check, a bar): the page stays as drawn.
        DrawForms(false);
        DrawStatus();
        update_child(*m_scroll);
        update_child(*m_hscroll);
        if (m_find.BarHeight() > 0)
            update_child(*m_find.BarWidget());
        return;
    }
    // FL_DAMAGE_USER1: only the status line changed, over the same pixels; FL_DAMAGE_USER2:
    // pictures came, whose places the kept pixels paint again.
    const bool scrolled =
        (damaged & ~(FL_DAMAGE_CHILD | FL_DAMAGE_SCROLL | FL_DAMAGE_USER1 | FL_DAMAGE_USER2)) ==
            0 &&
        toScreen && shape == m_drawnShape;
    if (toScreen)
        m_drawnShape = shape;
    if (!scrolled && toScreen)
        m_buffer.Invalidate();
    fl_push_clip(x(), y(), pw, ph);
    // The kept pixels serve the screen only (a drawing into an image is made whole);
    // the rows that boxes fixed to the window cover are painted again at each move.
    FltkPageBuffer::StillRows still;
    if (toScreen && FixedRows(still)) {
        m_buffer.Show(
            x(), y(), pw, ph, m_scrollX, m_scrollY,
            [this](int rx, int ry, int rw, int rh) { DrawPage(0, 0, rx, ry, rw, rh); }, still);
    } else {
        if (toScreen)
            m_buffer.Invalidate();
        DrawPage(x(), y(), 0, 0, pw, ph);
    }
    fl_pop_clip();
    DrawForms(true); // over the page's pixels, moved or drawn
    DrawStatus();
    if (scrolled) {
        const bool vertical = m_scroll->damage() != 0;
        update_child(*m_scroll);
        update_child(*m_hscroll);
        if (m_hbarShown && vertical) // the corner covers the vertical bar's end
            fl_rectf(x() + w() - kBarSize, y() + h() - kBarSize, kBarSize, kBarSize,
                     FL_BACKGROUND_COLOR);
    } else {
        draw_child(*m_scroll);
        if (m_hbarShown) {
            draw_child(*m_hscroll);
            fl_rectf(x() + w() - kBarSize, y() + h() - kBarSize, kBarSize, kBarSize,
                     FL_BACKGROUND_COLOR);
        }
    }
    if (m_find.BarHeight() > 0) // over the page's pixels, moved or drawn
        draw_child(*m_find.BarWidget());
}

void EnginePageWidget::DrawSelection(int ox, int oy, int rx, int ry, int rw, int rh) {
    const float sx = float(m_scrollX), sy = float(m_scrollY);
    m_selection.SetScroll(sx, sy);
    m_selection.ForEachRect(sy + float(ry), sy + float(ry + rh),
                            [&](float x, float y, float w, float h) {
                                const int x0 = ox + Px(x - sx), y0 = oy + Px(y - sy);
                                const int x1 = ox + Px(x + w - sx), y1 = oy + Px(y + h - sy);
                                if (x1 <= x0 || y1 <= y0)
                                    return;
                                fl_rectf(x0, y0, x1 - x0, y1 - y0, kSelectionColour);
                                DrawWords(x0, y0, x1 - x0, y1 - y0);
                            });
}

void EnginePageWidget::DrawForms(bool all) {
    for (const EngineFormWidgets::Shown& s : m_forms.InView()) {
        fl_push_clip(s.x, s.y, s.w, s.h);
        if (all)
            draw_child(*s.widget);
        else
            update_child(*s.widget);
        fl_pop_clip();
    }
}

bool EnginePageWidget::FixedRows(FltkPageBuffer::StillRows& rows) {
    const engine::BoxTree* tree = m_doc.Tree();
    const unsigned layout = m_doc.LayoutCount();
    if (tree != m_fixedTree || layout != m_fixedLayout) {
        m_fixedTree = tree;
        m_fixedLayout = layout;
        m_fixedRows.clear();
        m_fixedKnown = true;
        // The outermost boxes of each fixed subtree: their extents hold what is inside
        // them, in the window's coordinates (they are painted moved by the scroll).
        for (engine::BoxId b = 0; tree && b < tree->size() && m_fixedKnown; ++b) {
            const engine::Box& box = tree->box(b);
            if (!(box.flags & engine::Box::kFixedSubtree))
                continue;
            const engine::BoxId parent = box.parent;
            if (parent != engine::kNoBox && (tree->box(parent).flags & engine::Box::kFixedSubtree))
                continue;
            // An inline one draws in the lines of its block, which hold no place of it.
            const bool inlineLevel = box.kind == engine::BoxKind::Inline ||
                                     box.kind == engine::BoxKind::Text ||
                                     box.kind == engine::BoxKind::LineBreak;
            if (!inlineLevel && box.extent_bottom <= box.extent_top)
                continue; // draws nothing
            if (inlineLevel || !std::isfinite(box.extent_top) ||
                !std::isfinite(box.extent_bottom)) {
                m_fixedKnown = false;
                break;
            }
            // Whole pixels around it, and a pixel more for what rounds outwards.
            const float top = std::max(box.extent_top, -1e7f),
                        bottom = std::min(box.extent_bottom, 1e7f);
            m_fixedRows.emplace_back(int(std::floor(top)) - 1, int(std::ceil(bottom)) + 1);
        }
    }
    rows.clear();
    if (!m_fixedKnown)
        return false;
    // Only those in view: a box fixed far above the window (a skip link) moves nothing.
    const int ph = PageHeight();
    for (const auto& r : m_fixedRows)
        if (r.second > 0 && r.first < ph)
            rows.push_back(r);
    return true;
}

void EnginePageWidget::DrawPage(int ox, int oy, int rx, int ry, int rw, int rh) {
    if (rw <= 0 || rh <= 0)
        return;
    const float sx = float(m_scrollX), sy = float(m_scrollY);
    fl_push_clip(ox + rx, oy + ry, rw, rh);
    fl_rectf(ox + rx, oy + ry, rw, rh, ToFl(m_doc.CanvasColour()));
    engine::PaintList list =
        m_doc.Paint(sx + float(rx), sy + float(ry), float(rw), float(rh), sx, sy);
    auto X = [&](float v) { return ox + Px(v - sx); };
    auto Y = [&](float v) { return oy + Px(v - sy); };
    auto fill = [&](const engine::PaintRect& r, const engine::Color& c) {
        if (c.transparent() || r.width <= 0 || r.height <= 0)
            return;
        const int x0 = X(r.x), y0 = Y(r.y);
        FltkFillBlended(x0, y0, X(r.x + r.width) - x0, Y(r.y + r.height) - y0, c);
    };
    FltkOpacityLayers layers;
    std::vector<bool> opened; // per open group: whether it has a picture of its own
    m_text.Begin();
    for (const engine::PaintItem& it : list.items) {
        if (it.kind != engine::PaintItem::kText)
            m_text.Flush(); // the words before lie under what comes
        switch (it.kind) {
        case engine::PaintItem::kBackground:
            fill(it.rect, it.color);
            break;
        case engine::PaintItem::kDecoration:
            fill(it.rect, it.color);
            break;
        case engine::PaintItem::kBorder: {
            const engine::ComputedStyle& s = *it.style;
            const engine::PaintRect& r = it.rect;
            const int x0 = X(r.x), y0 = Y(r.y), x1 = X(r.x + r.width), y1 = Y(r.y + r.height);
            const FltkBorderSide sides[4] = {
                {Y(r.y + it.widths.top) - y0, s.border_top.style, s.border_top.color},
                {x1 - X(r.x + r.width - it.widths.right), s.border_right.style,
                 s.border_right.color},
                {y1 - Y(r.y + r.height - it.widths.bottom), s.border_bottom.style,
                 s.border_bottom.color},
                {X(r.x + it.widths.left) - x0, s.border_left.style, s.border_left.color}};
            FltkPaintBorder(x0, y0, x1 - x0, y1 - y0, sides);
            break;
        }
        case engine::PaintItem::kText:
            DrawText(list, it, float(ox) + (it.rect.x - sx), Y(it.baseline));
            break;
        case engine::PaintItem::kReplaced:
            DrawReplaced(it, X(it.rect.x), Y(it.rect.y), Px(it.rect.width), Px(it.rect.height));
            break;
        case engine::PaintItem::kBackgroundImage:
            DrawBackgroundImage(it, ox, oy);
            break;
        case engine::PaintItem::kPushClip: {
            const int x0 = X(it.rect.x), y0 = Y(it.rect.y);
            fl_push_clip(x0, y0, X(it.rect.x + it.rect.width) - x0,
                         Y(it.rect.y + it.rect.height) - y0);
            ++m_clipDepth;
            break;
        }
        case engine::PaintItem::kPopClip:
            if (m_clipDepth > 0) {
                fl_pop_clip();
                --m_clipDepth;
            }
            break;
        case engine::PaintItem::kPushOpacity:
            // The words batched so far go to the drawing they belong to.
            m_text.End();
            opened.push_back(layers.Push(it.color.a));
            m_text.Begin();
            break;
        case engine::PaintItem::kPopOpacity:
            if (!opened.empty()) {
                m_text.End();
                if (opened.back())
                    layers.Pop();
                opened.pop_back();
                m_text.Begin();
            }
            break;
        }
    }
    m_text.End();
    for (; m_clipDepth > 0; --m_clipDepth)
        fl_pop_clip();
    while (layers.Depth() > 0)
        layers.Pop();
    m_drawX = ox;
    m_drawY = oy;
    DrawSelection(ox, oy, rx, ry, rw, rh);
    m_find.DrawMatches(ox - m_scrollX, oy, PageWidth() + m_scrollX, PageHeight(), m_scrollY);
    fl_pop_clip();
}
