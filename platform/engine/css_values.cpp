// Property values: each property's syntax read from tokens into computed values.
#include "platform/engine/css_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Turns the tokens of one CSS property value into fields of a ComputedStyle. ApplyValue switches
// on the property and hands the token range [b, e) to small parsers for keywords, lengths, colours
// and shorthands; ApplyKeyword serves inherit and initial by copying fields from the parent or
// initial style. The parsers share one convention: false means the value is invalid, and range
// parsers that take the pointer by reference move it past what they read. Font size, direction and
// text colour have to be in the style before the properties that read them (em lengths, inline
// sides, currentcolor backgrounds). Whether a border or decoration colour is currentcolor is kept
// as a flag in the StyleBuilder beside the stored colour.
const Token* Skip(const Token* p, const Token* e) {
    while (p != e && p->type == TokenType::Whitespace)
        ++p;
    return p;
}

// Splits [b, e) into components at top-level whitespace (functions kept whole).
struct Parts {
    // Component i is the half-open token range [b[i], e[i]) inside the caller's array, so nothing
    // is owned or copied. Entries from n upward are left uninitialised and must not be read.
    const Token* b[12];
    const Token* e[12];
    int n = 0;
    // Set when a thirteenth component was met. The first twelve stay valid, so a caller that
    // accepts more than a handful of parts has to test this flag; one that rejects n above 4 is
    // already covered by n being 12.
    bool overflow = false;
};

// Returns one past the component starting at p, which must not be e because p is read at once. A
// function or bracket runs to its matching close, with round and square brackets sharing one depth
// counter. An unclosed one returns e, so a caller that needs the closing bracket has to look at
// the token before the returned pointer.
const Token* EndOfComponent(const Token* p, const Token* e) {
    if (p->type == TokenType::Function || p->type == TokenType::OpenParen ||
        p->type == TokenType::OpenSquare) {
        int depth = 1;
        for (++p; p != e; ++p) {
            if (p->type == TokenType::Function || p->type == TokenType::OpenParen ||
                p->type == TokenType::OpenSquare)
                ++depth;
            else if ((p->type == TokenType::CloseParen || p->type == TokenType::CloseSquare) &&
                     --depth == 0)
                return p + 1;
        }
        // The range ran out before the depth came back to zero; the rest of the value counts as
        // one component.
        return e;
    }
    return p + 1;
}

// Each top-level token outside brackets is a component of its own, even with no space around it:
// "10px/20px" gives the three parts 10px, / and 20px, which is how the background shorthand finds
// its slash. Commas are parts too unless commas_separate is set, in which case one comma after a
// component is swallowed. An empty or blank range gives n == 0.
Parts Split(const Token* p, const Token* e, bool commas_separate = false) {
    Parts parts;
    p = Skip(p, e);
    while (p != e) {
        if (parts.n == 12) {
            parts.overflow = true;
            break;
        }
        const Token* end = EndOfComponent(p, e);
        parts.b[parts.n] = p;
        parts.e[parts.n] = end;
        ++parts.n;
        p = Skip(end, e);
        if (commas_separate && p != e && p->type == TokenType::Comma)
            p = Skip(p + 1, e);
    }
    return parts;
}

// Succeeds when the range holds exactly one identifier, ignoring whitespace on both sides, and
// returns it in lower case so callers can compare with plain lower-case literals. " AUTO " gives
// "auto"; "auto none" and an empty range fail and leave *out alone.
bool OneIdent(const Token* b, const Token* e, std::string* out) {
    b = Skip(b, e);
    if (b == e || b->type != TokenType::Ident || Skip(b + 1, e) != e)
        return false;
    *out = AsciiLower(b->value);
    return true;
}

template <typename T> struct Keyword {
    // Has to be written in lower case, because the value is lower-cased before the comparison and
    // the name is not.
    const char* name;
    T value;
};

// Scans the table from the start and takes the first match, so two names may map to one value as
// aliases. *out is written on a match alone, which lets callers pass a style field directly
// without harming it when the keyword is unknown.
template <typename T, size_t N>
bool ApplyKeywordValue(const Token* b, const Token* e, const Keyword<T> (&table)[N], T* out) {
    std::string k;
    if (!OneIdent(b, e, &k))
        return false;
    for (const auto& entry : table)
        if (k == entry.name) {
            *out = entry.value;
            return true;
        }
    return false;
}

// ---- lengths and calc() ----

struct CalcValue {
    // A result is either a plain number (is_number, held in number) or a length held as px plus
    // percent. The percentage stays separate because its basis is not known while parsing:
    // calc(100% - 20px) ends as percent 100 and px -20.
    float px = 0, percent = 0, number = 0;
    bool is_number = false;
};

// Converts a dimension to device px. Absolute units are multiplied by the zoom, while
// font-relative and viewport units use the context's sizes as they stand. At zoom 1, 12pt is 12 *
// 96 / 72 = 16 px and 25.4mm is 96 px. An unknown unit returns false, which makes the whole value
// invalid.
bool UnitToPx(std::string_view unit, double v, const ValueContext& c, float* px) {
    std::string u = AsciiLower(unit);
    double r;
    if (u == "px")
        r = v * c.zoom;
    else if (u == "em")
        r = v * c.font_size;
    else if (u == "rem")
        r = v * c.root_font_size;
    else if (u == "ex")
        r = v * c.XHeight();
    else if (u == "ch")
        r = v * c.ZeroWidth();
    else if (u == "pt")
        r = v * 96.0 / 72.0 * c.zoom;
    else if (u == "pc")
        r = v * 16 * c.zoom;
    else if (u == "in")
        r = v * 96 * c.zoom;
    else if (u == "cm")
        r = v * 96 / 2.54 * c.zoom;
    else if (u == "mm")
        r = v * 96 / 25.4 * c.zoom;
    else if (u == "q")
        r = v * 96 / 101.6 * c.zoom;
    else if (u == "vw")
        r = v * c.viewport_width / 100;
    else if (u == "vh")
        r = v * c.viewport_height / 100;
    else if (u == "vmin")
        r = v * std::min(c.viewport_width, c.viewport_height) / 100;
    else if (u == "vmax")
        r = v * std::max(c.viewport_width, c.viewport_height) / 100;
    else
        return false;
    // This has to come before the clamp, which would turn an infinity into an ordinary 1e7 and let
    // a NaN through unchanged.
    if (!std::isfinite(r))
        return false;
    *px = static_cast<float>(std::clamp(r, -1e7, 1e7));
    return true;
}

// Recursive-descent evaluator for math functions: Sum calls Product, Product calls Unit, and Unit
// calls Sum again for brackets and function arguments, which gives * and / their precedence over +
// and -. The three share the cursor p_. A failure leaves the cursor and the depth where they were,
// so an instance must be dropped after the first false. The context is held by reference and has
// to outlive the object.
class Calc {
  public:
    Calc(const Token* p, const Token* e, const ValueContext& c) : p_(p), e_(e), c_(c) {}

    // Evaluates terms joined by + and - and stops at the first other token without complaint, such
    // as a comma or closing bracket. The caller therefore has to check what follows, through AtEnd
    // or by testing for the bracket.
    bool Sum(CalcValue* out) {
        // Bounds the recursion, since nested brackets come back here through Unit. The outermost
        // sum counts as level 1, so level 33 is refused instead of letting a deeply nested value
        // use up the stack.
        if (++depth_ > 32)
            return false;
        CalcValue acc;
        if (!Product(&acc))
            return false;
        for (;;) {
            Space();
            if (p_ == e_ || !(p_->IsDelim('+') || p_->IsDelim('-')))
                break;
            bool minus = p_->IsDelim('-');
            ++p_;
            CalcValue rhs;
            // Both sides must be of the same kind: calc(1 + 2px) fails here, and so does calc(0 +
            // 2px), as a bare zero is still a number inside calc.
            if (!Product(&rhs) || rhs.is_number != acc.is_number)
                return false;
            float s = minus ? -1.f : 1.f;
            acc.px += s * rhs.px;
            acc.percent += s * rhs.percent;
            acc.number += s * rhs.number;
        }
        --depth_;
        *out = acc;
        return true;
    }

    // Skips trailing whitespace and tells whether the whole range was used. Call it after Sum,
    // which leaves unread tokens in place.
    bool AtEnd() {
        Space();
        return p_ == e_;
    }

  private:
    void Space() {
        while (p_ != e_ && p_->type == TokenType::Whitespace)
            ++p_;
    }

    // Evaluates factors joined by * and / from left to right. At most one factor of a product may
    // be a length, because the result has no way to express squared units.
    bool Product(CalcValue* out) {
        CalcValue acc;
        if (!Unit(&acc))
            return false;
        for (;;) {
            Space();
            if (p_ == e_ || !(p_->IsDelim('*') || p_->IsDelim('/')))
                break;
            bool divide = p_->IsDelim('/');
            ++p_;
            CalcValue rhs;
            if (!Unit(&rhs))
                return false;
            if (divide) {
                // A divisor has to be a non-zero plain number; dividing by a length or by zero
                // makes the value invalid.
                if (!rhs.is_number || rhs.number == 0)
                    return false;
                // The three parts are scaled together because the ones that do not apply are zero,
                // so no test on the kind of acc is needed.
                acc.px /= rhs.number, acc.percent /= rhs.number, acc.number /= rhs.number;
            } else if (rhs.is_number) {
                acc.px *= rhs.number, acc.percent *= rhs.number, acc.number *= rhs.number;
            } else if (acc.is_number) {
                // Number times length: the factor is saved first because acc is then replaced by
                // the length, which also clears is_number. For calc(2 * 3px), k is 2, acc becomes
                // 3 px and ends as 6 px.
                float k = acc.number;
                acc = rhs;
                acc.px *= k, acc.percent *= k;
            } else {
                return false; // length times length
            }
        }
        *out = acc;
        return true;
    }

    // Reads one operand: a number, percentage, dimension, bracketed sum, nested calc() or
    // min/max/clamp. *out is expected to arrive freshly constructed, since the simple cases fill
    // in one part and rely on the others being zero.
    bool Unit(CalcValue* out) {
        Space();
        if (p_ == e_)
            return false;
        const Token& t = *p_;
        if (t.type == TokenType::Number) {
            out->is_number = true;
            out->number = static_cast<float>(t.number);
            ++p_;
            return true;
        }
        if (t.type == TokenType::Percentage) {
            out->percent = static_cast<float>(t.number);
            ++p_;
            return true;
        }
        if (t.type == TokenType::Dimension) {
            ++p_;
            return UnitToPx(t.value, t.number, c_, &out->px);
        }
        // Plain brackets and a nested calc() mean the same here. The function token includes its
        // opening bracket, so stepping over one token reaches the content in both cases.
        if (t.type == TokenType::OpenParen || t.IsFunction("calc")) {
            ++p_;
            if (!Sum(out))
                return false;
            Space();
            if (p_ == e_ || p_->type != TokenType::CloseParen)
                return false;
            ++p_;
            return true;
        }
        if (t.IsFunction("min") || t.IsFunction("max") || t.IsFunction("clamp")) {
            // Comparable only without percentages: the basis is not known here.
            bool is_min = t.IsFunction("min"), is_clamp = t.IsFunction("clamp");
            // t refers to the token the cursor is leaving, so the function name is read into the
            // flags before this point.
            ++p_;
            std::vector<CalcValue> args;
            for (;;) {
                CalcValue v;
                // Sum stops at the comma between arguments, so each pass of the loop reads one
                // argument. A percentage cannot be ordered against px without its basis and makes
                // the value invalid.
                if (!Sum(&v) || v.percent != 0)
                    return false;
                args.push_back(v);
                Space();
                if (p_ != e_ && p_->type == TokenType::Comma) {
                    ++p_;
                    continue;
                }
                break;
            }
            if (p_ == e_ || p_->type != TokenType::CloseParen)
                return false;
            ++p_;
            if (is_clamp) {
                if (args.size() != 3)
                    return false;
                CalcValue r = args[1];
                // The lower bound is applied last and so wins over the upper one: clamp(30px, 5px,
                // 20px) takes min(5, 20) = 5 and then max(30, 5) = 30.
                r.px = std::max(args[0].px, std::min(args[1].px, args[2].px));
                r.number = std::max(args[0].number, std::min(args[1].number, args[2].number));
                *out = r;
                return true;
            }
            CalcValue r = args[0];
            for (const auto& a : args) {
                // Numbers and lengths cannot be compared, so min(1, 2px) is rejected. The first
                // argument is also compared with itself, which changes nothing.
                if (a.is_number != r.is_number)
                    return false;
                r.px = is_min ? std::min(r.px, a.px) : std::max(r.px, a.px);
                r.number = is_min ? std::min(r.number, a.number) : std::max(r.number, a.number);
            }
            *out = r;
            return true;
        }
        return false;
    }

    const Token* p_;
    const Token* e_;
    const ValueContext& c_;
    int depth_ = 0;
};

// Reads a number or a calc() that comes out as one, moving p past it. On failure p has moved over
// leading whitespace at most, so the caller can try another syntax from the same place. Trailing
// tokens are not checked here.
bool ParseNumber(const Token*& p, const Token* e, float* out) {
    p = Skip(p, e);
    if (p == e)
        return false;
    if (p->type == TokenType::Number) {
        *out = static_cast<float>(p->number);
        ++p;
        return true;
    }
    if (p->IsFunction("calc")) {
        const Token* end = EndOfComponent(p, e);
        // A default context is enough: the evaluator has no operation that turns a length into a
        // number, so the context's sizes cannot reach a result that passes the is_number test
        // below.
        ValueContext c;
        Calc calc(p + 1, end - 1, c);
        CalcValue v;
        if (!calc.Sum(&v) || !calc.AtEnd() || !v.is_number)
            return false;
        *out = v.number;
        p = end;
        return true;
    }
    return false;
}

// ---- colours ----

