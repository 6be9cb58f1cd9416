/*
 * Turns a list item's number into the text drawn in front of it. MarkerText takes the bare counter
 * from CounterText and adds the punctuation, while CounterText picks a converter by style. Alpha,
 * Roman and Greek work only for positive values, so CounterText checks the range before it calls
 * them.
 */
#include "platform/engine/list_markers.h"

namespace engine {

namespace {

std::string Alpha(int value, char base) {
    std::string out;
    // Letters have no zero digit, so one is taken off before each division: 28 gives 27 % 26 = 1,
    // 'b', then 27 / 26 = 1, 'a', hence "ab". The last letter comes out first, so each goes in at
    // the front.
    for (unsigned v = unsigned(value); v > 0; v = (v - 1) / 26)
        out.insert(out.begin(), char(base + (v - 1) % 26));
    return out;
}

std::string Roman(int value, bool upper) {
    static const struct {
        int value;
        const char* text;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                   {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                   {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    // Taking the largest entry that still fits is enough because the table descends and holds the
    // subtractive pairs: 1994 gives m, cm, xc, iv.
    for (const auto& d : kDigits)
        for (; value >= d.value; value -= d.value)
            out += d.text;
    if (upper)
        for (char& c : out)
            c = char(c - 32);
    return out;
}

std::string Greek(int value) {
    // The 24 lower-case letters, alphabetic numbering as for latin letters.
    static const char* kLetters[] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                                     "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
    std::string out;
    // Same scheme as Alpha in base 24, so 25 gives "αα"; the letters are strings because each
    // takes more than one byte in UTF-8.
    for (unsigned v = unsigned(value); v > 0; v = (v - 1) / 24)
        out.insert(0, kLetters[(v - 1) % 24]);
    return out;
}

} // namespace

std::string CounterText(ListStyleType type, int value) {
    switch (type) {
    case ListStyleType::None:
        return "";
    case ListStyleType::Disc:
        return "\u2022";
    case ListStyleType::Circle:
        return "\u25e6";
    case ListStyleType::Square:
        return "\u25aa";
    case ListStyleType::Decimal:
        return std::to_string(value);
    case ListStyleType::DecimalLeadingZero:
        // Only 0 to 9 get the extra zero; -5 stays "-5".
        return value >= 0 && value < 10 ? "0" + std::to_string(value) : std::to_string(value);
    case ListStyleType::LowerAlpha:
        return value >= 1 ? Alpha(value, 'a') : std::to_string(value);
    case ListStyleType::UpperAlpha:
        return value >= 1 ? Alpha(value, 'A') : std::to_string(value);
    case ListStyleType::LowerRoman:
        return value >= 1 && value < 4000 ? Roman(value, false) : std::to_string(value);
    case ListStyleType::UpperRoman:
        return value >= 1 && value < 4000 ? Roman(value, true) : std::to_string(value);
    case ListStyleType::LowerGreek:
        return value >= 1 ? Greek(value) : std::to_string(value);
    }
    return std::to_string(value);
}

std::string MarkerText(ListStyleType type, int value) {
    if (type == ListStyleType::None)
        return "";
    std::string text = CounterText(type, value);
    if (type != ListStyleType::Disc && type != ListStyleType::Circle &&
        type != ListStyleType::Square)
        text += '.';
    return text + ' ';
}

} // namespace engine
