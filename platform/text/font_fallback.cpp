/*
 * Answers from the fonts kept for the block, then from the known misses, and only then through the
 * source's slow search.
 */
#include "platform/text/font_fallback.h"

namespace text {

FontRef FallbackCache::FontFor(FontRef chosen, char32_t c, FontSource& source) {
    // U+0E01 is 3585, so its block is 28.
    const uint32_t block = uint32_t(c) >> 7;
    std::vector<Entry>& bucket = blocks_[Key(chosen, block)];
    Entry* entry = nullptr;
    // Different fonts and blocks can share a key, so the entry's own fields decide.
    for (Entry& e : bucket)
        if (e.chosen == chosen && e.block == block)
            entry = &e;
    if (entry)
        for (FontRef f : entry->fonts)
            if (source.Has(f, c))
                return f;
    if (missing_.count({chosen, c}))
        return nullptr;
    ++lookups_;
    FontRef found = source.Find(chosen, c);
    if (!found || !source.Has(found, c)) {
        missing_.insert({chosen, c});
        return nullptr;
    }
    if (!entry) {
        bucket.push_back({chosen, block, {}});
        entry = &bucket.back();
    }
    if (entry->fonts.size() < kFontsPerBlock)
        entry->fonts.push_back(found);
    return found;
}

// Forgets fonts and misses alike; lookups_ keeps its count.
void FallbackCache::Clear() {
    blocks_.clear();
    missing_.clear();
}

} // namespace text