struct NamedColor {
    // Lower case, as lookups compare it with an already lower-cased identifier.
    const char* name;
    // Packed as 0xRRGGBB without alpha; tomato, 0xff6347, unpacks to red 255, green 99 and blue
    // 71.
    uint32_t rgb;
};
// Searched from the top by NamedColorValue. Spelling variants such as gray and grey have entries
// of their own. "transparent" is not here because an entry cannot carry alpha; the lookup handles
// it separately.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", 0xf0f8ff},
    {"antiquewhite", 0xfaebd7},
    {"aqua", 0x00ffff},
    {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff},
    {"beige", 0xf5f5dc},
    {"bisque", 0xffe4c4},
    {"black", 0x000000},
    {"blanchedalmond", 0xffebcd},
    {"blue", 0x0000ff},
    {"blueviolet", 0x8a2be2},
    {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887},
    {"cadetblue", 0x5f9ea0},
    {"chartreuse", 0x7fff00},
    {"chocolate", 0xd2691e},
    {"coral", 0xff7f50},
    {"cornflowerblue", 0x6495ed},
    {"cornsilk", 0xfff8dc},
    {"crimson", 0xdc143c},
    {"cyan", 0x00ffff},
    {"darkblue", 0x00008b},
    {"darkcyan", 0x008b8b},
    {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9},
    {"darkgreen", 0x006400},
    {"darkgrey", 0xa9a9a9},
    {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b},
    {"darkolivegreen", 0x556b2f},
    {"darkorange", 0xff8c00},
    {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000},
    {"darksalmon", 0xe9967a},
    {"darkseagreen", 0x8fbc8f},
    {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f},
    {"darkslategrey", 0x2f4f4f},
    {"darkturquoise", 0x00ced1},
    {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493},
    {"deepskyblue", 0x00bfff},
    {"dimgray", 0x696969},
    {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff},
    {"firebrick", 0xb22222},
    {"floralwhite", 0xfffaf0},
    {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff},
    {"gainsboro", 0xdcdcdc},
    {"ghostwhite", 0xf8f8ff},
    {"gold", 0xffd700},
    {"goldenrod", 0xdaa520},
    {"gray", 0x808080},
    {"green", 0x008000},
    {"greenyellow", 0xadff2f},
    {"grey", 0x808080},
    {"honeydew", 0xf0fff0},
    {"hotpink", 0xff69b4},
    {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082},
    {"ivory", 0xfffff0},
    {"khaki", 0xf0e68c},
    {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5},
    {"lawngreen", 0x7cfc00},
    {"lemonchiffon", 0xfffacd},
    {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080},
    {"lightcyan", 0xe0ffff},
    {"lightgoldenrodyellow", 0xfafad2},
    {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90},
    {"lightgrey", 0xd3d3d3},
    {"lightpink", 0xffb6c1},
    {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa},
    {"lightskyblue", 0x87cefa},
    {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de},
    {"lightyellow", 0xffffe0},
    {"lime", 0x00ff00},
    {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6},
    {"magenta", 0xff00ff},
    {"maroon", 0x800000},
    {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd},
    {"mediumorchid", 0xba55d3},
    {"mediumpurple", 0x9370db},
    {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee},
    {"mediumspringgreen", 0x00fa9a},
    {"mediumturquoise", 0x48d1cc},
    {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970},
    {"mintcream", 0xf5fffa},
    {"mistyrose", 0xffe4e1},
    {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead},
    {"navy", 0x000080},
    {"oldlace", 0xfdf5e6},
    {"olive", 0x808000},
    {"olivedrab", 0x6b8e23},
    {"orange", 0xffa500},
    {"orangered", 0xff4500},
    {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa},
    {"palegreen", 0x98fb98},
    {"paleturquoise", 0xafeeee},
    {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5},
    {"peachpuff", 0xffdab9},
    {"peru", 0xcd853f},
    {"pink", 0xffc0cb},
    {"plum", 0xdda0dd},
    {"powderblue", 0xb0e0e6},
    {"purple", 0x800080},
    {"rebeccapurple", 0x663399},
    {"red", 0xff0000},
    {"rosybrown", 0xbc8f8f},
    {"royalblue", 0x4169e1},
    {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072},
    {"sandybrown", 0xf4a460},
    {"seagreen", 0x2e8b57},
    {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d},
    {"silver", 0xc0c0c0},
    {"skyblue", 0x87ceeb},
    {"slateblue", 0x6a5acd},
    {"slategray", 0x708090},
    {"slategrey", 0x708090},
    {"snow", 0xfffafa},
    {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4},
    {"tan", 0xd2b48c},
    {"teal", 0x008080},
    {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347},
    {"turquoise", 0x40e0d0},
    {"violet", 0xee82ee},
    {"wheat", 0xf5deb3},
    {"white", 0xffffff},
    {"whitesmoke", 0xf5f5f5},
    {"yellow", 0xffff00},
    {"yellowgreen", 0x9acd32},
};

// Returns 0 to 15, or -1 for a character that is not a hexadecimal digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting bit 0x20 folds A-F onto a-f ('F' is 0x46 and becomes 0x66). Digits have already
    // returned, so this affects only the other characters.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Takes the digits without the leading #. Lengths of 3, 4, 6 and 8 are accepted; the fourth digit
// or fourth pair is alpha, and without it the colour is opaque.
bool HexColor(std::string_view h, Color* out) {
    // Every character is checked before any is converted, because the lambda below casts to
    // uint8_t and would turn the -1 for a bad digit into 255.
    for (char c : h)
        if (HexDigit(c) < 0)
            return false;
    auto d = [&h](size_t i) { return static_cast<uint8_t>(HexDigit(h[i])); };
    switch (h.size()) {
    // Multiplying by 17 repeats the digit, as the short form means: a is 10, 10 * 17 = 170 = 0xaa,
    // and f gives 255.
    case 3:
    case 4:
        *out = Color::Rgb(d(0) * 17, d(1) * 17, d(2) * 17, h.size() == 4 ? d(3) * 17 : 255);
        return true;
    // Two digits per channel, high one first: "80" gives 8 * 16 + 0 = 128.
    case 6:
    case 8:
        *out = Color::Rgb(d(0) * 16 + d(1), d(2) * 16 + d(3), d(4) * 16 + d(5),
                          h.size() == 8 ? d(6) * 16 + d(7) : 255);
        return true;
    }
    return false;
}

// Clamps before the cast, since a value outside 0 to 255 would not survive the conversion to
// uint8_t. Halves round away from zero, so 127.5 becomes 128.
uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 255.f)));
}

// Gives one channel as a fraction from a hue in turns. m1 and m2 are the lowest and highest values
// the channel can take; it ramps up over the first sixth, holds m2 to one half, ramps down to two
// thirds and then stays at m1.
float HueToRgb(float m1, float m2, float h) {
    // Callers shift the hue by a third of a turn for red and blue, which can put it just outside 0
    // to 1, so a single wrap in either direction is enough.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    // With m1 0.2, m2 0.8 and h 1/12 the channel is halfway up the ramp: 0.2 + 0.6 * 0.5 = 0.5.
    if (h * 6 < 1)
        return m1 + (m2 - m1) * h * 6;
    if (h * 2 < 1)
        return m2;
    if (h * 3 < 2)
        return m1 + (m2 - m1) * (2.f / 3 - h) * 6;
    return m1;
}

// rgb()/rgba()/hsl()/hsla(), comma or space separated, alpha after ',' or '/'.
bool ColorFunction(const Token* p, const Token* e, bool hsl, Color* out) {
    // Components are gathered here first and interpreted once the count is known. Alpha starts at
    // 1, so a colour with three components is opaque.
    float v[4] = {0, 0, 0, 1};
    bool pct[4] = {false, false, false, false};
    int n = 0;
    p = Skip(p, e);
    while (p != e && n < 4) {
        const Token& t = *p;
        if (t.type == TokenType::Number) {
            v[n] = static_cast<float>(t.number);
        } else if (t.type == TokenType::Percentage) {
            v[n] = static_cast<float>(t.number);
            pct[n] = true;
        } else if (t.type == TokenType::Dimension && hsl && n == 0) {
            // The hue alone may carry an angle unit, and it is brought to degrees: 0.5turn is 180
            // and 100grad is 90. A hue without a unit is taken as degrees already.
            std::string u = AsciiLower(t.value);
            double d = t.number;
            if (u == "deg")
                v[0] = static_cast<float>(d);
            else if (u == "rad")
                v[0] = static_cast<float>(d * 180 / M_PI);
            else if (u == "grad")
                v[0] = static_cast<float>(d * 0.9);
            else if (u == "turn")
                v[0] = static_cast<float>(d * 360);
            else
                return false;
        } else if (t.IsIdent("none")) {
            // "none" counts as zero for whichever component it replaces, alpha included.
            v[n] = 0;
        } else {
            return false;
        }
        ++n;
        p = Skip(p + 1, e);
        if (p != e && (p->type == TokenType::Comma || p->IsDelim('/')))
            p = Skip(p + 1, e);
    }
    // Tokens still left mean a fifth component, and fewer than three components do not make a
    // colour. Alpha is the one part that may be missing.
    if (p != e || n < 3)
        return false;
    // Alpha is either a fraction or a percentage: 0.5 and 50% both become 0.5, which scales to
    // 127.5 and rounds to 128.
    float alpha = pct[3] ? v[3] / 100 : v[3];
    uint8_t a = Channel(alpha * 255);
    if (!hsl) {
        float c[3];
        // Percentages scale to the channel range, so 50% becomes 127.5; plain numbers are already
        // on the 0 to 255 scale. Channel clamps both, so rgb(300, 0, 0) is plain red.
        for (int i = 0; i < 3; ++i)
            c[i] = pct[i] ? v[i] * 255 / 100 : v[i];
        *out = Color::Rgb(Channel(c[0]), Channel(c[1]), Channel(c[2]), a);
        return true;
    }
    // fmod keeps the sign of its first argument, so a hue of -30 stays -30 here and the next step
    // brings it to 330.
    float h = std::fmod(v[0], 360.f);
    if (h < 0)
        h += 360;
    h /= 360;
    // Saturation and lightness are read as percentages whether or not the sign was written, and
    // limited to 0 to 100%.
    float s = std::clamp(v[1] / 100, 0.f, 1.f), l = std::clamp(v[2] / 100, 0.f, 1.f);
    // For hsl(120, 100%, 50%) h is 1/3, m2 is 0.5 * 2 = 1 and m1 is 0. Green is sampled at 1/3 and
    // gets m2, red near 2/3 and blue near 0 get m1, which gives 0, 255, 0.
    float m2 = l <= 0.5f ? l * (s + 1) : l + s - l * s, m1 = l * 2 - m2;
    *out =
        Color::Rgb(Channel(HueToRgb(m1, m2, h + 1.f / 3) * 255), Channel(HueToRgb(m1, m2, h) * 255),
                   Channel(HueToRgb(m1, m2, h - 1.f / 3) * 255), a);
    return true;
}

// The name must already be lower-cased. The CSS colour names are tried first and the system
// colours after them; an unknown name leaves *out unchanged.
bool NamedColorValue(std::string_view lower, Color* out) {
    // A default Color stands for transparent, the same value shorthands start from when no colour
    // is given.
    if (lower == "transparent") {
        *out = Color();
        return true;
    }
    for (const auto& c : kNamedColors)
        if (lower == c.name) {
            *out = Color::Rgb(c.rgb >> 16, c.rgb >> 8 & 255, c.rgb & 255);
            return true;
        }
    // The system colours old pages still use, in a light scheme.
    static constexpr NamedColor kSystem[] = {
        {"canvas", 0xffffff},      {"canvastext", 0x000000},    {"linktext", 0x0000ee},
        {"visitedtext", 0x551a8b}, {"buttonface", 0xe0e0e0},    {"buttontext", 0x000000},
        {"field", 0xffffff},       {"fieldtext", 0x000000},     {"graytext", 0x808080},
        {"highlight", 0x3399ff},   {"highlighttext", 0xffffff}, {"window", 0xffffff},
        {"windowtext", 0x000000},
    };
    for (const auto& c : kSystem)
        if (lower == c.name) {
            *out = Color::Rgb(c.rgb >> 16, c.rgb >> 8 & 255, c.rgb & 255);
            return true;
        }
    return false;
}

// ---- property helpers ----

Length* MarginField(ComputedStyle& s, int side) {
    Length* f[] = {&s.margin.top, &s.margin.right, &s.margin.bottom, &s.margin.left};
    return f[side];
}
Length* PaddingField(ComputedStyle& s, int side) {
    Length* f[] = {&s.padding.top, &s.padding.right, &s.padding.bottom, &s.padding.left};
    return f[side];
}
Length* OffsetField(ComputedStyle& s, int side) {
    Length* f[] = {&s.offset.top, &s.offset.right, &s.offset.bottom, &s.offset.left};
    return f[side];
}
// Sides are numbered as in MarginField. The result gives access to width, style and colour, but
// whether the colour is currentcolor is held in the builder, so a caller that sets the colour has
// to update that flag as well.
BorderSide* BorderField(ComputedStyle& s, int side) {
    BorderSide* f[] = {&s.border_top, &s.border_right, &s.border_bottom, &s.border_left};
    return f[side];
}

// The single length that makes up a whole value.
bool WholeLength(const Token* b, const Token* e, const ValueContext& c, Length* out,
                 bool allow_percent = true, bool allow_negative = true) {
    // A copy of the pointer is advanced, and anything but whitespace after the length fails the
    // value, so "1px 2px" is refused here and left to the shorthand parsers.
    const Token* p = Skip(b, e);
    Length l;
    if (!ParseLength(p, e, c, &l, allow_percent) || Skip(p, e) != e)
        return false;
    // A plain negative such as -5px is refused, while a mixed calc() passes if its two parts add
    // up to more than zero as bare numbers: calc(100% - 20px) sums to 80 and is kept, calc(10% -
    // 20px) sums to -10 and is refused. The real sign depends on a basis that is not known here.
    if (!allow_negative && (l.px < 0 || l.percent < 0) && !(l.px + l.percent > 0))
        return false;
    *out = l;
    return true;
}

// Reads a length or one of the keywords the caller allows. An identifier that is not allowed fails
// at once, so "none" for a width and "auto" for a max-width are invalid. Percentages are accepted
// in every case.
bool LengthOrKeyword(const Token* b, const Token* e, const ValueContext& c, Length* out,
                     bool auto_ok, bool none_ok, bool allow_negative) {
    std::string k;
    if (OneIdent(b, e, &k)) {
        if (auto_ok && k == "auto") {
            *out = Length::Auto();
            return true;
        }
        if (none_ok && k == "none") {
            *out = Length::None();
            return true;
        }
        // Sizing keywords layout does not tell apart from auto.
        if (auto_ok && (k == "fit-content" || k == "max-content" || k == "min-content")) {
            *out = Length::Auto();
            return true;
        }
        return false;
    }
    return WholeLength(b, e, c, out, true, allow_negative);
}

