// Pages in the world's scripts on the page engine of our own, in the main window with real
// fonts: every character is drawn from a font that has it (a fallback font where the page's
// font lacks it), so no missing-glyph box shows. Screenshots (scripts_* in $WAVELARK_SHOTS,
// else /tmp/wavelark-shots) are for a person to look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/main_frame_pane.h"
#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/engine/text_metrics.h"
#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_screen_testing.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/fltk/fltk_text_metrics.h"
#include "platform/html_pane.h"
#include "platform/linux/harfbuzz_loader.h"
#include "platform/window_system.h"
#include "support/temp_env.h"
#include "support/x_input.h"
#include "ui/main_frame.h"

namespace {

uint32_t PixelAt(const Bitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height)
        return 0xFFFFFF;
    return b.pixels[size_t(y) * b.width + x] & 0xFFFFFF;
}

// How many pixels of `rect` (pane coordinates) are far from white: drawn text.
int InkIn(const Bitmap& shot, const Rect& r) {
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = PixelAt(shot, x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160)
                ++ink;
        }
    return ink;
}

// The smallest rectangle holding the ink of `r`.
Rect InkBounds(const Bitmap& shot, const Rect& r) {
    Rect out{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = PixelAt(shot, x, y);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160) {
                out.left = std::min(out.left, x);
                out.right = std::max(out.right, x + 1);
                out.top = std::min(out.top, y);
                out.bottom = std::max(out.bottom, y + 1);
            }
        }
    return out;
}

class ScriptsDisplayTest : public MainFramePaneTest {
  protected:
    void SetUp() override { OpenFrame(""); }
    // Shows `html` and waits until element `id` is laid out.
    void Load(const std::string& html, const std::string& id) {
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return FltkPaneElementRect(*pane, id).Width() > 0; }))
            << "element " << id << " was never laid out";
    }
    // The pane's pixels as they are on the screen, saved for a person to look at.
    Bitmap Shot(const std::string& name) { return PaneShot("scripts_" + name, 0.15); }
};

std::string Page(const std::string& lang, const std::string& text) {
    return "<html><head><meta charset=utf-8><style>body { background: white; color: black;"
           " font: 24px sans-serif } p { margin: 8px }</style></head><body lang=" +
           lang + "><p><span id=t>" + text + "</span></p><p style='font-family: serif'>" + text +
           "</p><p><b>" + text + "</b></p><p style='width:240px'>" + text + " " + text +
           "</p></body></html>";
}

TEST_F(ScriptsDisplayTest, EveryScriptIsDrawnWithoutMissingGlyphs) {
    struct Case {
        const char* name;
        const char* lang;
        const char* text;
    };
    const Case cases[] = {
        {"chinese", "zh", "中文网页的文字，简体与繁體"},
        {"japanese", "ja", "日本語のひらがなとカタカナ"},
        {"korean", "ko", "한국어 문장을 씁니다"},
        {"arabic", "ar", "اللغة العربية جميلة"},
        {"hebrew", "he", "השפה העברית יפה"},
        {"devanagari", "hi", "हिन्दी भाषा में लिखा पाठ"},
        {"thai", "th", "ภาษาไทยสวยงามมาก"},
        {"emoji", "en", "Faces 😀 😎 and signs ❤ ☀ ✈"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t missing = FltkMissingGlyphs();
        Load(Page(c.lang, c.text), "t");
        Bitmap shot = Shot(c.name);
        EXPECT_EQ(FltkMissingGlyphs(), missing) << "characters drawn as missing-glyph boxes";
        Rect t = FltkPaneElementRect(*pane, "t");
        EXPECT_GT(InkIn(shot, t), 60) << "no text drawn";
        // What was drawn fills what layout measured: the ink starts and ends at the
        // text's box (a glyph's side bearing apart) and nothing is drawn past it.
        Rect ink = InkBounds(shot, Rect{0, t.top, shot.width - 24, t.bottom}); // no scroll bar
        EXPECT_NEAR(ink.left, t.left, 4);
        EXPECT_NEAR(ink.right, t.right, 4);
    }
    // A character no font has is counted, so the check above can see a box.
    const size_t missing = FltkMissingGlyphs();
    Load(Page("en", "unassigned \xF4\x8F\xBF\xBD here"), "t");
    Shot("no_font");
    EXPECT_GT(FltkMissingGlyphs(), missing);
}

// The middle x of the pixels of colour `rgb` in rows [top, bottom), -1 when there are none.
int ColourX(const Bitmap& shot, uint32_t rgb, int top, int bottom) {
    long sum = 0, n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, shot.height); ++y)
        for (int x = 0; x < shot.width; ++x)
            if (PixelAt(shot, x, y) == rgb)
                sum += x, ++n;
    return n ? int(sum / n) : -1;
}

