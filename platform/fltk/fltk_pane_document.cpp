// litehtml drawing through FLTK: fonts, text, boxes, borders, images and placeholders.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_RGB_Image.H>

#include <cstring>
#include <vector>

#include "platform/fltk/fltk_pane_document.h"
#include "platform/fltk/fltk_system.h"
#include "platform/html/tree_walk.h"
#include "platform/html/visible_draw.h"

namespace {
Fl_Color ToFl(const litehtml::web_color& c) {
    return fl_rgb_color(c.red, c.green, c.blue);
}

bool Contains(const char* haystack, const char* needle) {
    return haystack && std::strstr(haystack, needle) != nullptr;
}
} // namespace

FltkPaneDocument::FltkPaneDocument() = default;
// The page goes while this class's delete_font still applies: its fonts are ours, and the
// base class's destructor would free them as the base's fixed fonts.
FltkPaneDocument::~FltkPaneDocument() {
    Clear();
}

litehtml::uint_ptr FltkPaneDocument::create_font(const litehtml::tchar_t* faceName, int size,
                                                 int weight, litehtml::font_style italic,
                                                 unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
    auto* font = new FlFont;
    std::string face = faceName ? faceName : "";
    for (char& c : face)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int base = FL_HELVETICA;
    if (Contains(face.c_str(), "mono") || Contains(face.c_str(), "courier"))
        base = FL_COURIER;
    else if ((Contains(face.c_str(), "serif") && !Contains(face.c_str(), "sans")) ||
             Contains(face.c_str(), "times"))
        base = FL_TIMES;
    font->face = base + (weight >= 600 ? FL_BOLD : 0) +
                 (italic == litehtml::fontStyleItalic ? FL_ITALIC : 0);
    font->size = std::clamp(ZoomedSize(size), 4, 200);
    font->decoration = decoration;
    fl_font(font->face, font->size);
    font->descent = fl_descent();
    font->ascent = fl_height() - fl_descent();
    if (fm) {
        fm->ascent = font->ascent;
        fm->descent = font->descent;
        fm->height = fl_height();
        fm->x_height = font->ascent / 2;
        fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void FltkPaneDocument::delete_font(litehtml::uint_ptr hFont) {
    delete reinterpret_cast<FlFont*>(hFont);
}

int FltkPaneDocument::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    auto* font = reinterpret_cast<FlFont*>(hFont);
    if (!font || !text)
        return 0;
    fl_font(font->face, font->size);
    return static_cast<int>(fl_width(text) + 0.5);
}

void FltkPaneDocument::draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text,
                                 litehtml::uint_ptr hFont, litehtml::web_color color,
                                 const litehtml::position& pos) {
    auto* font = reinterpret_cast<FlFont*>(hFont);
    if (!font || !text)
        return;
    fl_font(font->face, font->size);
    fl_color(ToFl(color));
    int baseline = pos.bottom() - font->descent;
    // Lines go over the word: a decorated one is drawn at once, in its place in order.
    if (!font->decoration && m_text.Add(text, pos.x, baseline))
        return;
    m_text.Flush();
    fl_draw(text, pos.x, baseline);
    if (font->decoration & litehtml::font_decoration_underline)
        fl_line(pos.x, baseline + 1, pos.right(), baseline + 1);
    if (font->decoration & litehtml::font_decoration_overline)
        fl_line(pos.x, baseline - font->ascent, pos.right(), baseline - font->ascent);
    if (font->decoration & litehtml::font_decoration_linethrough)
        fl_line(pos.x, baseline - font->ascent / 3, pos.right(), baseline - font->ascent / 3);
}