// The keywords thin, medium and thick are 1, 3 and 5 px before zoom. Lengths come back from
// ParseLength with the zoom already applied, which is why the multiplication happens on the
// keyword path alone. Percentages and negative widths are invalid.
bool BorderWidthValue(const Token* b, const Token* e, const ValueContext& c, float* out) {
    std::string k;
    if (OneIdent(b, e, &k)) {
        if (k == "thin")
            *out = 1;
        else if (k == "medium")
            *out = 3;
        else if (k == "thick")
            *out = 5;
        else
            return false;
        *out *= c.zoom;
        return true;
    }
    Length l;
    if (!WholeLength(b, e, c, &l, false, false) || l.px < 0)
        return false;
    *out = l.px;
    return true;
}

// Shared by the single-side style properties, the border-style shorthand and the border
// shorthands, so a new style added here reaches all of them.
constexpr Keyword<BorderStyle> kBorderStyles[] = {
    {"none", BorderStyle::None},     {"hidden", BorderStyle::Hidden},
    {"dotted", BorderStyle::Dotted}, {"dashed", BorderStyle::Dashed},
    {"solid", BorderStyle::Solid},   {"double", BorderStyle::Double},
    {"groove", BorderStyle::Groove}, {"ridge", BorderStyle::Ridge},
    {"inset", BorderStyle::Inset},   {"outset", BorderStyle::Outset},
};

// flow-root is stored as Block, so code reading the computed display cannot tell the two apart.
constexpr Keyword<Display> kDisplays[] = {
    {"none", Display::None},
    {"inline", Display::Inline},
    {"block", Display::Block},
    {"inline-block", Display::InlineBlock},
    {"list-item", Display::ListItem},
    {"table", Display::Table},
    {"inline-table", Display::InlineTable},
    {"table-row-group", Display::TableRowGroup},
    {"table-header-group", Display::TableHeaderGroup},
    {"table-footer-group", Display::TableFooterGroup},
    {"table-row", Display::TableRow},
    {"table-cell", Display::TableCell},
    {"table-column", Display::TableColumn},
    {"table-column-group", Display::TableColumnGroup},
    {"table-caption", Display::TableCaption},
    {"flex", Display::Flex},
    {"inline-flex", Display::InlineFlex},
    {"contents", Display::Contents},
    {"grid", Display::Grid},
    {"inline-grid", Display::InlineGrid},
    {"flow-root", Display::Block},
};

// Also used for the optional style argument of counter() and counters() in the content property.
// The latin and alpha names are aliases of one value.
constexpr Keyword<ListStyleType> kListStyles[] = {
    {"none", ListStyleType::None},
    {"disc", ListStyleType::Disc},
    {"circle", ListStyleType::Circle},
    {"square", ListStyleType::Square},
    {"decimal", ListStyleType::Decimal},
    {"decimal-leading-zero", ListStyleType::DecimalLeadingZero},
    {"lower-alpha", ListStyleType::LowerAlpha},
    {"lower-latin", ListStyleType::LowerAlpha},
    {"upper-alpha", ListStyleType::UpperAlpha},
    {"upper-latin", ListStyleType::UpperAlpha},
    {"lower-roman", ListStyleType::LowerRoman},
    {"upper-roman", ListStyleType::UpperRoman},
    {"lower-greek", ListStyleType::LowerGreek},
};

constexpr Keyword<ListStylePosition> kListPositions[] = {{"outside", ListStylePosition::Outside},
                                                         {"inside", ListStylePosition::Inside}};

// One table for all the justify-* and align-* properties. The start-like names, left among them,
// fold into FlexStart and the end-like ones, right among them, into FlexEnd. It is wider than any
// single property allows, so the caller filters out auto and the space-* values where they do not
// belong.
constexpr Keyword<FlexAlign> kAligns[] = {
    {"auto", FlexAlign::Auto},
    {"normal", FlexAlign::Normal},
    {"stretch", FlexAlign::Stretch},
    {"flex-start", FlexAlign::FlexStart},
    {"start", FlexAlign::FlexStart},
    {"self-start", FlexAlign::FlexStart},
    {"left", FlexAlign::FlexStart},
    {"flex-end", FlexAlign::FlexEnd},
    {"end", FlexAlign::FlexEnd},
    {"self-end", FlexAlign::FlexEnd},
    {"right", FlexAlign::FlexEnd},
    {"center", FlexAlign::Center},
    {"baseline", FlexAlign::Baseline},
    {"first baseline", FlexAlign::Baseline},
    {"space-between", FlexAlign::SpaceBetween},
    {"space-around", FlexAlign::SpaceAround},
    {"space-evenly", FlexAlign::SpaceEvenly},
};

// A URL reaches this as one of two token shapes: a single Url token whose value is the address, or
// a url function token followed by a String and a closing bracket, as for url("a.png"). Either has
// to be the whole value.
bool UrlValue(const Token* b, const Token* e, std::string* out) {
    b = Skip(b, e);
    if (b == e)
        return false;
    if (b->type == TokenType::Url && Skip(b + 1, e) == e) {
        *out = b->value;
        return true;
    }
    if (b->IsFunction("url")) {
        const Token* s = Skip(b + 1, e);
        if (s == e || s->type != TokenType::String)
            return false;
        const Token* close = Skip(s + 1, e);
        if (close == e || close->type != TokenType::CloseParen || Skip(close + 1, e) != e)
            return false;
        *out = s->value;
        return true;
    }
    return false;
}

// An empty string in *out means no image, so "none" succeeds with an empty result. Callers that
// need to know whether an image was named must test the string and not only the return value.
bool ImageValue(const Token* b, const Token* e, std::string* out) {
    std::string k;
    if (OneIdent(b, e, &k) && k == "none") {
        out->clear();
        return true;
    }
    if (UrlValue(b, e, out))
        return true;
    // Gradients are not drawn; they count as no image rather than an invalid value, so
    // a colour given with them still applies.
    b = Skip(b, e);
    // Matching the substring covers repeating and vendor-prefixed forms as well, for example
    // -webkit-linear-gradient. The function has to be the whole value, otherwise the text after it
    // would be silently lost.
    if (b != e && b->type == TokenType::Function &&
        AsciiLower(b->value).find("gradient") != std::string::npos &&
        Skip(EndOfComponent(b, e), e) == e) {
        out->clear();
        return true;
    }
    return false;
}

// Reads names, each with an optional integer after it. default_value fills in for a missing
// integer: 0 for reset and set, 1 for increment. With default 1, "a 3 b" gives a = 3 and b = 1.
// The list is built aside, so an invalid value leaves *out as it was.
bool CounterList(const Token* b, const Token* e, int default_value,
                 std::vector<CounterChange>* out) {
    std::vector<CounterChange> list;
    const Token* p = Skip(b, e);
    std::string k;
    if (OneIdent(b, e, &k) && k == "none") {
        out->clear();
        return true;
    }
    while (p != e) {
        if (p->type != TokenType::Ident)
            return false;
        CounterChange c{p->value, default_value};
        p = Skip(p + 1, e);
        if (p != e && p->type == TokenType::Number && p->integer) {
            // Limited before the cast, because converting a double outside the range of int is
            // undefined behaviour.
            c.value = static_cast<int>(std::clamp(p->number, -1e9, 1e9));
            p = Skip(p + 1, e);
        }
        list.push_back(std::move(c));
    }
    if (list.empty())
        return false;
    *out = std::move(list);
    return true;
}

// Builds the list of generated-content items in a local vector and moves it into the style at the
// end, so an invalid item anywhere leaves the previous content in place.
bool ContentValue(const Token* b, const Token* e, ComputedStyle& s) {
    std::string k;
    if (OneIdent(b, e, &k) && (k == "none" || k == "normal")) {
        // none and normal are stored alike: the flag is set and the items are dropped. The two
        // fields change together here and at the end of the function, and have to stay in step.
        s.content_none = true;
        s.content.clear();
        return true;
    }
    std::vector<ContentItem> items;
    for (const Token* p = Skip(b, e); p != e; p = Skip(p, e)) {
        ContentItem item;
        if (p->type == TokenType::String) {
            item.text = p->value;
            ++p;
        } else if (p->type == TokenType::Url) {
            item.kind = ContentItem::kUrl;
            item.text = p->value;
            ++p;
        } else if (p->IsIdent("open-quote") || p->IsIdent("close-quote")) {
            item.kind =
                p->IsIdent("open-quote") ? ContentItem::kOpenQuote : ContentItem::kCloseQuote;
            ++p;
        } else if (p->IsIdent("no-open-quote") || p->IsIdent("no-close-quote")) {
            // These keywords are valid but produce no item, so the loop goes on without adding
            // one.
            ++p;
            continue;
        } else if (p->type == TokenType::Function) {
            const Token* end = EndOfComponent(p, e);
            // Arguments are split with commas as separators, so counter(item, decimal) gives two
            // of them. end - 1 leaves out the closing bracket.
            Parts args = Split(p + 1, end - 1, true);
            std::string fn = AsciiLower(p->value);
            if (fn == "attr" && args.n == 1 && args.b[0]->type == TokenType::Ident) {
                // Attribute names are lower-cased, whereas counter names below keep their case.
                item.kind = ContentItem::kAttr;
                item.text = AsciiLower(args.b[0]->value);
            } else if (fn == "counter" && (args.n == 1 || args.n == 2) &&
                       args.b[0]->type == TokenType::Ident) {
                item.kind = ContentItem::kCounter;
                item.text = args.b[0]->value;
                if (args.n == 2 &&
                    !ApplyKeywordValue(args.b[1], args.e[1], kListStyles, &item.style))
                    return false;
            } else if (fn == "counters" && (args.n == 2 || args.n == 3) &&
                       args.b[0]->type == TokenType::Ident &&
                       args.b[1]->type == TokenType::String) {
                // counters() needs its separator string before the optional list style:
                // counters(item, ".", decimal) has three arguments, of which the last is looked up
                // in the list-style table.
                item.kind = ContentItem::kCounters;
                item.text = args.b[0]->value;
                item.separator = args.b[1]->value;
                if (args.n == 3 &&
                    !ApplyKeywordValue(args.b[2], args.e[2], kListStyles, &item.style))
                    return false;
            } else if (fn == "url" && args.n == 1 && args.b[0]->type == TokenType::String) {
                item.kind = ContentItem::kUrl;
                item.text = args.b[0]->value;
            } else {
                return false;
            }
            p = end;
        } else {
            return false;
        }
        items.push_back(std::move(item));
    }
    if (items.empty())
        return false;
    s.content_none = false;
    s.content = std::move(items);
    return true;
}

// font-family: names, comma-separated; quoted or a run of identifiers.
bool FontFamilyValue(const Token* b, const Token* e, std::string* out) {
    // name collects the family being read and result the finished ones, joined by bare commas:
    // Times New Roman, Serif becomes "Times New Roman,serif". pending tells whether a name has
    // been started.
    std::string result, name;
    bool pending = false;
    // Moves the current name into the result. It returns false when there is none, which is how a
    // leading, doubled or trailing comma makes the value invalid.
    auto flush = [&]() {
        if (!pending)
            return false;
        if (!result.empty())
            result += ',';
        result += name;
        name.clear();
        pending = false;
        return true;
    };
    for (const Token* p = Skip(b, e); p != e; ++p) {
        if (p->type == TokenType::Whitespace)
            continue;
        if (p->type == TokenType::Comma) {
            if (!flush())
                return false;
        } else if (p->type == TokenType::String) {
            // A quoted name has to be a family by itself, so a string that follows another name
            // without a comma is refused.
            if (pending)
                return false;
            name = p->value;
            pending = true;
        } else if (p->type == TokenType::Ident) {
            std::string lower = AsciiLower(p->value);
            // Generic families are stored in lower case so that later comparison does not depend
            // on how they were typed; other names keep their case. The folding applies when the
            // word starts a name, not when it continues one.
            bool generic = lower == "serif" || lower == "sans-serif" || lower == "monospace" ||
                           lower == "cursive" || lower == "fantasy" || lower == "system-ui";
            if (pending)
                name += ' ' + p->value;
            else
                name = generic ? lower : p->value;
            pending = true;
        } else {
            return false;
        }
    }
    if (!flush() || result.empty())
        return false;
    *out = result;
    return true;
}

// Computes the size in px from a keyword, a length or a percentage. Relative forms refer to the
// parent: with a parent of 20, "larger" gives 24 and 150% gives 30.
bool FontSizeValue(const Token* b, const Token* e, StyleBuilder& bd) {
    std::string k;
    float parent = bd.parent.font_size;
    if (OneIdent(b, e, &k)) {
        static constexpr Keyword<float> kSizes[] = {
            {"xx-small", 9}, {"x-small", 10}, {"small", 13},    {"medium", 16},
            {"large", 18},   {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48},
        };
        for (const auto& s : kSizes)
            if (k == s.name) {
                // The named sizes are in CSS px and need the zoom. "smaller" and "larger" below do
                // not, since they scale the parent's computed size.
                bd.style.font_size = s.value * bd.ctx.zoom;
                return true;
            }
        if (k == "smaller") {
            bd.style.font_size = parent / 1.2f;
            return true;
        }
        if (k == "larger") {
            bd.style.font_size = parent * 1.2f;
            return true;
        }
        return false;
    }
    // The change is made in a copy, because the builder's own context still serves the properties
    // that measure em against this element's size.
    ValueContext c = bd.ctx;
    c.font_size = parent; // em in font-size is the parent's size
    Length l;
    if (!WholeLength(b, e, c, &l, true, false))
        return false;
    float v = l.Resolve(parent);
    if (v < 0)
        return false;
    // Caps the result so that sizes multiplying through nested elements cannot grow without limit.
    bd.style.font_size = std::min(v, 10000.f);
    return true;
}