TEST_F(ScriptsDisplayTest, RightToLeftParagraphsRunRightToLeftAndNumbersLeftToRight) {
    // Each paragraph's words in colours of their own: their order on the screen is the
    // order of the colours' pixels.
    const std::string page =
        "<html><head><meta charset=utf-8><style>body { background: white; font: 24px "
        "sans-serif } .r { color: #ff0000 } .g { color: #00c000 } .b { color: #0000ff }"
        "</style></head><body>"
        // Hebrew and Arabic, right to left from the right edge, first word rightmost.
        "<p id=he dir=rtl><span class=r>\u05E9\u05DC\u05D5\u05DD</span> <span "
        "class=g>\u05E2\u05D5\u05DC\u05DD</span> <span "
        "class=b>\u05D9\u05E4\u05D4</span></p>"
        "<p id=ar dir=rtl><span class=r>\u0645\u0631\u062D\u0628\u0627</span> <span "
        "class=g>\u0628\u0627\u0644\u0639\u0627\u0644\u0645</span> <span "
        "class=b>\u0627\u0644\u0639\u0631\u0628\u064A</span></p>"
        // A number in a right-to-left line: its digits stay left to right.
        "<p id=num dir=rtl>\u05D1\u05E9\u05E0\u05EA <span class=r>20</span><span "
        "class=g>27</span> <span class=b>\u05E2\u05D1\u05E8\u05D9\u05EA</span></p>"
        // Hebrew inside a left-to-right line, and the same words forced left to right.
        "<p id=mix>Latin <span class=r>\u05D0\u05D1\u05D2</span> <span "
        "class=g>\u05D3\u05D4\u05D5</span> <span class=b>end</span></p>"
        // An underlined right-to-left link: its underline runs across its spaces.
        "<p id=link dir=rtl><a href='#x' style='color: black'>\u05E7\u05D9\u05E9\u05D5\u05E8 "
        "\u05D0\u05E8\u05D5\u05DA \u05DE\u05D0\u05D5\u05D3</a></p>"
        "<p id=bdo><bdo dir=ltr><span class=r>\u05D0\u05D1\u05D2</span> <span "
        "class=g>\u05D3\u05D4\u05D5</span></bdo> <span class=b>x</span></p>"
        "</body></html>";
    Load(page, "bdo");
    Bitmap shot = Shot("bidi");
    struct Case {
        const char* id;
        const char* order; // the colours from left to right
        bool right_aligned;
    };
    const Case cases[] = {
        {"he", "bgr", true},   {"ar", "bgr", true},   {"num", "brg", true},
        {"mix", "grb", false}, {"bdo", "rgb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Rect p = FltkPaneElementRect(*pane, c.id);
        const int r = ColourX(shot, 0xFF0000, p.top, p.bottom);
        const int g = ColourX(shot, 0x00C000, p.top, p.bottom);
        const int b = ColourX(shot, 0x0000FF, p.top, p.bottom);
        ASSERT_TRUE(r >= 0 && g >= 0 && b >= 0) << "a colour is missing";
        std::vector<std::pair<int, char>> xs = {{r, 'r'}, {g, 'g'}, {b, 'b'}};
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(std::string({xs[0].second, xs[1].second, xs[2].second}), c.order);
        Rect ink = InkBounds(shot, Rect{0, p.top, shot.width - 24, p.bottom});
        if (c.right_aligned)
            EXPECT_NEAR(ink.right, p.right, 4) << "starts at the right edge";
        else
            EXPECT_NEAR(ink.left, p.left, 4) << "starts at the left edge";
    }
    // The row of the link's underline: the one below its letters' baseline with the most
    // ink, inked from end to end.
    Rect link = FltkPaneElementRect(*pane, "link");
    Rect ink = InkBounds(shot, Rect{0, link.top, shot.width - 24, link.bottom});
    EXPECT_NEAR(ink.right, link.right, 4) << "the link starts at the right edge";
    int best_row = -1, best = 0;
    for (int y = (link.top + link.bottom) / 2; y < link.bottom; ++y) {
        const int n = InkIn(shot, Rect{ink.left, y, ink.right, y + 1});
        if (n > best)
            best = n, best_row = y;
    }
    ASSERT_GE(best_row, 0);
    EXPECT_GE(best, (ink.right - ink.left) * 95 / 100)
        << "gaps in the underline at row " << best_row;
}

// The glyphs of `text` in the sans-serif face at 24px, left to right.
std::vector<FltkGlyph> Glyphs(const std::string& text, bool rtl = false, bool override = false,
                              const char* family = "sans-serif", float letter_spacing = 0) {
    engine::FontDesc font;
    font.family = family;
    font.size = 24;
    FltkTextMeasurer::Select(font);
    std::vector<FltkGlyph> out;
    FltkLayoutGlyphs(FltkCurrentXftFont(), text, rtl, &out, override, letter_spacing);
    return out;
}
unsigned GlyphOf(const std::string& c, bool rtl = false) {
    auto g = Glyphs(c, rtl);
    return g.size() == 1 ? g[0].index : 0;
}

TEST_F(ScriptsDisplayTest, ShapingJoinsFormsConjunctsAndOrdersRightToLeft) {
    // Arabic letters join: three beh are final, medial and initial forms, none isolated,
    // the first one (initial) on the right.
    auto beh = Glyphs("\u0628\u0628\u0628");
    ASSERT_EQ(beh.size(), 3u);
    const unsigned isolated = GlyphOf("\u0628");
    for (const FltkGlyph& g : beh)
        EXPECT_NE(g.index, isolated);
    EXPECT_NE(beh.front().index, beh.back().index);
    EXPECT_LT(beh.front().x, beh.back().x);
    // Devanagari: the vowel sign i goes before its consonant, and ka + virama + ssa is one
    // conjunct glyph.
    auto ki = Glyphs("\u0915\u093F");
    ASSERT_EQ(ki.size(), 2u);
    EXPECT_EQ(ki[1].index, GlyphOf("\u0915")) << "the consonant is the right one";
    EXPECT_LT(Glyphs("\u0915\u094D\u0937").size(), 3u);
    // Hebrew right to left: alef right of bet; digits inside stay left to right and a
    // parenthesis is mirrored.
    auto word = Glyphs("\u05D0\u05D1"
                       "12",
                       true);
    ASSERT_EQ(word.size(), 4u);
    EXPECT_EQ(word[0].index, GlyphOf("1"));
    EXPECT_EQ(word[1].index, GlyphOf("2"));
    EXPECT_EQ(word[2].index, GlyphOf("\u05D1"));
    EXPECT_EQ(word[3].index, GlyphOf("\u05D0"));
    EXPECT_EQ(GlyphOf("(", true), GlyphOf(")"));
    // Overridden left to right (bdo), Hebrew goes as it stands: alef left of bet.
    auto forced = Glyphs("\u05D0\u05D1", false, true);
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_EQ(forced[0].index, GlyphOf("\u05D0"));
    // The glyphs of one laid-out word add up to what the word measures.
    engine::FontDesc font;
    font.family = "sans-serif";
    font.size = 24;
    FltkTextMeasurer measurer;
    const std::string arabic = "\u0627\u0644\u0639\u0631\u0628\u064A\u0629";
    FltkTextMeasurer::Select(font);
    std::vector<FltkGlyph> laid;
    const float advance = FltkLayoutGlyphs(FltkCurrentXftFont(), arabic, true, &laid);
    EXPECT_FLOAT_EQ(measurer.Width(font, arabic), advance);
}

// The length of the longest unbroken row of ink in `r`.
int LongestInkRow(const Bitmap& shot, const Rect& r) {
    int best = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left, run = 0; x < r.right; ++x) {
            const uint32_t p = PixelAt(shot, x, y);
            run = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 160 ? run + 1 : 0;
            best = std::max(best, run);
        }
    return best;
}

