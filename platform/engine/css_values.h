// Values: lengths (with calc()), numbers and colours read from declaration tokens, and
// each property's value applied to the computed style being built.
#pragma once

#include "platform/engine/computed_style.h"
#include "platform/engine/css_properties.h"
#include "platform/engine/css_tokenizer.h"

namespace engine {

// What relative units resolve against.
struct ValueContext {
    float font_size = 16;        // em: the element's font size (the parent's, for font-size)
    float root_font_size = 16;   // rem
    float viewport_width = 800;  // vw
    float viewport_height = 600; // vh
    float x_height = 8;          // ex, where no font metrics are given
    float zero_width = 8;        // ch, where no font metrics are given
    float zoom = 1;              // multiplies absolute lengths
    // The font's own x-height and "0" width, asked only when an ex or ch length needs
    // them: finding them opens the font, which most styles never use.
    const FontMetricsQuery* metrics = nullptr;
    const ComputedStyle* metrics_of = nullptr;

    float XHeight() const { return metrics ? metrics->XHeight(*metrics_of) : x_height; }
    float ZeroWidth() const { return metrics ? metrics->ZeroWidth(*metrics_of) : zero_width; }
};

// A length or percentage (or calc() of them) at p, moving p past it. Numbers alone are
// refused except 0 (and, with `quirky_numbers`, any number as px).
bool ParseLength(const Token*& p, const Token* e, const ValueContext& ctx, Length* out,
                 bool allow_percent = true, bool quirky_numbers = false);
bool ParseColor(const Token*& p, const Token* e, Color* out, bool* is_current);
Color ParseColorText(std::string_view text, bool* ok);

// The style under construction for one element: the parent's and the initial style to
// inherit from, and which colours are still currentColor.
struct StyleBuilder {
    ComputedStyle& style;
    const ComputedStyle& parent;
    const ComputedStyle& initial;
    ValueContext ctx;
    bool border_color_current[4] = {true, true, true, true}; // top, right, bottom, left
    bool decoration_color_current = true;
    bool font_size_set = false;
};

// Applies a longhand or shorthand value (tokens without the surrounding whitespace);
// false when the value is not valid for the property (nothing is changed then).
bool ApplyValue(PropertyId id, const Token* begin, const Token* end, StyleBuilder& b);
// The grid properties' values (css_grid_values.cpp), as ApplyValue.
bool ApplyGridValue(PropertyId id, const Token* begin, const Token* end, StyleBuilder& b);
// inherit, initial and unset for one property (longhand or shorthand).
void ApplyKeyword(PropertyId id, bool inherit, StyleBuilder& b);
// Whether the property only concerns the font (so it is applied before em resolves).
bool IsFontProperty(PropertyId id);

} // namespace engine