void FltkPaneDocument::draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker& marker) {
    m_text.Flush(); // the words before go under what comes
    fl_color(ToFl(marker.color));
    const litehtml::position& p = marker.pos;
    // Bullets keep a bullet's size (a third of the item's font, 4 to 8 px) in the middle
    // of the box litehtml gives, which grows with line heights and rem sizes.
    auto* itemFont = reinterpret_cast<FlFont*>(marker.font);
    int size = std::clamp(itemFont ? itemFont->size / 3 : std::min(p.width, p.height), 4, 8);
    size = std::min({size, std::max(p.width, 1), std::max(p.height, 1)});
    int bx = p.x + (p.width - size) / 2, by = p.y + (p.height - size) / 2;
    switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
        fl_arc(bx, by, size, size, 0, 360);
        break;
    case litehtml::list_style_type_square:
        fl_rectf(bx, by, size, size);
        break;
    case litehtml::list_style_type_none:
        break;
    case litehtml::list_style_type_disc:
        fl_pie(bx, by, size, size, 0, 360);
        break;
    default: {
        // A number, letter or roman numeral, in the item's font, ending before the text.
        int number = m_listItemNumber >= 0 ? m_listItemNumber : std::max(marker.index, 1);
        std::string text = ListMarkerText(marker.marker_type, number);
        auto* font = reinterpret_cast<FlFont*>(marker.font);
        if (font)
            fl_font(font->face, font->size);
        else
            fl_font(FL_HELVETICA, 14);
        // The marker box spans the item's first line: the text centred in it.
        int baseline =
            font ? p.y + (p.height - font->ascent - font->descent) / 2 + font->ascent : p.bottom();
        fl_draw(text.c_str(), p.right() - 2 - static_cast<int>(fl_width(text.c_str())), baseline);
        break;
    }
    }
}

Fl_RGB_Image* FltkPaneDocument::Scaled(const PaneImage& image, int w, int h) {
    auto key = std::make_tuple(image.cookie, w, h);
    auto it = m_scaled.find(key);
    if (it != m_scaled.end())
        return it->second.get();
    std::unique_ptr<Fl_RGB_Image> full(MakeFltkImage(*image.bitmap));
    Fl_RGB_Image* result = nullptr;
    if (full) {
        if (full->w() == w && full->h() == h)
            result = full.release();
        else
            result = static_cast<Fl_RGB_Image*>(full->copy(w, h));
    }
    m_scaled[key].reset(result);
    return result;
}

void FltkPaneDocument::draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) {
    m_text.Flush(); // the words before go under what comes
    if (bg.image.empty()) {
        if (bg.color.alpha > 0)
            fl_rectf(bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height,
                     ToFl(bg.color));
        return;
    }
    // Only inline images the parent delivered are drawn; the pane fetches nothing.
    const PaneImage* image = ImageForSource(bg.image);
    if (!image)
        return;
    const litehtml::position& box = bg.origin_box;
    int w = bg.image_size.width > 0 ? bg.image_size.width : box.width;
    int h = bg.image_size.height > 0 ? bg.image_size.height : box.height;
    if (w <= 0 || h <= 0 || w > 8000 || h > 8000)
        return;
    if (image->state == PaneImage::State::Shown && image->bitmap && image->bitmap->IsValid()) {
        Fl_RGB_Image* scaled = Scaled(*image, w, h);
        if (!scaled)
            return;
        if (!image->background) {
            scaled->draw(box.x, box.y);
            return;
        }
        // A background tiles its box from its position as background-repeat says.
        const litehtml::position& clip = bg.clip_box;
        bool tileX = bg.repeat == litehtml::background_repeat_repeat ||
                     bg.repeat == litehtml::background_repeat_repeat_x;
        bool tileY = bg.repeat == litehtml::background_repeat_repeat ||
                     bg.repeat == litehtml::background_repeat_repeat_y;
        int x0 = box.x + bg.position_x, y0 = box.y + bg.position_y;
        if (tileX)
            x0 -= ((x0 - clip.x) / w + 1) * w;
        if (tileY)
            y0 -= ((y0 - clip.y) / h + 1) * h;
        fl_push_clip(clip.x, clip.y, clip.width, clip.height);
        for (int ty = y0; ty < clip.bottom() && (tileY || ty == y0); ty += h)
            for (int tx = x0; tx < clip.right() && (tileX || tx == x0); tx += w)
                if (tx + w > clip.x && ty + h > clip.y)
                    scaled->draw(tx, ty);
        fl_pop_clip();
        return;
    }
    if (image->background)
        return; // a background that has not come leaves the box as it is
    // The placeholder: a frame, and the alt text once the image has failed.
    fl_color(image->state == PaneImage::State::Failed ? FL_DARK3 : FL_GRAY);
    fl_rect(box.x, box.y, w, h);
    if (image->state == PaneImage::State::Failed && !image->alt.empty()) {
        fl_push_clip(box.x + 1, box.y + 1, w - 2, h - 2);
        fl_font(FL_HELVETICA, 12);
        fl_color(FL_BLACK);
        fl_draw(image->alt.c_str(), box.x + 3, box.y + 2 + fl_height() - fl_descent());
        fl_pop_clip();
    }
}

