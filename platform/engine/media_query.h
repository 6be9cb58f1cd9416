// Media queries: the media types and features a screen browser answers, evaluated against
// the viewport and the colour scheme (light unless told otherwise).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/css_tokenizer.h"

namespace engine {

struct MediaEnvironment {
    float width = 800; // px
    float height = 600;
    bool dark = false;
    float em = 16; // the initial font size, for em in queries
};

struct MediaFeature {
    enum Name : uint8_t {
        Width,
        Height,
        AspectRatio,
        Orientation,
        PrefersColorScheme,
        Color,
        Monochrome,
        Resolution,
        Hover,
        Pointer,
        PrefersReducedMotion,
        Grid,
        Scan,
        Unknown, // a feature we do not know: the query is false
    };
    enum Compare : uint8_t { Exists, Equal, Min, Max, Less, Greater };
    Name name = Unknown;
    Compare compare = Exists;
    float value = 0;     // px, ratio, dppx or number
    std::string keyword; // orientation, prefers-color-scheme, hover, pointer
};

struct MediaQuery {
    bool negated = false;
    bool never = false; // an unknown or print-only type, or a query that could not parse
    std::vector<MediaFeature> features; // all must hold
};

struct MediaQueryList {
    std::vector<MediaQuery> queries; // any may hold; empty matches everything
    bool Matches(const MediaEnvironment& env) const;
};

MediaQueryList ParseMediaQueryList(const Token* begin, const Token* end);
MediaQueryList ParseMediaQueryList(std::string_view text);

} // namespace engine
