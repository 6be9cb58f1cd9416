// The fallback cache asks its font source only for what it has not answered before: per
// chosen font and block of 128 characters, and once for a character that no font has.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/text/font_fallback.h"

namespace {

// Fonts as ranges of characters they cover; Find returns the first other font that
// covers the character, the way a font configuration ranks coverage first.
struct FakeFont {
    char32_t from, to;
};

class FakeSource : public text::FontSource {
  public:
    explicit FakeSource(std::vector<FakeFont> fonts) : fonts_(std::move(fonts)) {}
    bool Has(text::FontRef font, char32_t c) override {
        const auto* f = static_cast<const FakeFont*>(font);
        return c >= f->from && c <= f->to;
    }
    text::FontRef Find(text::FontRef chosen, char32_t c) override {
        ++finds;
        for (const FakeFont& f : fonts_)
            if (&f != chosen && c >= f.from && c <= f.to)
                return &f;
        return chosen; // no font covers it: the best match is the chosen one
    }
    const FakeFont* font(size_t i) const { return &fonts_[i]; }
    int finds = 0;

  private:
    std::vector<FakeFont> fonts_;
};

TEST(FontFallbackTest, AnswersArePerFontAndBlock) {
    // 0: Latin only; 1: part of a block; 2: the rest of that block and the next.
    FakeSource source({{0x20, 0x24f}, {0x4e00, 0x4e3f}, {0x4e40, 0x4eff}});
    text::FallbackCache cache;
    struct Step {
        size_t chosen;
        char32_t c;
        int font;  // the font answered, -1 for none
        int finds; // how often the source was asked to find one so far
    };
    const Step steps[] = {
        {0, 0x4e01, 1, 1}, // the first character of a block is looked for
        {0, 0x4e30, 1, 1}, // its block's font has the next one: no lookup
        {0, 0x4e50, 2, 2}, // same block, but the font found lacks it: looked for, kept too
        {0, 0x4e02, 1, 2}, // both fonts of the block are tried first
        {0, 0x4e60, 2, 2},  {0, 0x4e80, 2, 3}, // the next block starts with a lookup
        {0, 0x0e01, -1, 4},                    // no font has it: asked once ...
        {0, 0x0e01, -1, 4},                    // ... and remembered
        {1, 0x4e50, 2, 5},                     // another chosen font keeps answers of its own
        {1, 0x4e51, 2, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "U+" << std::hex << uint32_t(s.c) << " from font " << s.chosen);
        text::FontRef got = cache.FontFor(source.font(s.chosen), s.c, source);
        EXPECT_EQ(got, s.font < 0 ? nullptr : source.font(size_t(s.font)));
        EXPECT_EQ(source.finds, s.finds);
    }
    EXPECT_EQ(cache.lookups(), size_t(source.finds));
    cache.Clear();
    cache.FontFor(source.font(0), 0x4e01, source);
    EXPECT_EQ(source.finds, 6) << "a cleared cache asks again";
}

} // namespace