bool FontWeightValue(const Token* b, const Token* e, StyleBuilder& bd) {
    std::string k;
    // bolder and lighter step from the parent's weight, not from the one already in this style. A
    // parent of 400 gives 700 for bolder and 100 for lighter; a parent of 700 gives 900 and 400.
    uint16_t parent = bd.parent.font_weight;
    if (OneIdent(b, e, &k)) {
        if (k == "normal")
            bd.style.font_weight = 400;
        else if (k == "bold")
            bd.style.font_weight = 700;
        else if (k == "bolder")
            bd.style.font_weight = parent < 350 ? 400 : parent < 550 ? 700 : 900;
        else if (k == "lighter")
            bd.style.font_weight = parent < 550 ? 100 : parent < 750 ? 400 : 700;
        else
            return false;
        return true;
    }
    const Token* p = Skip(b, e);
    float v;
    if (!ParseNumber(p, e, &v) || Skip(p, e) != e || v < 1 || v > 1000)
        return false;
    // The range test above guarantees that the value fits; a fraction is cut off, so 450.7 is
    // stored as 450.
    bd.style.font_weight = static_cast<uint16_t>(v);
    return true;
}

// Keeps a plain number as a factor and turns lengths and percentages into px straight away. A
// percentage uses the style's font size and em uses the context's, so both must already hold this
// element's size.
bool LineHeightValue(const Token* b, const Token* e, StyleBuilder& bd) {
    std::string k;
    if (OneIdent(b, e, &k)) {
        if (k != "normal")
            return false;
        bd.style.line_height = LineHeight();
        return true;
    }
    const Token* p = Skip(b, e);
    float n;
    // The number is tried first, so a bare 0 is stored as the factor 0 and not as a length. If it
    // fails, the length is read again from b, which makes the moved p harmless.
    if (ParseNumber(p, e, &n) && Skip(p, e) == e) {
        if (n < 0)
            return false;
        bd.style.line_height = {LineHeight::kNumber, n};
        return true;
    }
    Length l;
    if (!WholeLength(b, e, bd.ctx, &l, true, false))
        return false;
    bd.style.line_height = {LineHeight::kPx, l.Resolve(bd.style.font_size)};
    return true;
}

// font: [style || variant || weight]* size [/ line-height] family, or a system font name.
bool FontShorthand(const Token* b, const Token* e, StyleBuilder& bd) {
    std::string k;
    if (OneIdent(b, e, &k) && (k == "caption" || k == "icon" || k == "menu" || k == "message-box" ||
                               k == "small-caption" || k == "status-bar")) {
        // A system font name sets the complete group of font fields and takes nothing from the
        // element's earlier style.
        bd.style.font_family = "sans-serif";
        bd.style.font_size = 13 * bd.ctx.zoom;
        bd.style.font_style = FontStyle::Normal;
        bd.style.font_weight = 400;
        bd.style.font_variant = FontVariant::Normal;
        bd.style.line_height = LineHeight();
        return true;
    }
    // The parsers called below write straight into bd.style, so a full copy is kept and put back
    // on each failing exit. A new early return in this function needs the same restore.
    ComputedStyle saved = bd.style;
    // The shorthand resets what it does not mention: "font: 12px serif" after a bold rule gives
    // weight 400 and a normal line height.
    bd.style.font_style = FontStyle::Normal;
    bd.style.font_variant = FontVariant::Normal;
    bd.style.font_weight = 400;
    bd.style.line_height = LineHeight();
    const Token* p = Skip(b, e);
    // The prefix keywords.
    for (int i = 0; i < 4 && p != e; ++i) {
        if (p->IsIdent("normal")) {
        } else if (p->IsIdent("italic")) {
            bd.style.font_style = FontStyle::Italic;
        } else if (p->IsIdent("oblique")) {
            bd.style.font_style = FontStyle::Oblique;
        } else if (p->IsIdent("small-caps")) {
            bd.style.font_variant = FontVariant::SmallCaps;
        } else if (p->IsIdent("bold") || p->IsIdent("bolder") || p->IsIdent("lighter") ||
                   (p->type == TokenType::Number && p->number >= 1 && p->number <= 1000)) {
            // A bare number counts as a weight and never as a size, because sizes arrive as
            // dimension tokens: in "700 16px serif", 700 is taken here and 16px ends the loop.
            if (!FontWeightValue(p, p + 1, bd))
                break;
        } else {
            break;
        }
        p = Skip(p + 1, e);
    }
    // The size.
    if (p == e) {
        // The value ended after the prefix keywords, as in "font: bold"; size and family are
        // required.
        bd.style = saved;
        return false;
    }
    // Taking a whole component keeps a function such as calc(1em + 2px) together as the size.
    const Token* size_end = EndOfComponent(p, e);
    if (!FontSizeValue(p, size_end, bd)) {
        bd.style = saved;
        return false;
    }
    // Makes em in the line height refer to the size just read: "20px/1.5em serif" gives a line
    // height of 30 px. It has to happen before the line height is parsed.
    bd.ctx.font_size = bd.style.font_size;
    p = Skip(size_end, e);
    if (p != e && p->IsDelim('/')) {
        p = Skip(p + 1, e);
        if (p == e) {
            bd.style = saved;
            return false;
        }
        const Token* lh_end = EndOfComponent(p, e);
        if (!LineHeightValue(p, lh_end, bd)) {
            bd.style = saved;
            return false;
        }
        p = Skip(lh_end, e);
    }
    if (!FontFamilyValue(p, e, &bd.style.font_family)) {
        bd.style = saved;
        return false;
    }
    return true;
}

// 1 to 4 values for the four sides, top right bottom left.
template <typename F> bool FourSides(const Token* b, const Token* e, F one) {
    Parts parts = Split(b, e);
    // An empty value, more than four parts and an overflowing split are all refused before any
    // side is looked at.
    if (parts.n < 1 || parts.n > 4 || parts.overflow)
        return false;
    // Row n - 1 tells which part each side uses. With three parts the row is 0, 1, 2, 1, so "1px
    // 2px 3px" gives top 1, right 2, bottom 3 and left 2.
    static constexpr int kWhich[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    const int* which = kWhich[parts.n - 1];
    // Check every part first so that an invalid value changes nothing.
    for (int pass = 0; pass < 2; ++pass)
        for (int side = 0; side < 4; ++side)
            if (!one(side, parts.b[which[side]], parts.e[which[side]], pass == 1))
                return false;
    return true;
}

// border / border-top...: width || style || color.
bool BorderSideShorthand(const Token* b, const Token* e, StyleBuilder& bd, int first, int last) {
    // Starting values for whatever is left out: medium width, no style and currentcolor. "border:
    // red" therefore also resets the width and removes the line style.
    float width = 3 * bd.ctx.zoom;
    BorderStyle style = BorderStyle::None;
    Color color;
    bool current = true, have_w = false, have_s = false, have_c = false;
    Parts parts = Split(b, e);
    if (parts.n < 1 || parts.n > 3)
        return false;
    for (int i = 0; i < parts.n; ++i) {
        float w;
        BorderStyle s;
        Color c;
        bool cur;
        const Token* q = parts.b[i];
        // Parts may come in any order. Each one is offered to width, then style, then colour, and
        // a kind that has been filled is not tried again, so "1px 2px" fails on its second part.
        if (!have_w && BorderWidthValue(parts.b[i], parts.e[i], bd.ctx, &w)) {
            width = w, have_w = true;
        } else if (!have_s && ApplyKeywordValue(parts.b[i], parts.e[i], kBorderStyles, &s)) {
            style = s, have_s = true;
        } else if (!have_c && ParseColor(q, parts.e[i], &c, &cur) && q == parts.e[i]) {
            color = c, current = cur, have_c = true;
        } else {
            return false;
        }
    }
    // Nothing is written until every part has been accepted. first and last are inclusive side
    // numbers: 0 to 3 for border, the same number twice for one side.
    for (int side = first; side <= last; ++side) {
        BorderSide* f = BorderField(bd.style, side);
        f->width = width;
        f->style = style;
        f->color = color;
        // Stored apart from the colour so that currentcolor stays distinguishable from a colour
        // written out.
        bd.border_color_current[side] = current;
    }
    return true;
}

bool BackgroundPositionValue(const Token* b, const Token* e, const ValueContext& c, Length* x,
                             Length* y) {
    Parts parts = Split(b, e);
    if (parts.n < 1 || parts.n > 2)
        return false;
    // Keywords become percentages: left and top 0, center 50, right and bottom 100. axis remembers
    // which direction a keyword fixes, so that "top left" can be put in order afterwards.
    Length v[2];
    int axis[2] = {-1, -1}; // 0 x, 1 y, -1 either
    for (int i = 0; i < parts.n; ++i) {
        std::string k;
        if (OneIdent(parts.b[i], parts.e[i], &k)) {
            if (k == "left")
                v[i] = Length::Percent(0), axis[i] = 0;
            else if (k == "right")
                v[i] = Length::Percent(100), axis[i] = 0;
            else if (k == "top")
                v[i] = Length::Percent(0), axis[i] = 1;
            else if (k == "bottom")
                v[i] = Length::Percent(100), axis[i] = 1;
            else if (k == "center")
                v[i] = Length::Percent(50);
            else
                return false;
        } else if (!WholeLength(parts.b[i], parts.e[i], c, &v[i])) {
            return false;
        }
    }
    if (parts.n == 1) {
        // A single value leaves the other axis centred: "top" gives x 50% and y 0, while "10px" or
        // "left" sets x with y at 50%.
        if (axis[0] == 1) {
            *x = Length::Percent(50), *y = v[0];
        } else {
            *x = v[0], *y = Length::Percent(50);
        }
        return true;
    }
    // The pair was written vertical first, so it is swapped: "top 10px" gives x 10px and y 0. Two
    // keywords on the same axis, such as "left right" or "top bottom", are refused inside this
    // branch.
    if (axis[0] == 1 || axis[1] == 0) {
        if (axis[0] == 0 || axis[1] == 1)
            return false;
        *x = v[1], *y = v[0];
    } else {
        *x = v[0], *y = v[1];
    }
    return true;
}

bool BackgroundSizeValue(const Token* b, const Token* e, const ValueContext& c, ComputedStyle& s) {
    std::string k;
    if (OneIdent(b, e, &k) && (k == "cover" || k == "contain")) {
        s.background_size = k == "cover" ? BackgroundSize::Cover : BackgroundSize::Contain;
        // The explicit sizes are reset along with the keyword so that values from an earlier
        // declaration do not linger.
        s.background_size_x = s.background_size_y = Length::Auto();
        return true;
    }
    Parts parts = Split(b, e);
    if (parts.n < 1 || parts.n > 2)
        return false;
    // A single value sets the width and leaves the height auto. If both end up auto, the mode is
    // stored as Auto and not as Explicit.
    Length v[2] = {Length::Auto(), Length::Auto()};
    for (int i = 0; i < parts.n; ++i)
        if (!LengthOrKeyword(parts.b[i], parts.e[i], c, &v[i], true, false, false))
            return false;
    s.background_size =
        v[0].is_auto() && v[1].is_auto() ? BackgroundSize::Auto : BackgroundSize::Explicit;
    s.background_size_x = v[0];
    s.background_size_y = v[1];
    return true;
}

bool BackgroundShorthand(const Token* b, const Token* e, StyleBuilder& bd) {
    // Only the last layer is read when there are several.
    const Token* start = b;
    // Tracks brackets so that commas inside functions do not start a layer: in "url(a), rgb(1, 2,
    // 3)" only the first comma moves start.
    int depth = 0;
    for (const Token* t = b; t != e; ++t) {
        if (t->type == TokenType::Function || t->type == TokenType::OpenParen)
            ++depth;
        else if (t->type == TokenType::CloseParen)
            --depth;
        else if (depth == 0 && t->type == TokenType::Comma)
            start = t + 1;
    }
    ComputedStyle& s = bd.style;
    // Defaults for the parts that are not given. The shorthand writes them too, so "background:
    // none" also clears an earlier colour, position and size.
    Color color;
    std::string image;
    BackgroundRepeat repeat = BackgroundRepeat::Repeat;
    BackgroundClip clip = BackgroundClip::BorderBox;
    Length px = Length::Percent(0), py = Length::Percent(0);
    Parts parts = Split(start, e);
    if (parts.overflow || parts.n == 0)
        return false;
    bool have_color = false, have_image = false, have_repeat = false, have_pos = false;
    // A scratch style for BackgroundSizeValue, which writes to style fields directly; the real
    // style stays untouched if a later part turns out to be invalid.
    ComputedStyle size_holder = s;
    size_holder.background_size = BackgroundSize::Auto;
    size_holder.background_size_x = size_holder.background_size_y = Length::Auto();
    for (int i = 0; i < parts.n; ++i) {
        const Token* pb = parts.b[i];
        const Token* pe = parts.e[i];
        std::string k;
        Color c;
        bool cur;
        const Token* q = pb;
        // The image is tried first, so "none" is taken as the image. Each later test either uses
        // the part and continues or lets it fall through to the next kind; a part that nothing
        // accepts reaches the final return false.
        if (!have_image && ImageValue(pb, pe, &image)) {
            have_image = true;
            continue;
        }
        if (OneIdent(pb, pe, &k)) {
            if (!have_repeat && (k == "repeat" || k == "repeat-x" || k == "repeat-y" ||
                                 k == "no-repeat" || k == "space" || k == "round")) {
                repeat = k == "repeat-x"    ? BackgroundRepeat::RepeatX
                         : k == "repeat-y"  ? BackgroundRepeat::RepeatY
                         : k == "no-repeat" ? BackgroundRepeat::NoRepeat
                                            : BackgroundRepeat::Repeat;
                // "no-repeat no-repeat" is the two-axis way of writing no-repeat, so the second
                // word is consumed along with the first.
                if (i + 1 < parts.n && k == "no-repeat" &&
                    OneIdent(parts.b[i + 1], parts.e[i + 1], &k) && k == "no-repeat")
                    ++i;
                have_repeat = true;
                continue;
            }
            // Attachment keywords are valid in the shorthand but have no effect on the style.
            if (k == "scroll" || k == "fixed" || k == "local")
                continue;
            // One box keyword sets origin and clip, a second the clip alone.
            if (k == "border-box" || k == "padding-box" || k == "content-box") {
                clip = k == "padding-box"   ? BackgroundClip::PaddingBox
                       : k == "content-box" ? BackgroundClip::ContentBox
                                            : BackgroundClip::BorderBox;
                continue;
            }
        }
        if (!have_color && ParseColor(q, pe, &c, &cur) && q == pe) {
            color = cur ? s.color : c; // color is applied before the background
            have_color = true;
            continue;
        }
        // Position: one or two parts, then an optional "/ size".
        if (!have_pos) {
            // Tries this part and the next as an x y pair first, then this part alone. In "left
            // top" both belong to the position; in "left red" the pair fails and red is left for
            // the colour test.
            int n = 1;
            if (i + 1 < parts.n && !parts.b[i + 1]->IsDelim('/')) {
                Length x2, y2;
                if (BackgroundPositionValue(pb, parts.e[i + 1], bd.ctx, &x2, &y2))
                    n = 2;
            }
            if (BackgroundPositionValue(pb, parts.e[i + n - 1], bd.ctx, &px, &py)) {
                have_pos = true;
                i += n - 1;
                if (i + 1 < parts.n && parts.b[i + 1]->IsDelim('/')) {
                    // The size after the slash may take one or two parts, and two are tried first.
                    // In "center / cover no-repeat" the pair "cover no-repeat" is not a size, so m
                    // drops to 1 and no-repeat is read by the next round.
                    int m = i + 3 < parts.n ? 2 : 1;
                    if (i + 2 >= parts.n)
                        return false;
                    if (m == 2 &&
                        !BackgroundSizeValue(parts.b[i + 2], parts.e[i + 3], bd.ctx, size_holder))
                        m = 1;
                    if (m == 1 &&
                        !BackgroundSizeValue(parts.b[i + 2], parts.e[i + 2], bd.ctx, size_holder))
                        return false;
                    // Moves to the last part used: one for the slash plus m for the size. The
                    // loop's own increment then steps past it.
                    i += 1 + m;
                }
                continue;
            }
        }
        return false;
    }
    // Every part was valid; the whole group is written together so that fields not mentioned take
    // their defaults.
    s.background_color = color;
    s.background_image = image;
    s.background_repeat = repeat;
    s.background_clip = clip;
    s.background_position_x = px;
    s.background_position_y = py;
    s.background_size = size_holder.background_size;
    s.background_size_x = size_holder.background_size_x;
    s.background_size_y = size_holder.background_size_y;
    return true;
}

// Combines the line keywords as bit flags, so "underline overline" sets two bits and a repeated
// word has no further effect. "blink" is accepted without setting a bit. "none" is valid only by
// itself.
bool TextDecorationLineValue(const Token* b, const Token* e, uint8_t* out) {
    std::string k;
    if (OneIdent(b, e, &k) && k == "none") {
        *out = kDecorationNone;
        return true;
    }
    Parts parts = Split(b, e);
    uint8_t v = 0;
    if (parts.n == 0)
        return false;
    for (int i = 0; i < parts.n; ++i) {
        if (!OneIdent(parts.b[i], parts.e[i], &k))
            return false;
        if (k == "underline")
            v |= kUnderline;
        else if (k == "overline")
            v |= kOverline;
        else if (k == "line-through")
            v |= kLineThrough;
        else if (k != "blink")
            return false;
    }
    *out = v;
    return true;
}

// Sets grow, shrink and basis together. The keywords none, auto and initial stand for 0 0 auto, 1
// 1 auto and 0 1 auto.
bool FlexShorthand(const Token* b, const Token* e, StyleBuilder& bd) {
    ComputedStyle& s = bd.style;
    std::string k;
    if (OneIdent(b, e, &k)) {
        if (k == "none") {
            s.flex_grow = 0, s.flex_shrink = 0, s.flex_basis = Length::Auto();
            return true;
        }
        if (k == "auto") {
            s.flex_grow = 1, s.flex_shrink = 1, s.flex_basis = Length::Auto();
            return true;
        }
        if (k == "initial") {
            s.flex_grow = 0, s.flex_shrink = 1, s.flex_basis = Length::Auto();
            return true;
        }
    }
    Parts parts = Split(b, e);
    if (parts.n < 1 || parts.n > 3)
        return false;
    // Omitted parts take these values and not the properties' initial ones: "flex: 2" gives 2 1 0%
    // and "flex: 100px" gives 1 1 100px.
    float grow = 1, shrink = 1;
    Length basis = Length::Percent(0);
    int numbers = 0;
    bool have_basis = false;
    for (int i = 0; i < parts.n; ++i) {
        const Token* p = parts.b[i];
        float n;
        // Numbers are tried before lengths, so a bare 0 is read as a flex factor and not as a zero
        // basis: "flex: 0" gives grow 0. A negative number fails this test and is then refused as
        // a basis too.
        if (ParseNumber(p, parts.e[i], &n) && p == parts.e[i] && n >= 0) {
            if (numbers == 0)
                grow = n;
            else if (numbers == 1)
                shrink = n;
            else
                return false;
            ++numbers;
            continue;
        }
        if (have_basis)
            return false;
        std::string kw;
        if (OneIdent(parts.b[i], parts.e[i], &kw) && kw == "content") {
            basis = {0, 0, Length::kContent};
        } else if (!LengthOrKeyword(parts.b[i], parts.e[i], bd.ctx, &basis, true, false, false)) {
            return false;
        }
        have_basis = true;
    }
    s.flex_grow = grow;
    s.flex_shrink = shrink;
    s.flex_basis = basis;
    return true;
}

// Maps a side number to its slot in border_color_current; both count top, right, bottom, left.
constexpr int kBorderColorIndex[] = {0, 1, 2, 3};

} // namespace

