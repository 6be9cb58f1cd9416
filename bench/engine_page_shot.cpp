// Draws what the page engine lays out for a local HTML file into a PNG, to look at the
// layout of real pages before the engine reaches the window: backgrounds and borders in
// their colours, each glyph as a block of the text's colour on its baseline (text is
// measured with fixed metrics, half an em per glyph), pictures as grey boxes. Style
// sheets are read from <style> and from <link> files beside the page.
//
//   cmake --build build --target engine_page_shot
//   build/tests/engine_page_shot page.html out.png [width] [height] [scroll]
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/cascade.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"
#include "platform/engine/layout.h"
#include "platform/engine/paint_list.h"
#include "platform/engine/text_run.h"

namespace {

// main reads one HTML file, gathers its style sheets, and runs parsing, styling, box tree, layout
// and paint list in that order; the paint items then become filled rectangles on a Canvas, which
// WritePng encodes. FixedMeasurer and BoxSizer stand in for fonts and pictures, so a page's layout
// depends on neither. The advance of half an em per code point is written twice, in Width and in
// main's text case, and the two must agree or the blocks drift away from the laid-out lines. Paint
// items are handled in list order, because later fills cover earlier ones and clips apply to the
// items between their push and pop.
class FixedMeasurer : public engine::TextMeasurer {
  public:
    // All four figures scale with the font size: 20px gives 16, 4, 3 and 10. The last, half the
    // size, is also the height main gives its glyph blocks.
    engine::FontMetrics Metrics(const engine::FontDesc& f) override {
        return {f.size * 0.8f, f.size * 0.2f, f.size * 0.15f, f.size * 0.5f};
    }
    // Counts code points rather than bytes, so a two-byte UTF-8 letter advances once; ten letters
    // at 16px are 80 wide.
    float Width(const engine::FontDesc& f, std::string_view s) override {
        return float(engine::CodePoints(s)) * f.size * 0.5f;
    }
};

class BoxSizer : public engine::ReplacedSizer {
  public:
    // The node is ignored: no picture is loaded, so each replaced element reports the same 32 by
    // 32.
    engine::ReplacedSize SizeOf(engine::NodeId) override { return {32, 32, true}; }
};

// A file that cannot be opened yields an empty string, so a missing style sheet simply adds no
// rules and does not stop the run.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Pixels are stored row by row from the top, three bytes each with no padding. The clips are in
// canvas coordinates, with the scroll offset already taken off, like the rectangles given to Fill.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    std::vector<engine::PaintRect> clips;
    // Rounds the edges rather than the size, so rectangles that share an edge neither overlap nor
    // leave a gap: 10.4 to 20.6 fills columns 10 to 20, and a neighbour starting at 20.6 begins at
    // 21.
    void Fill(float x, float y, float fw, float fh, engine::Color c) {
        if (c.a == 0)
            return;
        float x0 = x, y0 = y, x1 = x + fw, y1 = y + fh;
        // Clips are stored as pushed, not intersected with their parents, so the whole stack has
        // to be applied. Where nothing is left, the end falls before the start and the loops below
        // do not run.
        for (const auto& cl : clips) {
            x0 = std::max(x0, cl.x);
            y0 = std::max(y0, cl.y);
            x1 = std::min(x1, cl.x + cl.width);
            y1 = std::min(y1, cl.y + cl.height);
        }
        // The clamp to the canvas keeps the pixel index below inside rgb, since items may reach
        // past any side.
        int ix0 = std::max(0, int(x0 + 0.5f)), iy0 = std::max(0, int(y0 + 0.5f));
        int ix1 = std::min(w, int(x1 + 0.5f)), iy1 = std::min(h, int(y1 + 0.5f));
        // Blends the colour over what is already there; at full alpha the old pixel is replaced.
        const float a = c.a / 255.f;
        for (int yy = iy0; yy < iy1; ++yy)
            for (int xx = ix0; xx < ix1; ++xx) {
                uint8_t* p = &rgb[(size_t(yy) * w + xx) * 3];
                p[0] = uint8_t(p[0] * (1 - a) + c.r * a);
                p[1] = uint8_t(p[1] * (1 - a) + c.g * a);
                p[2] = uint8_t(p[2] * (1 - a) + c.b * a);
            }
    }
};

