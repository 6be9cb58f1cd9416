// How the page engine measures text: a small interface the toolkit side implements.
//
// Layout never talks to a font library itself. It describes the font a piece of text is
// drawn in and asks for the font's vertical metrics and the advance width of a run of
// UTF-8 text. The window backends answer from their real fonts; the tests answer from
// a fixed-metric measurer so every box is exact.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// The font a run of text is drawn in, as layout knows it.
struct FontDesc {
    std::string_view family; // comma-separated family names, generic names in lower case
    float size = 16;         // px, zoom applied
    uint16_t weight = 400;   // 100..900
    bool italic = false;
    bool small_caps = false;

    bool operator==(const FontDesc&) const = default;
};

// Vertical metrics of a font, in px. ascent and descent are positive distances from the
// baseline; line_gap is the font's own extra leading, used for `line-height: normal`.
struct FontMetrics {
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float x_height = 0;
};

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    virtual FontMetrics Metrics(const FontDesc& font) = 0;
    // The advance width of `utf8` drawn in `font`, without letter- or word-spacing.
    virtual float Width(const FontDesc& font, std::string_view utf8) = 0;
    // The same with `letter_spacing` px after each character; a measurer of real fonts
    // also turns optional ligatures off for it and keeps joining letters together.
    virtual float SpacedWidth(const FontDesc& font, std::string_view utf8, float letter_spacing) {
        if (letter_spacing == 0)
            return Width(font, utf8);
        size_t code_points = 0;
        for (char c : utf8)
            code_points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return Width(font, utf8) + letter_spacing * float(code_points);
    }
};

} // namespace engine