// Reads one length at p and moves p past it, so it can serve inside longer values; WholeLength
// adds the check that nothing follows. On failure p has skipped whitespace at most and *out is
// unchanged. The zoom is already included in px results.
bool ParseLength(const Token*& p, const Token* e, const ValueContext& c, Length* out,
                 bool allow_percent, bool quirky_numbers) {
    p = Skip(p, e);
    if (p == e)
        return false;
    const Token& t = *p;
    if (t.type == TokenType::Dimension) {
        float px;
        if (!UnitToPx(t.value, t.number, c, &px))
            return false;
        *out = Length::Px(px);
        ++p;
        return true;
    }
    if (t.type == TokenType::Percentage) {
        if (!allow_percent)
            return false;
        *out = Length::Percent(static_cast<float>(std::clamp(t.number, -1e7, 1e7)));
        ++p;
        return true;
    }
    if (t.type == TokenType::Number) {
        // A number without a unit is a length only when it is zero, unless the caller asks for
        // quirky_numbers, in which case 20 means 20px times the zoom.
        if (t.number != 0 && !quirky_numbers)
            return false;
        *out = Length::Px(static_cast<float>(std::clamp(t.number, -1e7, 1e7)) * c.zoom);
        ++p;
        return true;
    }
    if (t.IsFunction("calc") || t.IsFunction("min") || t.IsFunction("max") ||
        t.IsFunction("clamp")) {
        const Token* end = EndOfComponent(p, e);
        CalcValue v;
        // For calc() the evaluator gets the contents without the brackets. min, max and clamp are
        // passed whole, name included, because Unit needs the name to choose the operation and
        // checks the closing bracket itself.
        if (t.IsFunction("calc")) {
            Calc calc(p + 1, end - 1, c);
            // The bracket is tested first: an unclosed function makes EndOfComponent return e, and
            // end - 1 would then cut off a token of the expression.
            if (end[-1].type != TokenType::CloseParen || !calc.Sum(&v) || !calc.AtEnd())
                return false;
        } else {
            Calc calc(p, end, c);
            if (!calc.Sum(&v) || !calc.AtEnd())
                return false;
        }
        // The expression came out as a number without a unit. As with a plain token only zero is
        // accepted, so calc(2 * 3) is no length.
        if (v.is_number && v.number != 0)
            return false;
        if (v.percent != 0 && !allow_percent)
            return false;
        *out = {v.px, v.percent, Length::kFixed};
        p = end;
        return true;
    }
    return false;
}

// Reads one colour at p and moves p past it. *is_current is written in every case, and when it is
// true *out holds just a default colour, so the caller has to resolve or record currentcolor
// itself.
bool ParseColor(const Token*& p, const Token* e, Color* out, bool* is_current) {
    p = Skip(p, e);
    *is_current = false;
    if (p == e)
        return false;
    const Token& t = *p;
    if (t.type == TokenType::Hash) {
        if (!HexColor(t.value, out))
            return false;
        ++p;
        return true;
    }
    if (t.type == TokenType::Ident) {
        std::string lower = AsciiLower(t.value);
        if (lower == "currentcolor") {
            *is_current = true;
            *out = Color();
            ++p;
            return true;
        }
        if (!NamedColorValue(lower, out))
            return false;
        ++p;
        return true;
    }
    if (t.type == TokenType::Function) {
        std::string fn = AsciiLower(t.value);
        bool hsl = fn == "hsl" || fn == "hsla";
        if (!hsl && fn != "rgb" && fn != "rgba")
            return false;
        const Token* end = EndOfComponent(p, e);
        // An unclosed function is refused here, before end - 1 is used as the end of the
        // arguments.
        if (end[-1].type != TokenType::CloseParen)
            return false;
        if (!ColorFunction(p + 1, end - 1, hsl, out))
            return false;
        p = end;
        return true;
    }
    return false;
}

Color ParseColorText(std::string_view text, bool* ok) {
    std::vector<Token> tokens = TokenizeCss(text);
    const Token* p = tokens.data();
    // The last token TokenizeCss returns is kept out of the range, which relies on the list never
    // being empty.
    const Token* e = p + tokens.size() - 1;
    Color c;
    bool current;
    *ok = ParseColor(p, e, &c, &current) && Skip(p, e) == e && !current;
    // With *ok false this may be a default or partly meaningful colour, since currentcolor and
    // trailing text are also failures here. Callers have to check *ok before using it.
    return c;
}

// LineHeight is not in this set even though the font shorthand also sets it: it is computed from
// the font size instead of contributing to the font.
bool IsFontProperty(PropertyId id) {
    return id == PropertyId::FontSize || id == PropertyId::Font || id == PropertyId::FontFamily ||
           id == PropertyId::FontWeight || id == PropertyId::FontStyle ||
           id == PropertyId::FontVariant;
}

// Maps an inline-start or inline-end property to a physical side. Start is left unless the
// direction is right-to-left, and end is the reverse. Expects one of the four inline padding and
// margin ids; any other id falls through to a margin side.
PropertyId InlineSide(PropertyId id, Direction direction) {
    using P = PropertyId;
    const bool start = id == P::PaddingInlineStart || id == P::MarginInlineStart;
    const bool left = start != (direction == Direction::Rtl);
    if (id == P::PaddingInlineStart || id == P::PaddingInlineEnd)
        return left ? P::PaddingLeft : P::PaddingRight;
    return left ? P::MarginLeft : P::MarginRight;
}