TEST_F(ScriptsDisplayTest, LatinIsKernedAndLigaturedUnlessLetterSpaced) {
    // Each pair whole, and its letters as words of their own (measured apart): the pairs
    // the font kerns are narrower than their letters; "fi" is one glyph, but two letters
    // apart when letter-spaced; joined Arabic stays joined with letter-spacing.
    const std::string arabic = "\u0628\u0628\u0628\u0628\u0628";
    Load("<html><head><meta charset=utf-8><style>body { background: white; color: black;"
         " font: 48px sans-serif } p { margin: 4px } .s { letter-spacing: 12px }</style></head>"
         "<body><p><span id=AV>AV</span> <span id=A>A</span><span id=V>V</span> "
         "<span id=To>To</span> <span id=T>T</span><span id=o>o</span></p>"
         "<p><span id=fi>fi</span> <span id=f>f</span><span id=i>i</span> "
         "<span class=s id=sfi>fi</span> <span class=s id=sf>f</span><span class=s "
         "id=si>i</span></p>"
         "<p dir=rtl><span id=ar>" +
             arabic + "</span> <span class=s id=sar>" + arabic + "</span></p></body></html>",
         "sar");
    Bitmap shot = Shot("kerning");
    auto width = [&](const char* id) { return FltkPaneElementRect(*pane, id).Width(); };
    struct Pair {
        const char* whole;
        const char* first;
        const char* second;
    };
    for (const Pair& p : {Pair{"AV", "A", "V"}, Pair{"To", "T", "o"}}) {
        SCOPED_TRACE(p.whole);
        EXPECT_LT(width(p.whole) + 2, width(p.first) + width(p.second)) << "not kerned";
        // As laid out: the second glyph starts left of where the first one's advance ends.
        auto pair = Glyphs(p.whole);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_LT(pair[1].x, FltkLayoutGlyphs(FltkCurrentXftFont(), p.first, false, nullptr));
    }
    // The ligature, and the letter-spaced letters each with their spacing after them.
    auto fi = Glyphs("fi");
    ASSERT_EQ(fi.size(), 1u) << "no ligature";
    EXPECT_NE(fi[0].index, GlyphOf("f"));
    auto spaced = Glyphs("fi", false, false, "sans-serif", 12);
    ASSERT_EQ(spaced.size(), 2u) << "letter-spacing keeps the letters apart";
    EXPECT_EQ(spaced[0].index, GlyphOf("f"));
    EXPECT_EQ(spaced[1].index, GlyphOf("i"));
    EXPECT_NEAR(width("sfi"), width("sf") + width("si"), 2);
    EXPECT_NEAR(width("sfi"), width("f") + width("i") + 24, 2);
    // Arabic letter-spaced: the same joined glyphs, with no gap between them (the spacing
    // only after the word), drawn with a connecting stroke as long as most of the word.
    auto joined = Glyphs(arabic, true), wide = Glyphs(arabic, true, false, "sans-serif", 12);
    ASSERT_EQ(joined.size(), wide.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(wide[i].index, joined[i].index) << "glyph " << i;
        EXPECT_FLOAT_EQ(wide[i].x - wide[0].x, joined[i].x - joined[0].x) << "glyph " << i;
    }
    EXPECT_NEAR(width("sar"), width("ar") + 12, 2);
    for (const char* id : {"ar", "sar"}) {
        SCOPED_TRACE(id);
        // Apart, the longest stroke would be one letter's, a fifth of the word.
        EXPECT_GT(LongestInkRow(shot, FltkPaneElementRect(*pane, id)), width("ar") / 2)
            << "letters apart";
    }
}

