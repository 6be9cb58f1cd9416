// Media query lists: parsed from tokens, then answered for the window the page is shown in.
#include "platform/engine/media_query.h"

namespace engine {
namespace {

// Gives e when nothing but whitespace is left, so callers must compare the result with e before
// they read it.
const Token* SkipSpace(const Token* p, const Token* e) {
    while (p != e && p->type == TokenType::Whitespace)
        ++p;
    return p;
}

struct FeatureName {
    std::string_view name;
    MediaFeature::Name id;
};
// The device- and any- names share the id of the plain feature, so both forms get the same answer.
// Names with min- or max- are absent because ParseFeature strips the prefix before it looks them
// up.
constexpr FeatureName kFeatures[] = {
    {"width", MediaFeature::Width},
    {"height", MediaFeature::Height},
    {"device-width", MediaFeature::Width},
    {"device-height", MediaFeature::Height},
    {"aspect-ratio", MediaFeature::AspectRatio},
    {"device-aspect-ratio", MediaFeature::AspectRatio},
    {"orientation", MediaFeature::Orientation},
    {"prefers-color-scheme", MediaFeature::PrefersColorScheme},
    {"color", MediaFeature::Color},
    {"monochrome", MediaFeature::Monochrome},
    {"resolution", MediaFeature::Resolution},
    {"hover", MediaFeature::Hover},
    {"any-hover", MediaFeature::Hover},
    {"pointer", MediaFeature::Pointer},
    {"any-pointer", MediaFeature::Pointer},
    {"prefers-reduced-motion", MediaFeature::PrefersReducedMotion},
    {"grid", MediaFeature::Grid},
    {"scan", MediaFeature::Scan},
};

// The match is exact, so the caller lowers the name first. An unknown name is not a parse error:
// the feature is kept as Unknown and FeatureHolds answers false for it.
MediaFeature::Name LookUpFeature(std::string_view lower) {
    for (const auto& f : kFeatures)
        if (f.name == lower)
            return f.id;
    return MediaFeature::Unknown;
}

// A feature value: a length (px), a ratio, a resolution (dppx), a number or a keyword.
bool ParseValue(const Token* p, const Token* e, MediaFeature& f, float em) {
    // Succeeds only if the value uses up all tokens before e, so "600px 2" fails. On failure f may
    // already be partly written, and the callers then drop it.
    p = SkipSpace(p, e);
    if (p == e)
        return false;
    const Token& t = *p;
    const Token* next = SkipSpace(p + 1, e);
    if (t.type == TokenType::Ident) {
        f.keyword = AsciiLower(t.value);
        return next == e;
    }
    if (t.type == TokenType::Number) {
        f.value = static_cast<float>(t.number);
        // A ratio is stored as its quotient, so 16/9 becomes about 1.78 and compares directly with
        // width over height. A zero denominator is refused before the division.
        if (next != e && next->IsDelim('/')) {
            const Token* d = SkipSpace(next + 1, e);
            if (d == e || d->type != TokenType::Number || d->number == 0)
                return false;
            f.value = static_cast<float>(t.number / d->number);
            return SkipSpace(d + 1, e) == e;
        }
        return next == e;
    }
    if (t.type == TokenType::Dimension && next == e) {
        // Lengths are brought to px and resolutions to dppx, so evaluation needs no units: 72pt is
        // 72 * 96 / 72 = 96, and 192dpi is 192 / 96 = 2.
        std::string unit = AsciiLower(t.value);
        double v = t.number;
        if (unit == "px")
            f.value = static_cast<float>(v);
        else if (unit == "em" || unit == "rem")
            f.value = static_cast<float>(v * em);
        else if (unit == "pt")
            f.value = static_cast<float>(v * 96 / 72);
        else if (unit == "pc")
            f.value = static_cast<float>(v * 16);
        else if (unit == "in")
            f.value = static_cast<float>(v * 96);
        else if (unit == "cm")
            f.value = static_cast<float>(v * 96 / 2.54);
        else if (unit == "mm")
            f.value = static_cast<float>(v * 96 / 25.4);
        else if (unit == "dppx" || unit == "x")
            f.value = static_cast<float>(v);
        else if (unit == "dpi")
            f.value = static_cast<float>(v / 96);
        else if (unit == "dpcm")
            f.value = static_cast<float>(v * 2.54 / 96);
        else
            return false;
        return true;
    }
    return false;
}

// Mirrors a comparison for operands that swap sides. Equal reads the same both ways and falls to
// the default.
MediaFeature::Compare Flip(MediaFeature::Compare c) {
    switch (c) {
    case MediaFeature::Min:
        return MediaFeature::Max;
    case MediaFeature::Max:
        return MediaFeature::Min;
    case MediaFeature::Less:
        return MediaFeature::Greater;
    case MediaFeature::Greater:
        return MediaFeature::Less;
    default:
        return c;
    }
}

// The comparison an operator at p makes ("<", "<=", ">", ">=", "="), advancing past it.
bool ParseOperator(const Token*& p, const Token* e, MediaFeature::Compare* out) {
    if (p == e || p->type != TokenType::Delim)
        return false;
    char c = p->value[0];
    // The '=' must follow directly to count as part of the operator; in "< =" the '<' is read
    // alone.
    bool eq = p + 1 != e && p[1].IsDelim('=');
    if (c == '=') {
        *out = MediaFeature::Equal;
        ++p;
        return true;
    }
    if (c != '<' && c != '>')
        return false;
    *out = c == '<' ? (eq ? MediaFeature::Max : MediaFeature::Less)
                    : (eq ? MediaFeature::Min : MediaFeature::Greater);
    // p moves only when an operator was read, so after a failure it still points at the same
    // token.
    p += eq ? 2 : 1;
    return true;
}

// The inside of one "( ... )": appends one or two features.
bool ParseFeature(const Token* p, const Token* e, std::vector<MediaFeature>& out, float em) {
    p = SkipSpace(p, e);
    if (p == e)
        return false;
    // name, name: value, min-/max-name: value, or a range form.
    if (p->type == TokenType::Ident) {
        std::string name = AsciiLower(p->value);
        const Token* q = SkipSpace(p + 1, e);
        MediaFeature f;
        // A bare name asks whether the feature is there at all. A prefixed name such as
        // "min-width" is not stripped here, so without a value it is looked up whole and ends as
        // Unknown.
        if (q == e) {
            f.name = LookUpFeature(name);
            f.compare = MediaFeature::Exists;
            out.push_back(f);
            return true;
        }
        if (q->type == TokenType::Colon) {
            f.compare = MediaFeature::Equal;
            // rfind with position 0 tests the start of the string only. "min-width: 600px" becomes
            // Width with Min and 600, the same feature that "width >= 600px" yields.
            if (name.rfind("min-", 0) == 0) {
                f.compare = MediaFeature::Min;
                name = name.substr(4);
            } else if (name.rfind("max-", 0) == 0) {
                f.compare = MediaFeature::Max;
                name = name.substr(4);
            }
            f.name = LookUpFeature(name);
            if (!ParseValue(q + 1, e, f, em))
                return false;
            out.push_back(f);
            return true;
        }
        // name op value
        MediaFeature::Compare c;
        if (!ParseOperator(q, e, &c))
            return false;
        f.name = LookUpFeature(name);
        f.compare = c;
        if (!ParseValue(q, e, f, em))
            return false;
        out.push_back(f);
        return true;
    }
    // value op name [op value]
    const Token* name_at = nullptr;
    // The value comes first here, so the first identifier is taken as the feature name and splits
    // the tokens into a left and a right side.
    for (const Token* t = p; t != e; ++t)
        if (t->type == TokenType::Ident) {
            name_at = t;
            break;
        }
    if (!name_at)
        return false;
    const Token* op_end = name_at;
    // Walks back from the name over spaces and operator characters to find where the left value
    // ends. In "400px <= width" it stops just after 400px, so ParseValue sees the value alone.
    while (op_end != p &&
           (op_end[-1].type == TokenType::Whitespace || op_end[-1].type == TokenType::Delim))
        --op_end;
    MediaFeature left;
    left.name = LookUpFeature(AsciiLower(name_at->value));
    if (!ParseValue(p, op_end, left, em))
        return false;
    const Token* o = SkipSpace(op_end, name_at);
    MediaFeature::Compare c;
    if (!ParseOperator(o, name_at, &c))
        return false;
    left.compare = Flip(c); // "600px < width" is "width > 600px"
    out.push_back(left);
    const Token* rest = SkipSpace(name_at + 1, e);
    if (rest == e)
        return true;
    // A second comparison becomes a feature of its own. "400px <= width <= 700px" yields Min 400
    // and Max 700, and both must hold. This side already has the name on the left, so its operator
    // is not flipped.
    MediaFeature right;
    right.name = left.name;
    if (!ParseOperator(rest, e, &c))
        return false;
    right.compare = c;
    // If this fails, the left half is already in the output; that does no harm because ParseQuery
    // then marks the whole query as never.
    if (!ParseValue(rest, e, right, em))
        return false;
    out.push_back(right);
    return true;
}

// Reads one query between two commas: an optional not or only, an optional media type, then
// features joined by "and". The list parser has already cut the range, so no comma outside
// parentheses turns up here.
MediaQuery ParseQuery(const Token* p, const Token* e) {
    MediaQuery q;
    p = SkipSpace(p, e);
    bool expect_and = false;
    if (p != e && p->type == TokenType::Ident) {
        if (p->IsIdent("not")) {
            // Negation is only noted here and applied in Matches after all features are answered,
            // so it covers the whole query. "not print" therefore matches: never makes it false
            // and the negation turns that round.
            q.negated = true;
            p = SkipSpace(p + 1, e);
        } else if (p->IsIdent("only")) {
            p = SkipSpace(p + 1, e);
        }
        if (p != e && p->type == TokenType::Ident) {
            if (!p->IsIdent("all") && !p->IsIdent("screen"))
                q.never = true; // print, speech and unknown types
            p = SkipSpace(p + 1, e);
            expect_and = true;
        }
    }
    while (p != e) {
        if (expect_and) {
            if (!p->IsIdent("and")) {
                // The negation must go too, or Matches would turn a malformed query into one that
                // holds.
                q.never = true, q.negated = false;
                return q;
            }
            p = SkipSpace(p + 1, e);
        }
        // The test for e catches an "and" with nothing after it.
        if (p == e || p->type != TokenType::OpenParen) {
            q.never = true, q.negated = false;
            return q;
        }
        // Finds the parenthesis that closes this one. A function token carries its own opening
        // parenthesis, so it raises the depth as well.
        int depth = 1;
        const Token* close = p + 1;
        for (; close != e; ++close) {
            if (close->type == TokenType::OpenParen || close->type == TokenType::Function)
                ++depth;
            else if (close->type == TokenType::CloseParen && --depth == 0)
                break;
        }
        if (close == e || !ParseFeature(p + 1, close, q.features, 16)) {
            q.never = true, q.negated = false; // a query that does not parse is "not all"
            return q;
        }
        p = SkipSpace(close + 1, e);
        expect_and = true;
    }
    return q;
}

bool Compare(float actual, const MediaFeature& f) {
    switch (f.compare) {
    case MediaFeature::Exists:
        // A bare feature holds when its value is not zero: "(color)" is true with 8 and
        // "(monochrome)" false with 0.
        return actual != 0;
    case MediaFeature::Equal:
        return actual == f.value;
    case MediaFeature::Min:
        return actual >= f.value;
    case MediaFeature::Max:
        return actual <= f.value;
    case MediaFeature::Less:
        return actual < f.value;
    case MediaFeature::Greater:
        return actual > f.value;
    }
    return false;
}

bool FeatureHolds(const MediaFeature& f, const MediaEnvironment& env) {
    auto keyword = [&f](std::string_view yes) {
        return f.compare == MediaFeature::Exists || f.keyword == yes;
    };
    switch (f.name) {
    case MediaFeature::Width:
        // A keyword leaves value at 0, so without this check "(min-width: auto)" would compare
        // with 0 and hold.
        return f.keyword.empty() && Compare(env.width, f);
    case MediaFeature::Height:
        return f.keyword.empty() && Compare(env.height, f);
    case MediaFeature::AspectRatio:
        // The height is tested first to avoid dividing by zero; a window without height matches no
        // ratio.
        return env.height > 0 && Compare(env.width / env.height, f);
    case MediaFeature::Orientation:
        // A square window counts as portrait.
        return keyword(env.height >= env.width ? "portrait" : "landscape");
    case MediaFeature::PrefersColorScheme:
        return f.compare == MediaFeature::Exists || f.keyword == (env.dark ? "dark" : "light");
    case MediaFeature::Color:
        return Compare(8, f);
    case MediaFeature::Monochrome:
    case MediaFeature::Grid:
        return Compare(0, f);
    case MediaFeature::Resolution:
        // The resolution is fixed at 1 dppx, so "(min-resolution: 96dpi)" holds and
        // "(min-resolution: 2dppx)" does not.
        return Compare(1, f);
    case MediaFeature::Hover:
        return keyword("hover");
    case MediaFeature::Pointer:
        return keyword("fine");
    case MediaFeature::PrefersReducedMotion:
        // The answer is always no preference, which the bare form reports as false, unlike the
        // other keyword features.
        return f.compare != MediaFeature::Exists && f.keyword == "no-preference";
    case MediaFeature::Scan:
        return false;
    case MediaFeature::Unknown:
        return false;
    }
    return false;
}

} // namespace

bool MediaQueryList::Matches(const MediaEnvironment& env) const {
    if (queries.empty())
        return true;
    for (const auto& q : queries) {
        // Features are joined by and within a query, and one query that holds settles the list. A
        // query with no features, such as "screen", holds unless never is set.
        bool holds = !q.never;
        for (const auto& f : q.features)
            holds = holds && FeatureHolds(f, env);
        if (q.negated ? !holds : holds)
            return true;
    }
    return false;
}

MediaQueryList ParseMediaQueryList(const Token* begin, const Token* end) {
    MediaQueryList list;
    begin = SkipSpace(begin, end);
    if (begin == end)
        return list;
    const Token* start = begin;
    int depth = 0;
    // The loop runs one step past the last token, because the end closes the last query just as a
    // comma closes the others; at_end keeps t from being read there.
    for (const Token* t = begin;; ++t) {
        bool at_end = t == end;
        if (!at_end) {
            if (t->type == TokenType::OpenParen || t->type == TokenType::Function)
                ++depth;
            else if (t->type == TokenType::CloseParen)
                --depth;
        }
        // Only a comma outside all parentheses separates queries.
        if (at_end || (depth == 0 && t->type == TokenType::Comma)) {
            list.queries.push_back(ParseQuery(start, t));
            if (at_end)
                break;
            start = t + 1;
        }
    }
    return list;
}

MediaQueryList ParseMediaQueryList(std::string_view text) {
    std::vector<Token> tokens = TokenizeCss(text);
    // The last token is left out of the range, and the subtraction needs at least one token to be
    // there. The tokens die on return, which is fine because features hold numbers and their own
    // strings.
    return ParseMediaQueryList(tokens.data(), tokens.data() + tokens.size() - 1);
}

} // namespace engine