// Parses the value in [b, e) and stores it in bd.style; false means the declaration is invalid for
// this property. Longhand cases pass the field itself to a parser that writes on success.
// Shorthands collect their parts in locals or a scratch style first, so a bad part late in the
// value does not leave the earlier ones applied.
bool ApplyValue(PropertyId id, const Token* b, const Token* e, StyleBuilder& bd) {
    ComputedStyle& s = bd.style;
    const ValueContext& c = bd.ctx;
    using P = PropertyId;
    switch (id) {
    case P::Display:
        return ApplyKeywordValue(b, e, kDisplays, &s.display);
    case P::Position: {
        static constexpr Keyword<Position> k[] = {{"static", Position::Static},
                                                  {"relative", Position::Relative},
                                                  {"absolute", Position::Absolute},
                                                  {"fixed", Position::Fixed},
                                                  {"sticky", Position::Sticky}};
        return ApplyKeywordValue(b, e, k, &s.position);
    }
    case P::Float: {
        static constexpr Keyword<Float> k[] = {{"none", Float::None},
                                               {"left", Float::Left},
                                               {"right", Float::Right},
                                               {"inline-start", Float::Left},
                                               {"inline-end", Float::Right}};
        return ApplyKeywordValue(b, e, k, &s.float_);
    }
    case P::Clear: {
        static constexpr Keyword<Clear> k[] = {{"none", Clear::None},
                                               {"left", Clear::Left},
                                               {"right", Clear::Right},
                                               {"both", Clear::Both},
                                               {"all", Clear::Both}};
        return ApplyKeywordValue(b, e, k, &s.clear);
    }
    case P::BoxSizing: {
        static constexpr Keyword<BoxSizing> k[] = {{"content-box", BoxSizing::ContentBox},
                                                   {"border-box", BoxSizing::BorderBox}};
        return ApplyKeywordValue(b, e, k, &s.box_sizing);
    }
    case P::Width:
        return LengthOrKeyword(b, e, c, &s.width, true, false, false);
    case P::Height:
        return LengthOrKeyword(b, e, c, &s.height, true, false, false);
    case P::MinWidth:
        if (LengthOrKeyword(b, e, c, &s.min_width, true, false, false)) {
            // An auto minimum is stored as 0 px, so readers of min_width see a plain length and
            // need no case for auto.
            if (s.min_width.is_auto())
                s.min_width = Length::Px(0);
            return true;
        }
        return false;
    case P::MinHeight:
        if (LengthOrKeyword(b, e, c, &s.min_height, true, false, false)) {
            if (s.min_height.is_auto())
                s.min_height = Length::Px(0);
            return true;
        }
        return false;
    case P::MaxWidth:
        // The maximum properties accept "none" for no limit and refuse auto, the opposite of width
        // and min-width.
        return LengthOrKeyword(b, e, c, &s.max_width, false, true, false);
    case P::MaxHeight:
        return LengthOrKeyword(b, e, c, &s.max_height, false, true, false);
    case P::MarginTop:
    case P::MarginRight:
    case P::MarginBottom:
    case P::MarginLeft: {
        int side = id == P::MarginTop      ? 0
                   : id == P::MarginRight  ? 1
                   : id == P::MarginBottom ? 2
                                           : 3;
        // Margins and offsets may be auto or negative; padding below may be neither.
        return LengthOrKeyword(b, e, c, MarginField(s, side), true, false, true);
    }
    case P::PaddingTop:
    case P::PaddingRight:
    case P::PaddingBottom:
    case P::PaddingLeft: {
        int side = id == P::PaddingTop      ? 0
                   : id == P::PaddingRight  ? 1
                   : id == P::PaddingBottom ? 2
                                            : 3;
        return WholeLength(b, e, c, PaddingField(s, side), true, false);
    }
    case P::PaddingInlineStart:
    case P::PaddingInlineEnd:
    case P::MarginInlineStart:
    case P::MarginInlineEnd:
        // The start side is the left in left-to-right text, the right in right-to-left
        // (the element's direction is set before any other property).
        return ApplyValue(InlineSide(id, s.direction), b, e, bd);
    case P::Top:
    case P::Right:
    case P::Bottom:
    case P::Left: {
        int side = id == P::Top ? 0 : id == P::Right ? 1 : id == P::Bottom ? 2 : 3;
        return LengthOrKeyword(b, e, c, OffsetField(s, side), true, false, true);
    }
    case P::BorderTopWidth:
    case P::BorderRightWidth:
    case P::BorderBottomWidth:
    case P::BorderLeftWidth: {
        int side = id == P::BorderTopWidth      ? 0
                   : id == P::BorderRightWidth  ? 1
                   : id == P::BorderBottomWidth ? 2
                                                : 3;
        return BorderWidthValue(b, e, c, &BorderField(s, side)->width);
    }
    case P::BorderTopStyle:
    case P::BorderRightStyle:
    case P::BorderBottomStyle:
    case P::BorderLeftStyle: {
        int side = id == P::BorderTopStyle      ? 0
                   : id == P::BorderRightStyle  ? 1
                   : id == P::BorderBottomStyle ? 2
                                                : 3;
        return ApplyKeywordValue(b, e, kBorderStyles, &BorderField(s, side)->style);
    }
    case P::BorderTopColor:
    case P::BorderRightColor:
    case P::BorderBottomColor:
    case P::BorderLeftColor: {
        int side = id == P::BorderTopColor      ? 0
                   : id == P::BorderRightColor  ? 1
                   : id == P::BorderBottomColor ? 2
                                                : 3;
        const Token* p = b;
        Color col;
        bool cur;
        if (!ParseColor(p, e, &col, &cur) || Skip(p, e) != e)
            return false;
        BorderField(s, side)->color = col;
        // The flag is rewritten with every colour, so a later plain colour cancels an earlier
        // currentcolor.
        bd.border_color_current[kBorderColorIndex[side]] = cur;
        return true;
    }
    case P::BorderRadius: {
        // One radius for every corner: the first value given.
        Parts parts = Split(b, e);
        if (parts.n < 1)
            return false;
        Length l;
        if (!WholeLength(parts.b[0], parts.e[0], c, &l, true, false))
            return false;
        s.border_radius = l.px;
        return true;
    }
    case P::OverflowX:
    case P::OverflowY: {
        static constexpr Keyword<Overflow> k[] = {
            {"visible", Overflow::Visible}, {"hidden", Overflow::Hidden},
            {"scroll", Overflow::Scroll},   {"auto", Overflow::Auto},
            {"overlay", Overflow::Auto},    {"clip", Overflow::Clip}};
        return ApplyKeywordValue(b, e, k, id == P::OverflowX ? &s.overflow_x : &s.overflow_y);
    }
    case P::Direction: {
        static constexpr Keyword<Direction> k[] = {{"ltr", Direction::Ltr},
                                                   {"rtl", Direction::Rtl}};
        return ApplyKeywordValue(b, e, k, &s.direction);
    }
    case P::UnicodeBidi: {
        static constexpr Keyword<UnicodeBidi> k[] = {
            {"normal", UnicodeBidi::Normal},
            {"embed", UnicodeBidi::Embed},
            {"isolate", UnicodeBidi::Isolate},
            {"-webkit-isolate", UnicodeBidi::Isolate},
            {"bidi-override", UnicodeBidi::BidiOverride},
            {"isolate-override", UnicodeBidi::IsolateOverride},
            {"plaintext", UnicodeBidi::Plaintext}};
        return ApplyKeywordValue(b, e, k, &s.unicode_bidi);
    }
    case P::Visibility: {
        static constexpr Keyword<Visibility> k[] = {{"visible", Visibility::Visible},
                                                    {"hidden", Visibility::Hidden},
                                                    {"collapse", Visibility::Collapse}};
        return ApplyKeywordValue(b, e, k, &s.visibility);
    }
    case P::ZIndex: {
        std::string k;
        if (OneIdent(b, e, &k)) {
            if (k != "auto")
                return false;
            // z_index is zeroed along with the flag, so a number from an earlier declaration does
            // not remain behind auto.
            s.z_index_auto = true;
            s.z_index = 0;
            return true;
        }
        const Token* p = Skip(b, e);
        // Fractions such as 1.5 are invalid and not rounded; the tokenizer's integer mark decides.
        if (p == e || p->type != TokenType::Number || !p->integer || Skip(p + 1, e) != e)
            return false;
        s.z_index_auto = false;
        // The limits lie inside the range of a 32-bit int, so the cast is defined even for huge
        // input.
        s.z_index = static_cast<int>(std::clamp(p->number, -2e9, 2e9));
        return true;
    }
    case P::Opacity: {
        const Token* p = Skip(b, e);
        float v;
        // Percentages are handled here because ParseNumber does not accept them. Out-of-range
        // opacity is limited and not refused, so 150% is stored as 1.
        if (p != e && p->type == TokenType::Percentage && Skip(p + 1, e) == e) {
            s.opacity = std::clamp(static_cast<float>(p->number) / 100, 0.f, 1.f);
            return true;
        }
        if (!ParseNumber(p, e, &v) || Skip(p, e) != e)
            return false;
        s.opacity = std::clamp(v, 0.f, 1.f);
        return true;
    }
    case P::FontFamily:
        return FontFamilyValue(b, e, &s.font_family);
    case P::FontSize:
        return FontSizeValue(b, e, bd);
    case P::FontWeight:
        return FontWeightValue(b, e, bd);
    case P::FontStyle: {
        static constexpr Keyword<FontStyle> k[] = {{"normal", FontStyle::Normal},
                                                   {"italic", FontStyle::Italic},
                                                   {"oblique", FontStyle::Oblique}};
        return ApplyKeywordValue(b, e, k, &s.font_style);
    }
    case P::FontVariant: {
        static constexpr Keyword<FontVariant> k[] = {{"normal", FontVariant::Normal},
                                                     {"small-caps", FontVariant::SmallCaps}};
        return ApplyKeywordValue(b, e, k, &s.font_variant);
    }
    case P::Font:
        return FontShorthand(b, e, bd);
    case P::LineHeight:
        return LineHeightValue(b, e, bd);
    case P::Color: {
        const Token* p = b;
        Color col;
        bool cur;
        if (!ParseColor(p, e, &col, &cur) || Skip(p, e) != e)
            return false;
        // currentcolor on the color property itself would refer to its own value, so it takes the
        // parent's colour.
        s.color = cur ? bd.parent.color : col;
        return true;
    }
    case P::TextAlign: {
        static constexpr Keyword<TextAlign> k[] = {
            {"left", TextAlign::Left},          {"right", TextAlign::Right},
            {"center", TextAlign::Center},      {"justify", TextAlign::Justify},
            {"start", TextAlign::Start},        {"end", TextAlign::End},
            {"-moz-center", TextAlign::Center}, {"-webkit-center", TextAlign::Center},
            {"-webkit-left", TextAlign::Left},  {"-webkit-right", TextAlign::Right},
            {"match-parent", TextAlign::Left}};
        std::string kw;
        // The result depends on the parent's computed value, which a keyword table cannot express,
        // so this is tested before the lookup.
        if (OneIdent(b, e, &kw) && kw == "match-parent") {
            s.text_align = bd.parent.text_align;
            return true;
        }
        return ApplyKeywordValue(b, e, k, &s.text_align);
    }
    case P::TextIndent:
        return WholeLength(b, e, c, &s.text_indent);
    case P::TextDecorationLine:
        return TextDecorationLineValue(b, e, &s.text_decoration_line);
    case P::TextDecorationColor: {
        const Token* p = b;
        Color col;
        bool cur;
        if (!ParseColor(p, e, &col, &cur) || Skip(p, e) != e)
            return false;
        s.text_decoration_color = col;
        bd.decoration_color_current = cur;
        return true;
    }
    case P::TextDecoration: {
        // line || style || color; the style is not kept (lines are drawn solid).
        Parts parts = Split(b, e);
        uint8_t line = 0;
        Color col;
        // With no colour in the shorthand the decoration follows the text colour, so an earlier
        // explicit decoration colour is reset.
        bool cur = true;
        for (int i = 0; i < parts.n; ++i) {
            uint8_t l;
            std::string kw;
            const Token* q = parts.b[i];
            Color pc;
            bool pcur;
            if (TextDecorationLineValue(parts.b[i], parts.e[i], &l)) {
                // Each part is parsed as a line keyword by itself and merged, so "underline red
                // overline" works although the line words are not adjacent.
                line |= l;
            } else if (OneIdent(parts.b[i], parts.e[i], &kw) &&
                       (kw == "solid" || kw == "double" || kw == "dotted" || kw == "dashed" ||
                        kw == "wavy")) {
            } else if (ParseColor(q, parts.e[i], &pc, &pcur) && q == parts.e[i]) {
                col = pc, cur = pcur;
            } else {
                return false;
            }
        }
        if (parts.n == 0)
            return false;
        s.text_decoration_line = line;
        s.text_decoration_color = col;
        bd.decoration_color_current = cur;
        return true;
    }
    case P::TextTransform: {
        static constexpr Keyword<TextTransform> k[] = {{"none", TextTransform::None},
                                                       {"capitalize", TextTransform::Capitalize},
                                                       {"uppercase", TextTransform::Uppercase},
                                                       {"lowercase", TextTransform::Lowercase}};
        return ApplyKeywordValue(b, e, k, &s.text_transform);
    }
    case P::WhiteSpace: {
        static constexpr Keyword<WhiteSpace> k[] = {
            {"normal", WhiteSpace::Normal},        {"pre", WhiteSpace::Pre},
            {"nowrap", WhiteSpace::Nowrap},        {"pre-wrap", WhiteSpace::PreWrap},
            {"pre-line", WhiteSpace::PreLine},     {"break-spaces", WhiteSpace::BreakSpaces},
            {"-moz-pre-wrap", WhiteSpace::PreWrap}};
        return ApplyKeywordValue(b, e, k, &s.white_space);
    }
    case P::OverflowWrap:
    case P::WordWrap: {
        static constexpr Keyword<OverflowWrap> k[] = {{"normal", OverflowWrap::Normal},
                                                      {"break-word", OverflowWrap::BreakWord},
                                                      {"anywhere", OverflowWrap::Anywhere}};
        return ApplyKeywordValue(b, e, k, &s.overflow_wrap);
    }
    case P::WordBreak: {
        static constexpr Keyword<WordBreak> k[] = {{"normal", WordBreak::Normal},
                                                   {"break-all", WordBreak::BreakAll},
                                                   {"keep-all", WordBreak::KeepAll},
                                                   {"break-word", WordBreak::BreakWord}};
        return ApplyKeywordValue(b, e, k, &s.word_break);
    }
    case P::Hyphens: {
        static constexpr Keyword<Hyphens> k[] = {
            {"none", Hyphens::None}, {"manual", Hyphens::Manual}, {"auto", Hyphens::Auto}};
        return ApplyKeywordValue(b, e, k, &s.hyphens);
    }
    case P::LetterSpacing:
    case P::WordSpacing: {
        // Both properties share one parser; they differ in the target field and in percentages,
        // which are allowed for word spacing and refused for letter spacing.
        float* f = id == P::LetterSpacing ? &s.letter_spacing : &s.word_spacing;
        std::string kw;
        if (OneIdent(b, e, &kw)) {
            if (kw != "normal")
                return false;
            *f = 0;
            return true;
        }
        Length l;
        if (!WholeLength(b, e, c, &l, id == P::WordSpacing))
            return false;
        *f = l.px + l.percent / 100 * s.font_size * 0.25f; // % of a space, taken as 0.25em
        return true;
    }
    case P::VerticalAlign: {
        static constexpr Keyword<VerticalAlign> k[] = {
            {"baseline", VerticalAlign::Baseline}, {"sub", VerticalAlign::Sub},
            {"super", VerticalAlign::Super},       {"top", VerticalAlign::Top},
            {"text-top", VerticalAlign::TextTop},  {"middle", VerticalAlign::Middle},
            {"bottom", VerticalAlign::Bottom},     {"text-bottom", VerticalAlign::TextBottom}};
        if (ApplyKeywordValue(b, e, k, &s.vertical_align)) {
            // The length is cleared with a keyword, so an offset from an earlier declaration does
            // not survive. The reverse case below marks the keyword as Length to show that the
            // number counts.
            s.vertical_align_length = Length::Px(0);
            return true;
        }
        Length l;
        if (!WholeLength(b, e, c, &l))
            return false;
        s.vertical_align = VerticalAlign::Length;
        s.vertical_align_length = l;
        return true;
    }
    case P::Cursor: {
        // A list of images, then a keyword: only the keyword is kept.
        const Token* p = b;
        for (const Token* t = b; t != e; ++t)
            if (t->type == TokenType::Comma)
                p = t + 1;
        std::string kw;
        if (!OneIdent(p, e, &kw))
            return false;
        // Keywords without a case of their own become the default cursor and are not treated as
        // errors, so an unknown name still overrides an earlier cursor.
        s.cursor = kw == "pointer" || kw == "hand" ? Cursor::Pointer
                   : kw == "text"                  ? Cursor::Text
                   : kw == "auto"                  ? Cursor::Auto
                                                   : Cursor::Default;
        return true;
    }
    case P::BackgroundColor: {
        const Token* p = b;
        Color col;
        bool cur;
        if (!ParseColor(p, e, &col, &cur) || Skip(p, e) != e)
            return false;
        // currentcolor is resolved at once against this element's text colour, so color has to be
        // applied before backgrounds; no flag is kept for it as there is for borders.
        s.background_color = cur ? s.color : col;
        return true;
    }
    case P::BackgroundImage:
        return ImageValue(b, e, &s.background_image);
    case P::BackgroundClip: {
        static constexpr Keyword<BackgroundClip> k[] = {
            {"border-box", BackgroundClip::BorderBox},
            {"padding-box", BackgroundClip::PaddingBox},
            {"content-box", BackgroundClip::ContentBox}};
        return ApplyKeywordValue(b, e, k, &s.background_clip);
    }
    case P::BackgroundRepeat: {
        std::string kw;
        Parts parts = Split(b, e);
        if (parts.n == 2) {
            std::string x, y;
            if (!OneIdent(parts.b[0], parts.e[0], &x) || !OneIdent(parts.b[1], parts.e[1], &y))
                return false;
            // In the two-value form each axis only needs to be repeating or not, and space and
            // round count as repeating: "repeat no-repeat" becomes RepeatX and "no-repeat repeat"
            // becomes RepeatY.
            bool rx = x == "repeat" || x == "space" || x == "round";
            bool ry = y == "repeat" || y == "space" || y == "round";
            if ((!rx && x != "no-repeat") || (!ry && y != "no-repeat"))
                return false;
            s.background_repeat = rx && ry ? BackgroundRepeat::Repeat
                                  : rx     ? BackgroundRepeat::RepeatX
                                  : ry     ? BackgroundRepeat::RepeatY
                                           : BackgroundRepeat::NoRepeat;
            return true;
        }
        static constexpr Keyword<BackgroundRepeat> k[] = {
            {"repeat", BackgroundRepeat::Repeat},    {"repeat-x", BackgroundRepeat::RepeatX},
            {"repeat-y", BackgroundRepeat::RepeatY}, {"no-repeat", BackgroundRepeat::NoRepeat},
            {"space", BackgroundRepeat::Repeat},     {"round", BackgroundRepeat::Repeat}};
        return ApplyKeywordValue(b, e, k, &s.background_repeat);
    }
    case P::BackgroundPosition:
        return BackgroundPositionValue(b, e, c, &s.background_position_x, &s.background_position_y);
    case P::BackgroundPositionX:
    case P::BackgroundPositionY: {
        std::string kw;
        // Both axes use one keyword set, where left and top are 0%, center is 50% and right and
        // bottom are 100%.
        Length* f =
            id == P::BackgroundPositionX ? &s.background_position_x : &s.background_position_y;
        if (OneIdent(b, e, &kw)) {
            if (kw == "left" || kw == "top")
                *f = Length::Percent(0);
            else if (kw == "center")
                *f = Length::Percent(50);
            else if (kw == "right" || kw == "bottom")
                *f = Length::Percent(100);
            else
                return false;
            return true;
        }
        return WholeLength(b, e, c, f);
    }
    case P::BackgroundSize:
        return BackgroundSizeValue(b, e, c, s);
    case P::Background:
        return BackgroundShorthand(b, e, bd);
    case P::ListStyleType:
        return ApplyKeywordValue(b, e, kListStyles, &s.list_style_type);
    case P::ListStylePosition:
        return ApplyKeywordValue(b, e, kListPositions, &s.list_style_position);
    case P::ListStyleImage:
        return ImageValue(b, e, &s.list_style_image);
    case P::ListStyle: {
        Parts parts = Split(b, e);
        // Defaults for omitted parts, so "list-style: inside" also resets the type to disc and
        // removes the image.
        ListStyleType type = ListStyleType::Disc;
        ListStylePosition pos = ListStylePosition::Outside;
        std::string image;
        bool have_type = false, have_pos = false, have_image = false;
        int nones = 0;
        if (parts.n < 1 || parts.n > 3)
            return false;
        for (int i = 0; i < parts.n; ++i) {
            std::string kw;
            if (OneIdent(parts.b[i], parts.e[i], &kw) && kw == "none") {
                // "none" is ambiguous between the type and the image, so it is only counted here
                // and assigned after the other parts are known.
                ++nones;
                continue;
            }
            if (!have_pos && ApplyKeywordValue(parts.b[i], parts.e[i], kListPositions, &pos)) {
                have_pos = true;
            } else if (!have_type &&
                       ApplyKeywordValue(parts.b[i], parts.e[i], kListStyles, &type)) {
                have_type = true;
            } else if (!have_image && ImageValue(parts.b[i], parts.e[i], &image)) {
                have_image = true;
            } else {
                return false;
            }
        }
        // "none" sets whichever of type and image is not given otherwise.
        if (nones > 0 && !have_type)
            type = ListStyleType::None, --nones;
        // A none that is left over has to mean the image, which contradicts one that was given:
        // "none square url(a)" is refused. "none url(a)" passes, because its none was used up by
        // the type above.
        if (nones > 0 && have_image && !image.empty())
            return false;
        s.list_style_type = type;
        s.list_style_position = pos;
        s.list_style_image = image;
        return true;
    }
    case P::BorderCollapse: {
        static constexpr Keyword<BorderCollapse> k[] = {{"separate", BorderCollapse::Separate},
                                                        {"collapse", BorderCollapse::Collapse}};
        return ApplyKeywordValue(b, e, k, &s.border_collapse);
    }
    case P::BorderSpacing: {
        Parts parts = Split(b, e);
        if (parts.n < 1 || parts.n > 2)
            return false;
        Length h, v;
        if (!WholeLength(parts.b[0], parts.e[0], c, &h, false, false))
            return false;
        // One value serves both directions; a second one replaces the vertical spacing.
        v = h;
        if (parts.n == 2 && !WholeLength(parts.b[1], parts.e[1], c, &v, false, false))
            return false;
        s.border_spacing_h = h.px;
        s.border_spacing_v = v.px;
        return true;
    }
    case P::TableLayout: {
        static constexpr Keyword<TableLayout> k[] = {{"auto", TableLayout::Auto},
                                                     {"fixed", TableLayout::Fixed}};
        return ApplyKeywordValue(b, e, k, &s.table_layout);
    }
    case P::CaptionSide: {
        static constexpr Keyword<CaptionSide> k[] = {{"top", CaptionSide::Top},
                                                     {"bottom", CaptionSide::Bottom}};
        return ApplyKeywordValue(b, e, k, &s.caption_side);
    }
    case P::FlexDirection: {
        static constexpr Keyword<FlexDirection> k[] = {
            {"row", FlexDirection::Row},
            {"row-reverse", FlexDirection::RowReverse},
            {"column", FlexDirection::Column},
            {"column-reverse", FlexDirection::ColumnReverse}};
        return ApplyKeywordValue(b, e, k, &s.flex_direction);
    }
    case P::FlexWrap: {
        static constexpr Keyword<FlexWrap> k[] = {{"nowrap", FlexWrap::NoWrap},
                                                  {"wrap", FlexWrap::Wrap},
                                                  {"wrap-reverse", FlexWrap::WrapReverse}};
        return ApplyKeywordValue(b, e, k, &s.flex_wrap);
    }
    case P::FlexFlow: {
        Parts parts = Split(b, e);
        if (parts.n < 1 || parts.n > 2)
            return false;
        FlexDirection dir = FlexDirection::Row;
        FlexWrap wrap = FlexWrap::NoWrap;
        // The longhand parsers are reused on a scratch style. pb refers to probe, so a successful
        // call shows up there, and s is written only after all parts are accepted.
        ComputedStyle probe = s;
        StyleBuilder pb{probe, bd.parent, bd.initial, bd.ctx};
        bool have_dir = false, have_wrap = false;
        for (int i = 0; i < parts.n; ++i) {
            // Either order works, since a word that is no direction is offered to flex-wrap next.
            // The have flags refuse a repeated kind such as "row column".
            if (!have_dir && ApplyValue(P::FlexDirection, parts.b[i], parts.e[i], pb)) {
                dir = probe.flex_direction, have_dir = true;
            } else if (!have_wrap && ApplyValue(P::FlexWrap, parts.b[i], parts.e[i], pb)) {
                wrap = probe.flex_wrap, have_wrap = true;
            } else {
                return false;
            }
        }
        s.flex_direction = dir;
        s.flex_wrap = wrap;
        return true;
    }
    case P::JustifyContent:
    case P::AlignItems:
    case P::AlignContent:
    case P::AlignSelf:
    case P::JustifyItems:
    case P::JustifySelf: {
        FlexAlign* f = id == P::JustifyContent ? &s.justify_content
                       : id == P::AlignItems   ? &s.align_items
                       : id == P::AlignContent ? &s.align_content
                       : id == P::JustifyItems ? &s.justify_items
                       : id == P::JustifySelf  ? &s.justify_self
                                               : &s.align_self;
        // justify-items: legacy (alone or with a direction) behaves as normal.
        if (id == P::JustifyItems) {
            const Token* q = Skip(b, e);
            if (q != e && q->IsIdent("legacy")) {
                q = Skip(q + 1, e);
                if (q != e && !(q->IsIdent("left") || q->IsIdent("right") || q->IsIdent("center")))
                    return false;
                if (q != e && Skip(q + 1, e) != e)
                    return false;
                *f = FlexAlign::Normal;
                return true;
            }
        }
        // "safe"/"unsafe" prefixes change nothing here.
        const Token* p = Skip(b, e);
        if (p != e && (p->IsIdent("safe") || p->IsIdent("unsafe")))
            p = Skip(p + 1, e);
        // "first baseline" arrives as two identifiers while the keyword lookup takes exactly one,
        // so the first word is stepped over and baseline is looked up.
        if (p != e && p->IsIdent("first")) {
            p = Skip(p + 1, e);
        }
        FlexAlign v;
        if (!ApplyKeywordValue(p, e, kAligns, &v))
            return false;
        // auto means taking the container's setting, which makes sense only for the two self
        // properties.
        if (v == FlexAlign::Auto && id != P::AlignSelf && id != P::JustifySelf)
            return false;
        // Distribution belongs to content; the items' own alignment has none.
        if (id != P::JustifyContent && id != P::AlignContent &&
            (v == FlexAlign::SpaceBetween || v == FlexAlign::SpaceAround ||
             v == FlexAlign::SpaceEvenly))
            return false;
        *f = v;
        return true;
    }
    case P::FlexGrow:
    case P::FlexShrink: {
        const Token* p = b;
        float v;
        if (!ParseNumber(p, e, &v) || Skip(p, e) != e || v < 0)
            return false;
        (id == P::FlexGrow ? s.flex_grow : s.flex_shrink) = v;
        return true;
    }
    case P::FlexBasis: {
        std::string kw;
        // "content" is tested apart because LengthOrKeyword does not know it; it is stored as a
        // length of its own kind with zero parts.
        if (OneIdent(b, e, &kw) && kw == "content") {
            s.flex_basis = {0, 0, Length::kContent};
            return true;
        }
        return LengthOrKeyword(b, e, c, &s.flex_basis, true, false, false);
    }
    case P::Flex:
        return FlexShorthand(b, e, bd);
    case P::Order: {
        const Token* p = Skip(b, e);
        if (p == e || p->type != TokenType::Number || !p->integer || Skip(p + 1, e) != e)
            return false;
        s.order = static_cast<int>(std::clamp(p->number, -1e9, 1e9));
        return true;
    }
    case P::RowGap:
    case P::ColumnGap:
    case P::GridRowGap:
    case P::GridColumnGap: {
        // The grid-prefixed names are older aliases that write to the same two fields, so
        // whichever is applied last wins.
        Length* f = id == P::RowGap || id == P::GridRowGap ? &s.row_gap : &s.column_gap;
        std::string kw;
        if (OneIdent(b, e, &kw) && kw == "normal") {
            *f = Length::Px(0);
            return true;
        }
        return WholeLength(b, e, c, f, true, false);
    }
    case P::GridTemplateColumns:
    case P::GridTemplateRows:
    case P::GridTemplateAreas:
    case P::GridTemplate:
    case P::Grid:
    case P::GridAutoColumns:
    case P::GridAutoRows:
    case P::GridAutoFlow:
    case P::GridRowStart:
    case P::GridRowEnd:
    case P::GridColumnStart:
    case P::GridColumnEnd:
    case P::GridRow:
    case P::GridColumn:
    case P::GridArea:
        // Grid placement and templates have their own parser; the builder goes along because it
        // writes the results itself.
        return ApplyGridValue(id, b, e, bd);
    case P::Gap:
    case P::GridGap: {
        Parts parts = Split(b, e);
        if (parts.n < 1 || parts.n > 2)
            return false;
        Length r, col;
        if (!WholeLength(parts.b[0], parts.e[0], c, &r, true, false))
            return false;
        // The first value is the row gap and the second the column gap; a single value sets both.
        col = r;
        if (parts.n == 2 && !WholeLength(parts.b[1], parts.e[1], c, &col, true, false))
            return false;
        s.row_gap = r;
        s.column_gap = col;
        return true;
    }
    case P::CounterReset:
        // Reset and set start a counter at 0 when no number follows the name, while increment
        // defaults to adding 1.
        return CounterList(b, e, 0, &s.counter_reset);
    case P::CounterIncrement:
        return CounterList(b, e, 1, &s.counter_increment);
    case P::CounterSet:
        return CounterList(b, e, 0, &s.counter_set);
    case P::Content:
        return ContentValue(b, e, s);
    case P::Margin:
        // FourSides calls this for all sides once with apply false and then again with apply true,
        // so the callback has to parse the same way both times and may touch the style only when
        // apply is set.
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            Length l;
            if (!LengthOrKeyword(pb, pe, c, &l, true, false, true))
                return false;
            if (apply)
                *MarginField(s, side) = l;
            return true;
        });
    case P::Padding:
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            Length l;
            if (!WholeLength(pb, pe, c, &l, true, false))
                return false;
            if (apply)
                *PaddingField(s, side) = l;
            return true;
        });
    case P::Inset:
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            Length l;
            if (!LengthOrKeyword(pb, pe, c, &l, true, false, true))
                return false;
            if (apply)
                *OffsetField(s, side) = l;
            return true;
        });
    case P::BorderWidth:
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            float w;
            if (!BorderWidthValue(pb, pe, c, &w))
                return false;
            if (apply)
                BorderField(s, side)->width = w;
            return true;
        });
    case P::BorderStyle:
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            BorderStyle st;
            if (!ApplyKeywordValue(pb, pe, kBorderStyles, &st))
                return false;
            if (apply)
                BorderField(s, side)->style = st;
            return true;
        });
    case P::BorderColor:
        return FourSides(b, e, [&](int side, const Token* pb, const Token* pe, bool apply) {
            const Token* p = pb;
            Color col;
            bool cur;
            if (!ParseColor(p, pe, &col, &cur) || Skip(p, pe) != pe)
                return false;
            if (apply) {
                // The colour and its currentcolor flag are written in the same pass; setting one
                // alone would leave the side with a flag that belongs to an older colour.
                BorderField(s, side)->color = col;
                bd.border_color_current[side] = cur;
            }
            return true;
        });
    case P::Border:
        return BorderSideShorthand(b, e, bd, 0, 3);
    case P::BorderTop:
        return BorderSideShorthand(b, e, bd, 0, 0);
    case P::BorderRight:
        return BorderSideShorthand(b, e, bd, 1, 1);
    case P::BorderBottom:
        return BorderSideShorthand(b, e, bd, 2, 2);
    case P::BorderLeft:
        return BorderSideShorthand(b, e, bd, 3, 3);
    case P::Overflow: {
        Parts parts = Split(b, e);
        if (parts.n < 1 || parts.n > 2)
            return false;
        // As in flex-flow, the values go into a scratch style first, so "hidden bogus" leaves both
        // axes of the real style alone.
        ComputedStyle probe = s;
        StyleBuilder pb{probe, bd.parent, bd.initial, bd.ctx};
        if (!ApplyValue(P::OverflowX, parts.b[0], parts.e[0], pb))
            return false;
        // A single value applies to both axes; a second value then overwrites the vertical one.
        probe.overflow_y = probe.overflow_x;
        if (parts.n == 2 && !ApplyValue(P::OverflowY, parts.b[1], parts.e[1], pb))
            return false;
        s.overflow_x = probe.overflow_x;
        s.overflow_y = probe.overflow_y;
        return true;
    }
    // These ids mark positions or unknown names in the enumeration and carry no value syntax.
    // Naming them keeps the switch complete without a default, so a compiler that warns about
    // unhandled enumerators can point out a new property.
    case P::kFirstShorthand:
    case P::kCustom:
    case P::kUnknown:
        return false;
    }
    return false;
}