TEST_F(ScriptsDisplayTest, ASelectionEndsInsideALigature) {
    // A drag from before "fi" to the middle of its one glyph selects the "f": its part of
    // the glyph is drawn on the selection's colour, the rest of the glyph is not.
    Load("<html><head><meta charset=utf-8><style>body { background: white; color: black;"
         " font: 96px sans-serif; margin: 20px }</style></head><body><span id=w>fi</span>"
         "</body></html>",
         "w");
    const Rect w = FltkPaneElementRect(*pane, "w");
    engine::FontDesc font;
    font.family = "sans-serif";
    font.size = 96;
    FltkTextMeasurer::Select(font);
    ASSERT_EQ(Glyphs("fi").size(), 1u) << "no ligature";
    FltkTextMeasurer::Select(font);
    const int f = int(FltkLayoutGlyphs(FltkCurrentXftFont(), "f", false, nullptr));
    ASSERT_GT(f, 0);
    const int y = screen.top + (w.top + w.bottom) / 2;
    XdoTool("mousemove " + std::to_string(screen.left + w.left + 1) + " " + std::to_string(y) +
            " mousedown 1");
    ASSERT_TRUE(PumpUntil([&] { return FltkEnginePanePressed(*pane); }));
    XdoTool("mousemove " + std::to_string(screen.left + w.left + f - 2) + " " + std::to_string(y));
    EXPECT_TRUE(PumpUntil([&] { return FltkEnginePaneSelection(*pane) == "f"; }))
        << FltkEnginePaneSelection(*pane);
    XdoTool("mouseup 1");
    ASSERT_TRUE(PumpUntil([&] { return !FltkEnginePanePressed(*pane); }));
    Bitmap shot = Shot("ligature_selection");
    auto highlighted = [&](int x0, int x1) {
        int n = 0;
        for (int yy = w.top; yy < w.bottom; ++yy)
            for (int x = x0; x < x1; ++x)
                n += PixelAt(shot, x, yy) == 0xB4D5FE;
        return n;
    };
    EXPECT_GT(highlighted(w.left, w.left + f), (w.bottom - w.top) * f / 2)
        << "the f is not highlighted";
    EXPECT_EQ(highlighted(w.left + f + 2, w.right), 0) << "the i is highlighted";
    // The glyph is one: ink on both sides of where the f ends, on and off the colour.
    EXPECT_GT(InkIn(shot, Rect{w.left, w.top, w.left + f, w.bottom}), 100);
    EXPECT_GT(InkIn(shot, Rect{w.left + f, w.top, w.right, w.bottom}), 100);
}

