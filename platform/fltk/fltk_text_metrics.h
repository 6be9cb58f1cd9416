// The page engine's text measuring on the toolkit's fonts: a font description of the
// engine becomes one of the toolkit's faces (sans-serif, serif or monospace, bold and
// italic) at a whole pixel size, measured as the pane then draws it.
#pragma once
#include <string>
#include <vector>

#include "platform/engine/text_metrics.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

class FltkTextMeasurer : public engine::TextMeasurer {
  public:
    engine::FontMetrics Metrics(const engine::FontDesc& font) override;
    float Width(const engine::FontDesc& font, std::string_view utf8) override;
    float SpacedWidth(const engine::FontDesc& font, std::string_view utf8,
                      float letter_spacing) override;
    // Makes `font` the page font drawing goes in (for drawing with what was measured;
    // FltkCurrentXftFont names it).
    static void Select(const engine::FontDesc& font);
    // Makes `font` the toolkit's current font, for the toolkit's own text drawing.
    static void SelectToolkitFont(const engine::FontDesc& font);

  private:
    // All zero is an empty slot (no word is empty), so that the table is made of
    // zeroed pages that take memory only as words come into them.
    struct KeptWidth {
        uint32_t facePx;
        float width;
        uint8_t length; // of word; 0: none kept yet
        char word[23];
    };
    struct FreeSlots {
        void operator()(KeptWidth* p) const { std::free(p); }
    };
    static constexpr size_t kKeptSlots = 1 << 12;
    std::unordered_map<uint32_t, engine::FontMetrics> m_metrics;
    std::unique_ptr<KeptWidth[], FreeSlots> m_widths; // made on first use
    static constexpr int kFaces = 16, kSizes = 201;   // the faces Select picks, 0..200 px
    float XHeight(int face, int size, float ascent);
    std::vector<float> m_xHeights; // per face and size; -1 until measured
};

// Small capitals: `utf8` in pieces, its lower-case letters raised to capitals in a face
// of 70% the size, the rest as written; each piece with the font it is drawn in. Text of
// a font without small capitals is one piece.
struct FltkCapsPiece {
    std::string text;
    engine::FontDesc font;
};
std::vector<FltkCapsPiece> FltkSmallCapsPieces(const engine::FontDesc& font, std::string_view utf8);