void FltkPaneDocument::draw_borders(litehtml::uint_ptr, const litehtml::borders& b,
                                    const litehtml::position& p, bool) {
    m_text.Flush(); // the words before go under what comes
    auto visible = [](const litehtml::border& side) {
        return side.width > 0 && side.style != litehtml::border_style_none &&
               side.style != litehtml::border_style_hidden;
    };
    // Solid sides are filled; dashed and dotted ones drawn as lines of their width.
    auto side = [](const litehtml::border& s, int x, int y, int w, int h, bool across) {
        if (s.style != litehtml::border_style_dashed && s.style != litehtml::border_style_dotted) {
            fl_rectf(x, y, w, h, ToFl(s.color));
            return;
        }
        fl_color(ToFl(s.color));
        int width = across ? h : w;
        fl_line_style(s.style == litehtml::border_style_dashed ? FL_DASH : FL_DOT, width);
        if (across)
            fl_line(x, y + h / 2, x + w - 1, y + h / 2);
        else
            fl_line(x + w / 2, y, x + w / 2, y + h - 1);
        fl_line_style(0);
    };
    if (visible(b.top))
        side(b.top, p.x, p.y, p.width, b.top.width, true);
    if (visible(b.bottom))
        side(b.bottom, p.x, p.bottom() - b.bottom.width, p.width, b.bottom.width, true);
    if (visible(b.left))
        side(b.left, p.x, p.y, b.left.width, p.height, false);
    if (visible(b.right))
        side(b.right, p.right() - b.right.width, p.y, b.right.width, p.height, false);
}

void FltkPaneDocument::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                                bool, bool) {
    m_text.Flush(); // the words before keep the clip they were given
    fl_push_clip(pos.x, pos.y, pos.width, pos.height);
    ++m_clipDepth;
}

void FltkPaneDocument::del_clip() {
    m_text.Flush(); // the words before keep the clip they were given
    if (m_clipDepth > 0) {
        fl_pop_clip();
        --m_clipDepth;
    }
}

void FltkPaneDocument::set_cursor(const litehtml::tchar_t* cursor) {
    m_hand = cursor && std::strcmp(cursor, "pointer") == 0;
}

void FltkPaneDocument::DrawPage(int x, int y, int w, int h, int sx, int sy) {
    if (!Document())
        return;
    litehtml::position clip(x - kReachX, y - kReachY, w + 2 * kReachX, h + 2 * kReachY);
    m_text.Begin();
    Document()->draw(0, x - sx, y - sy, &clip);
    m_text.End();
    while (m_clipDepth > 0)
        del_clip();
}

bool FltkPaneDocument::HasFixedElements() {
    if (m_fixedGeneration == LayoutGeneration())
        return m_fixed;
    m_fixedGeneration = LayoutGeneration();
    m_fixed = false;
    // Hidden ones count as well: a style change may show one without a new layout.
    std::vector<litehtml::element*> stack;
    if (Document() && Document()->root())
        stack.push_back(Document()->root().get());
    while (!stack.empty() && !m_fixed) {
        litehtml::element* el = stack.back();
        stack.pop_back();
        m_fixed = el->get_element_position() == litehtml::element_position_fixed;
        ForEachChild(*el, [&stack](const litehtml::element::ptr& child) {
            if (!IsTextLeaf(*child)) // words and spaces are never positioned
                stack.push_back(child.get());
        });
    }
    return m_fixed;
}