namespace {

// The longhands a shorthand sets, for inherit/initial on it.
std::vector<PropertyId> LonghandsOf(PropertyId id) {
    using P = PropertyId;
    // Has to match what ApplyValue sets for the same shorthand. A longhand missing from a list
    // would keep its old value when the shorthand is given inherit or initial.
    switch (id) {
    case P::Margin:
        return {P::MarginTop, P::MarginRight, P::MarginBottom, P::MarginLeft};
    case P::Padding:
        return {P::PaddingTop, P::PaddingRight, P::PaddingBottom, P::PaddingLeft};
    case P::Inset:
        return {P::Top, P::Right, P::Bottom, P::Left};
    case P::BorderWidth:
        return {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth};
    case P::BorderStyle:
        return {P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle};
    case P::BorderColor:
        return {P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
    case P::Border:
        // Twelve longhands, of which the four colours matter twice: ApplyKeyword also updates the
        // currentcolor flag when it meets them.
        return {P::BorderTopWidth, P::BorderRightWidth, P::BorderBottomWidth, P::BorderLeftWidth,
                P::BorderTopStyle, P::BorderRightStyle, P::BorderBottomStyle, P::BorderLeftStyle,
                P::BorderTopColor, P::BorderRightColor, P::BorderBottomColor, P::BorderLeftColor};
    case P::BorderTop:
        return {P::BorderTopWidth, P::BorderTopStyle, P::BorderTopColor};
    case P::BorderRight:
        return {P::BorderRightWidth, P::BorderRightStyle, P::BorderRightColor};
    case P::BorderBottom:
        return {P::BorderBottomWidth, P::BorderBottomStyle, P::BorderBottomColor};
    case P::BorderLeft:
        return {P::BorderLeftWidth, P::BorderLeftStyle, P::BorderLeftColor};
    case P::Background:
        return {P::BackgroundColor,     P::BackgroundImage,     P::BackgroundRepeat,
                P::BackgroundPositionX, P::BackgroundPositionY, P::BackgroundSize,
                P::BackgroundClip};
    case P::BackgroundPosition:
        return {P::BackgroundPositionX, P::BackgroundPositionY};
    case P::Font:
        // Includes the line height, which the font shorthand resets as well.
        return {P::FontFamily,  P::FontSize,   P::FontStyle,
                P::FontVariant, P::FontWeight, P::LineHeight};
    case P::ListStyle:
        return {P::ListStyleType, P::ListStylePosition, P::ListStyleImage};
    case P::Flex:
        return {P::FlexGrow, P::FlexShrink, P::FlexBasis};
    case P::FlexFlow:
        return {P::FlexDirection, P::FlexWrap};
    case P::Gap:
    case P::GridGap:
        return {P::RowGap, P::ColumnGap};
    case P::GridRowGap:
        return {P::RowGap};
    case P::GridColumnGap:
        return {P::ColumnGap};
    case P::GridRow:
        return {P::GridRowStart, P::GridRowEnd};
    case P::GridColumn:
        return {P::GridColumnStart, P::GridColumnEnd};
    case P::GridArea:
        // Follows the order in which grid-area is written: row start, column start, row end,
        // column end.
        return {P::GridRowStart, P::GridColumnStart, P::GridRowEnd, P::GridColumnEnd};
    case P::GridTemplate:
        return {P::GridTemplateRows, P::GridTemplateColumns, P::GridTemplateAreas};
    case P::Grid:
        return {P::GridTemplateRows, P::GridTemplateColumns, P::GridTemplateAreas,
                P::GridAutoRows,     P::GridAutoColumns,     P::GridAutoFlow};
    case P::Overflow:
        return {P::OverflowX, P::OverflowY};
    case P::WordWrap: // the old name of overflow-wrap
        return {P::OverflowWrap};
    case P::TextDecoration:
        return {P::TextDecorationLine, P::TextDecorationColor};
    default:
        // Any other id is treated as a longhand and stands for itself. That includes the inline
        // padding and margin ids, which CopyLonghand turns into physical sides.
        return {id};
    }
}

// Copies one longhand's computed value from `from` into `to`.
void CopyLonghand(PropertyId id, const ComputedStyle& from, ComputedStyle& to) {
    using P = PropertyId;
    // Handles longhands only, as a shorthand id would reach the default and copy nothing. Callers
    // expand ids through LonghandsOf first.
    switch (id) {
    case P::PaddingInlineStart:
    case P::PaddingInlineEnd:
    case P::MarginInlineStart:
    case P::MarginInlineEnd:
        // The side is chosen by the direction of the receiving element and then read from the same
        // physical side of the source, even if the source runs the other way.
        CopyLonghand(InlineSide(id, to.direction), from, to);
        break;
// Expands to one case that copies one field. Properties stored in several fields cannot use it and
// are written out after the macro is undefined.
#define COPY(prop, field)                                                                          \
    case P::prop:                                                                                  \
        to.field = from.field;                                                                     \
        break;
        // A property that ApplyValue sets needs an entry here or among the cases below; without
        // one, inherit and initial on it do nothing, and no error is reported.
        COPY(Display, display)
        COPY(Position, position)
        COPY(Float, float_)
        COPY(Clear, clear)
        COPY(BoxSizing, box_sizing)
        COPY(Width, width)
        COPY(Height, height)
        COPY(MinWidth, min_width)
        COPY(MinHeight, min_height)
        COPY(MaxWidth, max_width)
        COPY(MaxHeight, max_height)
        COPY(MarginTop, margin.top)
        COPY(MarginRight, margin.right)
        COPY(MarginBottom, margin.bottom)
        COPY(MarginLeft, margin.left)
        COPY(PaddingTop, padding.top)
        COPY(PaddingRight, padding.right)
        COPY(PaddingBottom, padding.bottom)
        COPY(PaddingLeft, padding.left)
        COPY(BorderTopWidth, border_top.width)
        COPY(BorderRightWidth, border_right.width)
        COPY(BorderBottomWidth, border_bottom.width)
        COPY(BorderLeftWidth, border_left.width)
        COPY(BorderTopStyle, border_top.style)
        COPY(BorderRightStyle, border_right.style)
        COPY(BorderBottomStyle, border_bottom.style)
        COPY(BorderLeftStyle, border_left.style)
        COPY(BorderTopColor, border_top.color)
        COPY(BorderRightColor, border_right.color)
        COPY(BorderBottomColor, border_bottom.color)
        COPY(BorderLeftColor, border_left.color)
        COPY(BorderRadius, border_radius)
        COPY(Top, offset.top)
        COPY(Right, offset.right)
        COPY(Bottom, offset.bottom)
        COPY(Left, offset.left)
        COPY(OverflowX, overflow_x)
        COPY(OverflowY, overflow_y)
        COPY(Visibility, visibility)
        COPY(Opacity, opacity)
        COPY(FontFamily, font_family)
        COPY(FontSize, font_size)
        COPY(FontWeight, font_weight)
        COPY(FontStyle, font_style)
        COPY(FontVariant, font_variant)
        COPY(LineHeight, line_height)
        COPY(Color, color)
        COPY(TextAlign, text_align)
        COPY(Direction, direction)
        COPY(UnicodeBidi, unicode_bidi)
        COPY(TextIndent, text_indent)
        COPY(TextDecorationLine, text_decoration_line)
        COPY(TextDecorationColor, text_decoration_color)
        COPY(TextTransform, text_transform)
        COPY(WhiteSpace, white_space)
        COPY(OverflowWrap, overflow_wrap)
        COPY(WordBreak, word_break)
        COPY(Hyphens, hyphens)
        COPY(LetterSpacing, letter_spacing)
        COPY(WordSpacing, word_spacing)
        COPY(Cursor, cursor)
        COPY(BackgroundColor, background_color)
        COPY(BackgroundImage, background_image)
        COPY(BackgroundRepeat, background_repeat)
        COPY(BackgroundClip, background_clip)
        COPY(BackgroundPositionX, background_position_x)
        COPY(BackgroundPositionY, background_position_y)
        COPY(ListStyleType, list_style_type)
        COPY(ListStylePosition, list_style_position)
        COPY(ListStyleImage, list_style_image)
        COPY(BorderCollapse, border_collapse)
        COPY(TableLayout, table_layout)
        COPY(CaptionSide, caption_side)
        COPY(FlexDirection, flex_direction)
        COPY(FlexWrap, flex_wrap)
        COPY(JustifyContent, justify_content)
        COPY(AlignItems, align_items)
        COPY(AlignContent, align_content)
        COPY(AlignSelf, align_self)
        COPY(FlexGrow, flex_grow)
        COPY(FlexShrink, flex_shrink)
        COPY(FlexBasis, flex_basis)
        COPY(Order, order)
        COPY(RowGap, row_gap)
        COPY(ColumnGap, column_gap)
        COPY(GridTemplateColumns, grid_template_columns)
        COPY(GridTemplateRows, grid_template_rows)
        COPY(GridAutoColumns, grid_auto_columns)
        COPY(GridAutoRows, grid_auto_rows)
        COPY(GridRowStart, grid_row_start)
        COPY(GridRowEnd, grid_row_end)
        COPY(GridColumnStart, grid_column_start)
        COPY(GridColumnEnd, grid_column_end)
        COPY(JustifyItems, justify_items)
        COPY(JustifySelf, justify_self)
        COPY(CounterReset, counter_reset)
        COPY(CounterIncrement, counter_increment)
        COPY(CounterSet, counter_set)
#undef COPY
    case P::VerticalAlign:
        // The keyword and the length form one value, since the keyword may say that the length is
        // what counts; copying one alone could pair it with a stale partner.
        to.vertical_align = from.vertical_align;
        to.vertical_align_length = from.vertical_align_length;
        break;
    case P::ZIndex:
        // The auto flag decides whether the number has a meaning, so the two travel together.
        to.z_index_auto = from.z_index_auto;
        to.z_index = from.z_index;
        break;
    case P::BackgroundSize:
        to.background_size = from.background_size;
        to.background_size_x = from.background_size_x;
        to.background_size_y = from.background_size_y;
        break;
    case P::GridTemplateAreas:
        // The named areas are copied with the column and row counts that belong to them, so the
        // three stay consistent.
        to.grid_template_areas = from.grid_template_areas;
        to.grid_area_columns = from.grid_area_columns;
        to.grid_area_rows = from.grid_area_rows;
        break;
    case P::GridAutoFlow:
        to.grid_auto_flow_column = from.grid_auto_flow_column;
        to.grid_auto_flow_dense = from.grid_auto_flow_dense;
        break;
    case P::BorderSpacing:
        to.border_spacing_h = from.border_spacing_h;
        to.border_spacing_v = from.border_spacing_v;
        break;
    case P::Content:
        // The flag and the items describe one value, as ContentValue sets them together.
        to.content_none = from.content_none;
        to.content = from.content;
        break;
    default:
        break;
    }
}

} // namespace

// Serves inherit (inherit true) and initial (inherit false) for a longhand or a shorthand, by
// copying each longhand involved from the parent's style or from the initial style. No value is
// parsed, so it cannot fail.
void ApplyKeyword(PropertyId id, bool inherit, StyleBuilder& b) {
    for (PropertyId l : LonghandsOf(id)) {
        CopyLonghand(l, inherit ? b.parent : b.initial, b.style);
        using P = PropertyId;
        // Yields the side number for the border colours and -1 for other properties, because the
        // currentcolor flags live in the builder and CopyLonghand does not reach them.
        int side = l == P::BorderTopColor      ? 0
                   : l == P::BorderRightColor  ? 1
                   : l == P::BorderBottomColor ? 2
                   : l == P::BorderLeftColor   ? 3
                                               : -1;
        if (side >= 0)
            b.border_color_current[side] = !inherit; // the initial value is currentColor
        // The decoration colour follows the same rule as the borders: initial means currentcolor,
        // while inherit takes the copied colour as an explicit one.
        if (l == P::TextDecorationColor)
            b.decoration_color_current = !inherit;
    }
}

} // namespace engine