// Words laid out the short way (the fonts' advances and the kerning of each pair, kept)
// come out glyph for glyph as shaping each whole word gives them, in every face.
TEST_F(ScriptsDisplayTest, KernedPairsAddUpToWhatShapingTheWordGives) {
    std::vector<std::string> words = {"AVATAR",
                                      "Typography",
                                      "WAVE",
                                      "Yo-yo",
                                      "L'Ta",
                                      "office",
                                      "fjord",
                                      "affluent",
                                      "baffle",
                                      "ffi",
                                      "T.V.",
                                      "\"Quoted\"",
                                      "r.",
                                      "y,",
                                      "P.",
                                      "LT",
                                      "Kerning",
                                      "lorem",
                                      "ipsum",
                                      "dolor",
                                      "1/2",
                                      "x--y",
                                      "\u00a0\u00a0A\u00a0V",
                                      // A ligature, then letters that kern with the
                                      // one after the ligature's neighbour.
                                      "fiTo",
                                      "ofiAVA",
                                      "flaVo",
                                      // Lines of words joined by no-break spaces, each one
                                      // long word with ligatures, and one letter apart.
                                      "The\u00a0first\u00a0file\u00a0flows\u00a0into\u00a0the"
                                      "\u00a0official\u00a0AVATAR\u00a0configuration,\u00a0"
                                      "Typography\u00a0baffles.",
                                      "The\u00a0first\u00a0file\u00a0flows\u00a0into\u00a0the"
                                      "\u00a0official\u00a0AVATAR\u00a0configuration,\u00a0"
                                      "Typography\u00a0waffles."};
    std::string printable;
    for (char c = 0x21; c < 0x7F; ++c)
        printable += c;
    words.push_back(printable);
    words.emplace_back(printable.rbegin(), printable.rend());
    for (char a = 'A'; a <= 'z'; ++a) // every pair of letters, in words of their own
        for (char b = 'A'; b <= 'z'; ++b)
            words.push_back(std::string{a, b});
    struct Face {
        const char* family;
        uint16_t weight;
        bool italic;
    };
    for (const Face& f :
         {Face{"sans-serif", 400, false}, Face{"sans-serif", 700, true}, Face{"serif", 400, false},
          Face{"serif", 700, false}, Face{"monospace", 400, true}}) {
        engine::FontDesc font;
        font.family = f.family;
        font.weight = f.weight;
        font.italic = f.italic;
        font.size = 17;
        for (float spacing : {0.f, 2.5f}) {
            size_t differ = 0;
            for (const std::string& word : words) {
                std::vector<FltkGlyph> shaped, laid;
                FltkTextMeasurer::Select(font);
                FltkSetLatinShaping(FltkLatinShaping::kAlways);
                const float whole =
                    FltkLayoutGlyphs(FltkCurrentXftFont(), word, false, &shaped, false, spacing);
                FltkSetLatinShaping(FltkLatinShaping::kDefault);
                const float sum =
                    FltkLayoutGlyphs(FltkCurrentXftFont(), word, false, &laid, false, spacing);
                // Measured alone (the width of a shaped word is kept), twice.
                const float measured =
                    FltkLayoutGlyphs(FltkCurrentXftFont(), word, false, nullptr, false, spacing);
                const float again =
                    FltkLayoutGlyphs(FltkCurrentXftFont(), word, false, nullptr, false, spacing);
                bool same = whole == sum && whole == measured && whole == again &&
                            shaped.size() == laid.size();
                for (size_t i = 0; same && i < laid.size(); ++i)
                    same = shaped[i].index == laid[i].index && shaped[i].x == laid[i].x &&
                           shaped[i].y == laid[i].y;
                if (!same && ++differ <= 5)
                    ADD_FAILURE() << f.family << " " << f.weight << (f.italic ? " italic" : "")
                                  << " spacing " << spacing << ": \"" << word << "\" " << whole
                                  << " shaped, " << sum << " laid out";
            }
            EXPECT_EQ(differ, 0u);
        }
    }
}

