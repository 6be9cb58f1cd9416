// Fuzz target: the page engine from bytes to pixels. The first two bytes give the
// viewport width (1..2048 px), the third where the painted region starts (in 256ths of
// the page's height); the rest is the page. It is parsed, styled with its own <style>
// sheets, made into boxes, laid out with fixed text metrics, painted for one window's
// worth of the page and hit tested at a grid of points in that window. When the third
// byte is odd the page is laid out a second time, at half the width, as after a resize.
//
// Nothing may crash or hang, and what comes out must be usable by the pane: every box's
// geometry is finite, the paint list's clips balance and its text lies in its buffer,
// and every hit names a box and nodes that exist.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Finite(float v) {
    return std::isfinite(v);
}

// Every glyph half the font size wide; ascent three quarters, descent a quarter.
class FixedMeasurer : public engine::TextMeasurer {
  public:
    engine::FontMetrics Metrics(const engine::FontDesc& f) override {
        return {f.size * 0.75f, f.size * 0.25f, 0, f.size * 0.5f};
    }
    float Width(const engine::FontDesc& f, std::string_view s) override {
        size_t code_points = 0;
        for (unsigned char c : s)
            code_points += (c & 0xC0) != 0x80;
        return float(code_points) * f.size / 2;
    }
};

class FixedQuery : public engine::FontMetricsQuery {
  public:
    float XHeight(const engine::ComputedStyle& s) const override { return s.font_size / 2; }
    float ZeroWidth(const engine::ComputedStyle& s) const override { return s.font_size / 2; }
};

// Images are 40x30 and controls 60x20, as if their sizes had arrived.
class FixedSizer : public engine::ReplacedSizer {
  public:
    explicit FixedSizer(const engine::Document& doc) : doc_(doc) {}
    engine::ReplacedSize SizeOf(engine::NodeId e) override {
        if (doc_.tag(e) == engine::Tag::img)
            return {40, 30, true};
        return {60, 20, true};
    }

  private:
    const engine::Document& doc_;
};

void CheckGeometry(const engine::BoxTree& tree) {
    for (const engine::Box& b : tree.boxes()) {
        Check(Finite(b.x) && Finite(b.y) && Finite(b.width) && Finite(b.height));
        Check(Finite(b.extent_top) && Finite(b.extent_bottom));
        Check(b.parent == engine::kNoBox || b.parent < tree.size());
    }
    for (const engine::LineBox& l : tree.lines()) {
        Check(Finite(l.x) && Finite(l.y) && Finite(l.width) && Finite(l.height));
        Check(size_t(l.first_fragment) + l.fragment_count <= tree.fragments().size());
    }
    for (const engine::Fragment& f : tree.fragments()) {
        Check(f.box < tree.size());
        Check(Finite(f.x) && Finite(f.y) && Finite(f.width) && Finite(f.height));
    }
}

void CheckPaint(const engine::PaintList& list, const engine::BoxTree& tree) {
    int clips = 0, groups = 0;
    for (const engine::PaintItem& it : list.items) {
        Check(it.box == engine::kNoBox || it.box < tree.size());
        Check(Finite(it.rect.x) && Finite(it.rect.y) && Finite(it.rect.width) &&
              Finite(it.rect.height));
        if (it.kind == engine::PaintItem::kPushClip)
            ++clips;
        if (it.kind == engine::PaintItem::kPopClip)
            Check(--clips >= 0);
        if (it.kind == engine::PaintItem::kPushOpacity)
            ++groups;
        if (it.kind == engine::PaintItem::kPopOpacity)
            Check(--groups >= 0);
        if (it.kind == engine::PaintItem::kText) {
            Check(size_t(it.text_offset) + it.text_length <= list.text_buffer.size());
            Check(Finite(it.baseline));
        }
    }
    Check(clips == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const float width = float(1 + ((data[0] | data[1] << 8) & 2047));
    const uint8_t where = data[2];
    const float height = 600;
    std::string_view html(reinterpret_cast<const char*>(data) + 3, size - 3);

    engine::Document doc = engine::Document::Parse(html);
    std::vector<std::unique_ptr<engine::StyleSheet>> parsed;
    std::vector<engine::AuthorSheet> sheets;
    for (const engine::PageSheet& ps : engine::FindPageSheets(doc)) {
        if (ps.is_link)
            continue;
        parsed.push_back(std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(ps.text)));
        sheets.push_back({parsed.back().get(), ps.media, "", nullptr, {}});
    }
    FixedQuery query;
    engine::StyleOptions so;
    so.viewport_width = width;
    so.viewport_height = height;
    so.metrics = &query;
    engine::DocumentStyles styles = engine::StyleDocument(doc, sheets, so);
    engine::BoxTree tree = engine::BuildBoxTree(doc, styles);
    for (const engine::Box& b : tree.boxes())
        Check(b.node == engine::kNoNode || b.node < doc.size());

    FixedMeasurer measurer;
    FixedSizer sizer(doc);
    engine::LayoutOptions lo;
    lo.viewport_width = width;
    lo.viewport_height = height;
    lo.measurer = &measurer;
    lo.replaced = &sizer;
    engine::LayoutTree(tree, lo);
    if (where & 1) {
        lo.viewport_width = std::max(1.0f, width / 2);
        engine::LayoutTree(tree, lo);
    }
    CheckGeometry(tree);
    if (tree.size() == 0)
        return 0;

    // One window of the page, starting `where` 256ths of the way down.
    const engine::Box& root = tree.box(tree.root());
    float page_height = std::max(root.extent_bottom, root.y + root.height);
    float top = std::max(0.0f, page_height) * float(where >> 1) / 128.0f;
    engine::PaintOptions po;
    po.region = {0, top, lo.viewport_width, height};
    po.scroll_y = top;
    engine::PaintList list = engine::BuildPaintList(tree, po);
    CheckPaint(list, tree);
    po.include_transparent = true;
    CheckPaint(engine::BuildPaintList(tree, po), tree);

    // A grid of hit tests over the window, and the link and rectangle of what is hit.
    for (int gy = 0; gy < 4; ++gy) {
        for (int gx = 0; gx < 4; ++gx) {
            float x = lo.viewport_width * (float(gx) + 0.5f) / 4;
            float y = top + height * (float(gy) + 0.5f) / 4;
            engine::HitResult hit = engine::HitTest(tree, x, y, 0, top);
            Check(hit.box == engine::kNoBox || hit.box < tree.size());
            Check(hit.node == engine::kNoNode || hit.node < doc.size());
            if (hit.element != engine::kNoNode) {
                Check(hit.element < doc.size() && doc.is_element(hit.element));
                engine::NodeId link = engine::LinkAt(doc, hit.element);
                Check(link == engine::kNoNode || doc.is_element(link));
                engine::NodeRect r = engine::RectOfNode(tree, hit.element);
                Check(Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height));
            }
            if (hit.box != engine::kNoBox && tree.box(hit.box).kind == engine::BoxKind::Text) {
                uint32_t n = uint32_t(tree.text_of(hit.box).size());
                for (const engine::NodeRect& r :
                     engine::TextRangeRects(tree, hit.box, n / 3, n, measurer))
                    Check(Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height));
            }
        }
    }
    return 0;
}
