// Which font draws a character that the chosen font has no glyph for.
//
// Asking the font configuration for a font that covers a character is slow (it walks
// every installed font), so the answers are kept per chosen font and block of 128
// characters: the next character of the same block tries the fonts found for the block
// before, and a character that no font has is asked for only once. The fonts themselves
// are opaque here: a FontSource says what each font covers and finds new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace text {

using FontRef = const void*; // a font of the FontSource's own, never null for a real font

class FontSource {
  public:
    virtual ~FontSource() = default;
    virtual bool Has(FontRef font, char32_t c) = 0;
    // A font like `chosen` (family, weight, slant, size) that covers `c`, or null.
    virtual FontRef Find(FontRef chosen, char32_t c) = 0;
};

class FallbackCache {
  public:
    // The font to draw `c` in when `chosen` lacks it: a font found before for this font
    // and block when it has `c`, else a new one from `source`; null when no font has it.
    FontRef FontFor(FontRef chosen, char32_t c, FontSource& source);
    void Clear();
    size_t lookups() const { return lookups_; } // how often the source was asked to find one

  private:
    static uint64_t Key(FontRef font, uint32_t value) {
        return (uint64_t(reinterpret_cast<uintptr_t>(font)) << 24) ^ value;
    }
    // At most this many fonts per block: past it a block's characters are asked for
    // one by one (nothing is kept), which only pages mixing very many fonts meet.
    static constexpr size_t kFontsPerBlock = 6;
    struct Entry {
        FontRef chosen;
        uint32_t block;
        std::vector<FontRef> fonts;
    };
    std::unordered_map<uint64_t, std::vector<Entry>> blocks_;
    struct Missing {
        FontRef chosen;
        char32_t c;
        bool operator==(const Missing&) const = default;
    };
    struct MissingHash {
        size_t operator()(const Missing& m) const {
            return std::hash<uint64_t>()(Key(m.chosen, m.c));
        }
    };
    std::unordered_set<Missing, MissingHash> missing_;
    size_t lookups_ = 0;
};

} // namespace text