// The shaping library is opened with the first text that needs it. Without it, text
// goes unshaped: one glyph per character, each from a font that has it, in the
// direction of its run; with it again, Arabic joins as ever.
TEST_F(ScriptsDisplayTest, WithoutTheShapingLibraryTextGoesUnshaped) {
    const unsigned isolated = GlyphOf("\u0628");
    ASSERT_NE(isolated, 0u);
    text::SetShapingLibraryName("libwavelark-no-such-shaping-library.so.0");
    FltkSetLatinShaping(FltkLatinShaping::kDefault); // forgets the words laid out so far
    auto beh = Glyphs("\u0628\u0628\u0628");
    auto hebrew = Glyphs("\u05D0\u05D1", true);
    auto han = Glyphs("\u4E2D");
    text::SetShapingLibraryName(nullptr);
    FltkSetLatinShaping(FltkLatinShaping::kDefault);

    ASSERT_EQ(beh.size(), 3u);
    for (const FltkGlyph& g : beh)
        EXPECT_EQ(g.index, isolated) << "no joining forms";
    EXPECT_TRUE(beh[0].x < beh[1].x && beh[1].x < beh[2].x);
    ASSERT_EQ(hebrew.size(), 2u);
    EXPECT_EQ(hebrew[0].index, GlyphOf("\u05D1")) << "bet left of alef";
    EXPECT_EQ(hebrew[1].index, GlyphOf("\u05D0"));
    ASSERT_EQ(han.size(), 1u);
    EXPECT_NE(han[0].index, 0u) << "a fallback font's glyph, not the missing-glyph box";
    EXPECT_NE(han[0].font, FltkCurrentXftFont());

    auto joined = Glyphs("\u0628\u0628\u0628");
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_NE(joined[0].index, isolated);
}

} // namespace
