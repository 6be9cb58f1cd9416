// The pictures of the engine pane's page: <img> and other replaced boxes at their laid out
// size (or a frame with the alt text), and background pictures sized, placed and tiled as
// their style says; each picture scaled once per size shown.
#include "platform/fltk/fltk_engine_page_widget.h"

#include "platform/fltk/fltk_picture.h"

void EnginePageWidget::BackgroundTile(const engine::ComputedStyle& s, const engine::PaintRect& area,
                                      float iw, float ih, float* tw, float* th, float* px,
                                      float* py) {
    float w = iw, h = ih;
    const float ratio = ih > 0 ? iw / ih : 1;
    using BS = engine::BackgroundSize;
    if ((s.background_size == BS::Cover || s.background_size == BS::Contain) && iw > 0 && ih > 0 &&
        area.width > 0 && area.height > 0) {
        const float sx = area.width / iw, sy = area.height / ih;
        const float k = s.background_size == BS::Cover ? std::max(sx, sy) : std::min(sx, sy);
        w = iw * k;
        h = ih * k;
    } else if (s.background_size == BS::Explicit) {
        const bool wa = s.background_size_x.is_auto(), ha = s.background_size_y.is_auto();
        if (!wa)
            w = s.background_size_x.Resolve(area.width);
        if (!ha)
            h = s.background_size_y.Resolve(area.height);
        if (!wa && ha)
            h = ratio > 0 ? w / ratio : h;
        else if (wa && !ha)
            w = h * ratio;
    }
    *tw = std::clamp(w, 1.f, 8000.f);
    *th = std::clamp(h, 1.f, 8000.f);
    *px = s.background_position_x.px + s.background_position_x.percent * (area.width - *tw) / 100.f;
    *py =
        s.background_position_y.px + s.background_position_y.percent * (area.height - *th) / 100.f;
}

FltkPicture* EnginePageWidget::Scaled(const PaneImage& image, int w, int h) {
    if (!image.bitmap || w <= 0 || h <= 0 || w > 8000 || h > 8000)
        return nullptr;
    auto key = std::make_tuple(image.cookie, w, h);
    auto it = m_images.find(key);
    if (it != m_images.end())
        return it->second.get();
    // A drawing is drawn anew at the size it is shown at, up to a bound on the
    // pixels one drawing may take (past it the picture is scaled, as pixels are).
    constexpr long long kMaxDrawnPixels = 16ll << 20;
    const Bitmap& own = *image.bitmap;
    Bitmap drawn;
    const bool redraw = own.vector && (own.width != w || own.height != h) &&
                        static_cast<long long>(w) * h <= kMaxDrawnPixels &&
                        own.vector->Render(w, h, drawn);
    std::unique_ptr<FltkPicture>& slot = m_images[key];
    slot = FltkPicture::Make(redraw ? drawn : own, w, h);
    return slot.get();
}

void EnginePageWidget::DrawReplaced(const engine::PaintItem& it, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0)
        return;
    const engine::Box& box = m_doc.Tree()->box(it.box);
    if (m_forms.Covers(box.node))
        return; // its widget stands there
    const PaneImage* image = m_doc.ImageOfElement(box.node);
    if (image && image->state == PaneImage::State::Shown) {
        if (FltkPicture* picture = Scaled(*image, w, h))
            picture->Draw(x, y);
        return;
    }
    // A picture on its way, a failed one (its alt text in a frame), or an object the
    // pane shows nothing of: a frame keeps its place.
    fl_color(fl_rgb_color(160, 160, 160));
    fl_rect(x, y, w, h);
    if (image && image->state == PaneImage::State::Failed && !image->alt.empty()) {
        fl_push_clip(x + 1, y + 1, w - 2, h - 2);
        fl_font(FL_HELVETICA, 12);
        fl_color(FL_BLACK);
        fl_draw(image->alt.c_str(), x + 4, y + h - 2 - fl_descent());
        fl_pop_clip();
    }
}

void EnginePageWidget::DrawBackgroundImage(const engine::PaintItem& it, int areaX, int areaY) {
    const float sx = float(m_scrollX), sy = float(m_scrollY);
    auto X = [&](float v) { return areaX + Px(v - sx); };
    auto Y = [&](float v) { return areaY + Px(v - sy); };
    if (!it.style)
        return;
    const PaneImage* image = nullptr;
    // An address fetched once serves every use: an <img> of the same picture holds it
    // when the page names it there first.
    for (const PaneImage& i : m_doc.Images())
        if (i.src == it.style->background_image && i.state == PaneImage::State::Shown)
            image = &i;
    if (!image || !image->bitmap)
        return;
    float tw = 0, th = 0, px = 0, py = 0;
    BackgroundTile(*it.style, it.origin, float(image->bitmap->width), float(image->bitmap->height),
                   &tw, &th, &px, &py);
    FltkPicture* picture =
        Scaled(*image, std::max(1, int(std::lround(tw))), std::max(1, int(std::lround(th))));
    if (!picture)
        return;
    const int x0 = X(it.rect.x), y0 = Y(it.rect.y);
    const int x1 = X(it.rect.x + it.rect.width), y1 = Y(it.rect.y + it.rect.height);
    fl_push_clip(x0, y0, x1 - x0, y1 - y0);
    const int ox = X(it.origin.x + px), oy = Y(it.origin.y + py);
    const int pw = picture->w(), ph = picture->h();
    const bool tileX = it.style->background_repeat == engine::BackgroundRepeat::Repeat ||
                       it.style->background_repeat == engine::BackgroundRepeat::RepeatX;
    const bool tileY = it.style->background_repeat == engine::BackgroundRepeat::Repeat ||
                       it.style->background_repeat == engine::BackgroundRepeat::RepeatY;
    // Tiles from the padding box's corner; at most a screenful of them.
    int startX = tileX ? ox - ((ox - x0 + pw - 1) / pw) * pw : ox;
    int startY = tileY ? oy - ((oy - y0 + ph - 1) / ph) * ph : oy;
    int drawn = 0;
    for (int ty = startY; ty < y1 && drawn < 20000; ty += ph) {
        for (int tx = startX; tx < x1 && drawn < 20000; tx += pw, ++drawn) {
            picture->Draw(tx, ty);
            if (!tileX)
                break;
        }
        if (!tileY)
            break;
    }
    fl_pop_clip();
}
