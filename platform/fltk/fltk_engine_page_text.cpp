// The words of the engine pane's page: each text run drawn at the places layout measured,
// word by word, right-to-left runs from their right end, small capitals piece by piece;
// through the Xft batch where it can. Places stay fractional until each glyph is put,
// so a word lands where layout measured it whichever item it is drawn in.
#include "platform/fltk/fltk_engine_page_widget.h"

#include "platform/engine/text_run.h"
#include "platform/fltk/fltk_text_metrics.h"

void EnginePageWidget::DrawWords(int dx, int dy, int w, int h) {
    const float sx = float(m_scrollX), sy = float(m_scrollY);
    const float px = float(dx - m_drawX) + sx, py = float(dy - m_drawY) + sy;
    engine::PaintList list = m_doc.Paint(px, py, float(w), float(h), sx, sy);
    fl_push_clip(dx, dy, w, h);
    m_text.Begin();
    for (const engine::PaintItem& it : list.items) {
        if (it.kind == engine::PaintItem::kText) {
            DrawText(list, it, float(m_drawX) + (it.rect.x - sx), m_drawY + Px(it.baseline - sy));
        } else if (it.kind == engine::PaintItem::kDecoration && !it.color.transparent()) {
            // The words' underlines and strike-throughs, in their order.
            m_text.Flush();
            const int x0 = m_drawX + Px(it.rect.x - sx), y0 = m_drawY + Px(it.rect.y - sy);
            const int x1 = m_drawX + Px(it.rect.x + it.rect.width - sx);
            const int y1 = m_drawY + Px(it.rect.y + it.rect.height - sy);
            if (x1 > x0 && y1 > y0)
                fl_rectf(x0, y0, x1 - x0, y1 - y0, ToFl(it.color));
        }
    }
    m_text.End();
    fl_pop_clip();
}

void EnginePageWidget::DrawText(const engine::PaintList& list, const engine::PaintItem& it, float x,
                                int y) {
    std::string_view text = list.text(it);
    if (text.empty() || !it.style || !(it.style->font_size >= 0.5f) || it.color.transparent())
        return; // text of size zero takes no room, and transparent text shows nothing
    const engine::FontDesc font = engine::FontOf(*it.style);
    // The words are placed by the widths layout measured, kept in the page's measurer.
    engine::TextMeasurer& measurer = m_doc.Measurer();
    FltkTextMeasurer::Select(font);
    fl_color(ToFl(it.color));
    // Letter-spacing goes inside each word as it was measured (optional ligatures off).
    const float spacing = it.letter_spacing;
    auto put = [&](std::string_view piece, float at) {
        if (font.small_caps) {
            // Each piece in its own face, one after the other as measured.
            for (const FltkCapsPiece& caps : FltkSmallCapsPieces(font, piece)) {
                FltkTextMeasurer::Select(caps.font);
                if (!m_text.AddLaidOut(caps.text, at, y, it.rtl, it.bidi_override, spacing,
                                      it.color.a)) {
                    FltkTextMeasurer::SelectToolkitFont(caps.font);
                    fl_draw(caps.text.c_str(), Px(at), y);
                }
                at += measurer.SpacedWidth(caps.font, caps.text, spacing);
            }
            FltkTextMeasurer::Select(font);
            return;
        }
        if (!m_text.AddLaidOut(piece, at, y, it.rtl, it.bidi_override, spacing, it.color.a)) {
            FltkTextMeasurer::SelectToolkitFont(font);
            fl_draw(std::string(piece).c_str(), Px(at), y);
        }
    };
    float at = x;
    // Word by word at the places layout measured, each word shaped alone as it was
    // measured, each space as wide as layout took it.
    // Right-to-left words go from the right end, leftwards.
    const float space = measurer.Width(font, " ") + spacing + it.style->word_spacing;
    auto words = [&](bool place) {
        const float sign = place && it.rtl ? -1.f : 1.f;
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] == ' ') {
                at += sign * space;
                ++i;
                continue;
            }
            size_t end = text.find(' ', i);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view word = text.substr(i, end - i);
            const float w = measurer.SpacedWidth(font, word, spacing);
            if (place && it.rtl)
                at -= w;
            if (place)
                put(word, at);
            if (!(place && it.rtl))
                at += w;
            i = end;
        }
    };
    if (it.rtl)
        words(false); // to the right end
    words(true);
}
