// The page's fonts on the display: a face is matched once, and its other sizes are the
// same font file as a full match at that size would choose, at their own size.
#include <gtest/gtest.h>

#include <string>

#include "desktop/main_frame_pane.h"
#include "platform/engine/text_metrics.h"
#include "platform/fltk/fltk_glyph_layout.h"
#include "platform/fltk/fltk_page_fonts.h"
#include "platform/fltk/fltk_text_metrics.h"

#include "platform/fltk/fltk_draw.h" // last: its X11 names would clash with the ones above

namespace {

class PageFontsDisplayTest : public MainFramePaneTest {
  protected:
    void SetUp() override { OpenFrame(""); }
};

// The toolkit's own full match of `face` at `px`.
FltkFontFile MatchedWhole(int face, int px) {
    fl_font(face, px);
    _XftFont* kept = FltkSelectedPageFont();
    FltkSelectedPageFont() = nullptr; // the toolkit's current font, not the page's
    FltkFontFile out = FltkFileOf(FltkCurrentXftFont());
    FltkSelectedPageFont() = kept;
    return out;
}

TEST_F(PageFontsDisplayTest, EachSizeOfAFaceIsTheFontAFullMatchChooses) {
    struct Case {
        int face;
        int first, other;
    } cases[] = {
        {FL_HELVETICA, 16, 40},
        {FL_TIMES_BOLD, 12, 9},
        {FL_COURIER_ITALIC, 14, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        _XftFont* first = FltkPageFont(c.face, c.first);
        _XftFont* other = FltkPageFont(c.face, c.other);
        ASSERT_TRUE(first && other);
        EXPECT_NE(first, other);
        EXPECT_EQ(FltkPageFont(c.face, c.other), other) << "kept for the session";
        const FltkFontFile a = FltkFileOf(first), b = FltkFileOf(other);
        EXPECT_FALSE(a.file.empty());
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.pixel_size, c.first);
        EXPECT_EQ(b.pixel_size, c.other);
        // Its glyphs are of its own size.
        const float wide = FltkLayoutGlyphs(first, "MMMMMMMMMM", false, nullptr);
        const float narrow = FltkLayoutGlyphs(other, "MMMMMMMMMM", false, nullptr);
        EXPECT_NEAR(narrow / wide, float(c.other) / float(c.first), 0.1f);
        // What the font configuration chooses when asked again at the other size.
        const FltkFontFile whole = MatchedWhole(c.face, c.other);
        EXPECT_EQ(whole.file, b.file);
        EXPECT_EQ(whole.index, b.index);
    }
}

} // namespace