// Returns false when the file cannot be opened or libpng reports an error; main turns that into
// exit code 1.
bool WritePng(const Canvas& c, const char* path) {
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error handlers were passed above, so libpng signals a failure by jumping back to this
    // point. It has to be set before the writing calls that can fail.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, c.w, c.h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < c.h; ++y)
        png_write_row(png, const_cast<uint8_t*>(&c.rgb[size_t(y) * c.w * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s page.html out.png [width] [height] [scroll]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int width = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int height = argc > 4 ? std::atoi(argv[4]) : 740;
    const float scroll = argc > 5 ? float(std::atof(argv[5])) : 0;
    // Keeps the trailing slash, so file names can be appended directly: "a/b.html" gives "a/".
    // Without a slash, npos + 1 wraps to 0 and dir is empty, which means the current directory.
    const std::string dir = path.substr(0, path.find_last_of('/') + 1);
    const std::string html = ReadFile(path);
    engine::Document doc = engine::Document::Parse(html);
    // parsed owns the sheets while the list given to StyleDocument holds plain pointers to them.
    // Each sheet is allocated on its own so that its address survives the growth of the vector.
    std::vector<std::unique_ptr<engine::StyleSheet>> parsed;
    std::vector<std::string> texts;
    std::vector<engine::AuthorSheet> sheets;
    // A std::function rather than auto, because the lambda calls itself for imports. Imported
    // sheets are added before the sheet that names them, so the importing sheet's own rules come
    // later in the cascade and win ties.
    std::function<void(const std::string&, const std::string&, const std::string&, int)> add =
        [&](const std::string& css, const std::string& base, const std::string& media, int depth) {
            auto sheet = std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(css));
            // Bounds the recursion, which also ends a cycle of sheets importing each other: a
            // sheet that imports itself is added five times, at depths 0 to 4. Addresses with a
            // colon, such as http ones, are skipped.
            if (depth < 4)
                for (const auto& imp : sheet->imports)
                    if (imp.url.find(':') == std::string::npos)
                        add(ReadFile(base + imp.url.substr(0, imp.url.find_first_of("?#"))), base,
                            media, depth + 1);
            // The pointer must be taken before the move on the next line, which leaves sheet null.
            sheets.push_back({sheet.get(), media});
            parsed.push_back(std::move(sheet));
        };
    for (const engine::PageSheet& ps : engine::FindPageSheets(doc)) {
        if (ps.is_link) {
            if (ps.href.find(':') != std::string::npos)
                continue; // local files only
            // Drops a query or fragment, which is not part of the file name: "main.css?v=3" reads
            // "main.css". Imports are then looked up beside this sheet, not beside the page.
            const std::string file = dir + ps.href.substr(0, ps.href.find_first_of("?#"));
            add(ReadFile(file), file.substr(0, file.find_last_of('/') + 1), ps.media, 0);
        } else {
            add(std::string(ps.text), dir, ps.media, 0);
        }
    }
    engine::StyleOptions so;
    so.viewport_width = float(width);
    so.viewport_height = float(height);
    engine::DocumentStyles styles = engine::StyleDocument(doc, sheets, so);
    engine::BoxTree tree = engine::BuildBoxTree(doc, styles);
    FixedMeasurer measurer;
    BoxSizer sizer;
    engine::LayoutOptions lo;
    lo.viewport_width = float(width);
    lo.viewport_height = float(height);
    lo.measurer = &measurer;
    lo.replaced = &sizer;
    engine::LayoutTree(tree, lo);
    engine::PaintOptions po;
    // The region is in page coordinates: with scroll 500 and height 740 it covers 500 to 1240.
    // Item positions come back in the same coordinates, so the loop below subtracts the scroll.
    po.region = {0, scroll, float(width), float(height)};
    po.scroll_y = scroll;
    engine::PaintList list = engine::BuildPaintList(tree, po);

    // Starts out white, so a partly transparent canvas colour is blended onto white.
    Canvas c{width, height, std::vector<uint8_t>(size_t(width) * height * 3, 255), {}};
    c.Fill(0, 0, float(width), float(height),
           list.canvas.transparent() ? engine::Color::Rgb(255, 255, 255) : list.canvas);
    for (const engine::PaintItem& it : list.items) {
        const float y = it.rect.y - scroll;
        switch (it.kind) {
        case engine::PaintItem::kBackground:
            c.Fill(it.rect.x, y, it.rect.width, it.rect.height, it.color);
            break;
        // Draws four solid strips whatever the border style. Left and right are painted last and
        // run the full height, so opaque ones own the corners.
        case engine::PaintItem::kBorder: {
            const engine::ComputedStyle& s = *it.style;
            const auto& r = it.rect;
            c.Fill(r.x, y, r.width, it.widths.top, s.border_top.color);
            c.Fill(r.x, y + r.height - it.widths.bottom, r.width, it.widths.bottom,
                   s.border_bottom.color);
            c.Fill(r.x, y, it.widths.left, r.height, s.border_left.color);
            c.Fill(r.x + r.width - it.widths.right, y, it.widths.right, r.height,
                   s.border_right.color);
            break;
        }
        case engine::PaintItem::kText: {
            // Each glyph a block from the x-height to the baseline.
            std::string_view t = list.text(it);
            const float fs = it.style->font_size;
            // The advance includes letter spacing, while the block is 2px narrower to leave a gap:
            // at 16px without spacing, the advance is 8 and the block 6 wide and 8 high.
            const float gw = fs * 0.5f + it.letter_spacing;
            float x = it.rect.x;
            for (size_t i = 0; i < t.size(); ++i) {
                // Skips UTF-8 continuation bytes, giving one block per code point as Width counts
                // them.
                if ((uint8_t(t[i]) & 0xc0) == 0x80)
                    continue;
                if (t[i] != ' ')
                    c.Fill(x + 1, it.baseline - scroll - fs * 0.5f, gw - 2, fs * 0.5f, it.color);
                x += gw;
            }
            break;
        }
        case engine::PaintItem::kDecoration:
            c.Fill(it.rect.x, y, it.rect.width, it.rect.height, it.color);
            break;
        case engine::PaintItem::kReplaced:
            c.Fill(it.rect.x, y, it.rect.width, it.rect.height, engine::Color::Rgb(200, 200, 200));
            break;
        case engine::PaintItem::kBackgroundImage:
            break;
        case engine::PaintItem::kPushClip:
            c.clips.push_back({it.rect.x, y, it.rect.width, it.rect.height});
            break;
        case engine::PaintItem::kPopClip:
            // A pop without a matching push is ignored, as pop_back on an empty vector is
            // undefined.
            if (!c.clips.empty())
                c.clips.pop_back();
            break;
        case engine::PaintItem::kPushOpacity:
        case engine::PaintItem::kPopOpacity:
            break; // drawn opaque here
        }
    }
    if (std::getenv("ENGINE_DUMP")) {
        // The box tree, indented, with each box's kind, element and border box.
        std::vector<std::pair<engine::BoxId, int>> stack{{0, 0}};
        // Walks the tree with its own stack instead of recursion, so a deeply nested page does not
        // use up the call stack.
        while (!stack.empty()) {
            auto [id, depth] = stack.back();
            stack.pop_back();
            const engine::Box& b = tree.box(id);
            // Elements show their tag, text boxes up to their first 20 bytes in quotes, and other
            // boxes nothing.
            std::string name = b.node != engine::kNoNode && doc.is_element(b.node)
                                   ? std::string(doc.tag_name(doc.tag(b.node)))
                               : b.kind == engine::BoxKind::Text
                                   ? "\"" + std::string(tree.text_of(id).substr(0, 20)) + "\""
                                   : "";
            std::printf("%*s%d %s %.1f,%.1f %.1fx%.1f margin %.1f %.1f %.1f %.1f lines=%u\n",
                        depth * 2, "", int(b.kind), name.c_str(), b.x, b.y, b.width, b.height,
                        b.margin.top, b.margin.right, b.margin.bottom, b.margin.left, b.line_count);
            std::vector<engine::BoxId> kids;
            for (engine::BoxId k = b.first_child; k != engine::kNoBox; k = tree.box(k).next_sibling)
                kids.push_back(k);
            // Pushed in reverse so that the first child is popped first and the dump follows
            // sibling order.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back({*it, depth + 1});
        }
    }
    std::printf("%zu boxes, %zu lines, %zu items, page height %.0f\n", tree.size(),
                tree.lines().size(), list.items.size(), tree.box(0).height);
    return WritePng(c, argv[2]) ? 0 : 1;
}
