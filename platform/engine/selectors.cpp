// Selector parsing (compounds, combinators, attribute and pseudo-class forms, an+b) and
// right-to-left matching against the document's arrays.
#include "platform/engine/selectors.h"

#include "platform/engine/element_direction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

// Turns CSS selector text into lists of compounds and tests them against elements of a document.
// ParseSelectorList cuts the token range at top-level commas and runs one SelectorParser per
// piece, which also works out the specificity; arguments of :not(), :is() and :where() go back
// through ParseSelectorList. ComplexSelector::Bind then resolves names to the document's own
// numbers, and it has to run before Matches, because matching compares those numbers and not
// strings. Matches starts at the rightmost compound and lets MatchFrom walk left through parents
// and preceding siblings, with CompoundMatches and SimpleMatches judging one element at a time.
struct PseudoName {
    std::string_view name;
    PseudoClass pseudo;
};
// Pseudo-classes written without parentheses; the functional ones are handled by name in
// ParsePseudo. Several names may share one value, as link and any-link do. The Dynamic entries
// never match, but they must stay listed: an unknown name fails the parse, and ParseSelectorList
// then drops the whole list, so "a, a:hover" would lose its plain "a" as well.
constexpr PseudoName kPseudoClasses[] = {
    {"root", PseudoClass::Root},
    {"empty", PseudoClass::Empty},
    {"first-child", PseudoClass::FirstChild},
    {"last-child", PseudoClass::LastChild},
    {"only-child", PseudoClass::OnlyChild},
    {"first-of-type", PseudoClass::FirstOfType},
    {"last-of-type", PseudoClass::LastOfType},
    {"only-of-type", PseudoClass::OnlyOfType},
    {"link", PseudoClass::Link},
    {"any-link", PseudoClass::Link},
    {"visited", PseudoClass::Visited},
    {"hover", PseudoClass::Dynamic},
    {"active", PseudoClass::Dynamic},
    {"focus", PseudoClass::Dynamic},
    {"focus-within", PseudoClass::Dynamic},
    {"focus-visible", PseudoClass::Dynamic},
    {"target", PseudoClass::Dynamic},
    {"checked", PseudoClass::Checked},
    {"disabled", PseudoClass::Disabled},
    {"enabled", PseudoClass::Enabled},
};

// Leaves *out untouched when it returns false, so a caller may read it only after a true result.
bool PseudoElementName(std::string_view name, Pseudo* out) {
    if (EqualsIgnoringAsciiCase(name, "before"))
        *out = Pseudo::Before;
    else if (EqualsIgnoringAsciiCase(name, "after"))
        *out = Pseudo::After;
    else if (EqualsIgnoringAsciiCase(name, "marker"))
        *out = Pseudo::Marker;
    else if (EqualsIgnoringAsciiCase(name, "first-line"))
        *out = Pseudo::FirstLine;
    else if (EqualsIgnoringAsciiCase(name, "first-letter"))
        *out = Pseudo::FirstLetter;
    else
        return false;
    return true;
}

// an+b from the argument tokens of :nth-child() and the like.
bool ParseNth(const Token* b, const Token* e, int* a_out, int* b_out) {
    // The tokens are first glued into one lower-case string, because the tokenizer cuts the same
    // kind of formula in different places: "2n-1" is a single dimension with the unit "n-1", while
    // "2n+1" is a dimension followed by a number. On failure a_out may already have been written,
    // so the outputs count only when the result is true.
    std::string s;
    for (const Token* t = b; t != e; ++t) {
        switch (t->type) {
        case TokenType::Whitespace:
            break;
        case TokenType::Number:
            // Beyond nine digits an+b is refused anyway; the check keeps the
            // conversion to long defined for numbers out of its range.
            if (!t->integer || std::fabs(t->number) >= 1e9)
                return false;
            if (!s.empty() && t->number >= 0)
                s += '+';
            s += std::to_string(static_cast<long>(t->number));
            break;
        case TokenType::Dimension:
            if (!t->integer || std::fabs(t->number) >= 1e9)
                return false;
            s += std::to_string(static_cast<long>(t->number)) + AsciiLower(t->value);
            break;
        case TokenType::Ident:
            s += AsciiLower(t->value);
            break;
        case TokenType::Delim:
            s += t->value;
            break;
        default:
            return false;
        }
    }
    if (s == "odd") {
        *a_out = 2, *b_out = 1;
        return true;
    }
    if (s == "even") {
        *a_out = 2, *b_out = 0;
        return true;
    }
    // Reads an optional sign and one to nine digits. The limit keeps atoi within int: the largest
    // value is 999999999, and a tenth digit could overflow.
    auto integer = [](const std::string& v, int* out) {
        if (v.empty())
            return false;
        size_t i = v[0] == '+' || v[0] == '-' ? 1 : 0;
        if (i == v.size() || v.size() - i > 9)
            return false;
        for (size_t k = i; k < v.size(); ++k)
            if (v[k] < '0' || v[k] > '9')
                return false;
        *out = std::atoi(v.c_str());
        return true;
    };
    // Splits at the first 'n' into the step and the offset: "2n+1" gives a = "2" and rest = "+1",
    // and "-n+3" gives a = "-" and rest = "+3". Without an 'n' the whole text is the offset and
    // the step is 0, so "3" selects position 3 alone.
    size_t n = s.find('n');
    if (n == std::string::npos) {
        *a_out = 0;
        return integer(s, b_out);
    }
    std::string a = s.substr(0, n), rest = s.substr(n + 1);
    // A step with no digits stands for 1 or -1, so "n" means 1n and "-n" means -1n.
    if (a.empty() || a == "+")
        *a_out = 1;
    else if (a == "-")
        *a_out = -1;
    else if (!integer(a, a_out))
        return false;
    if (rest.empty()) {
        *b_out = 0;
        return true;
    }
    // The offset needs its sign here: "n5" arrives as one identifier, leaves "5" as the rest and
    // is refused.
    return (rest[0] == '+' || rest[0] == '-') && integer(rest, b_out);
}

// Recursive-descent parser for one complex selector, with no commas at its top level. It doesn't
// own the tokens, so they must outlive it. A false result from any method means the selector is
// invalid; the cursor and the half-filled output are then of no use, and ParseSelectorList
// discards both.
class SelectorParser {
  public:
    SelectorParser(const Token* b, const Token* e) : p_(b), e_(e) {}

    bool ParseComplex(ComplexSelector& out) {
        SkipSpace();
        // Each compound stores the combinator on its left, so the one just read is held here until
        // the next compound exists. For "ul > li a" the compounds get None, Child and Descendant
        // in that order. MatchFrom relies on this when it steps left.
        Combinator pending = Combinator::None;
        for (;;) {
            CompoundSelector compound;
            compound.combinator = pending;
            if (!ParseCompound(compound, out))
                return false;
            out.compounds.push_back(std::move(compound));
            // Whether space was skipped has to be remembered: it is the descendant combinator if
            // another compound follows, but means nothing before '>', '+', '~' or the end.
            bool space = SkipSpace();
            if (p_ == e_)
                break;
            if (out.pseudo_element != Pseudo::None)
                return false; // a pseudo-element ends the selector
            if (p_->IsDelim('>'))
                pending = Combinator::Child;
            else if (p_->IsDelim('+'))
                pending = Combinator::NextSibling;
            else if (p_->IsDelim('~'))
                pending = Combinator::SubsequentSibling;
            else if (space)
                pending = Combinator::Descendant;
            else
                return false;
            // For a descendant the cursor already stands on the next compound, since the space was
            // consumed above. The other combinators are tokens of their own and must be stepped
            // over.
            if (pending != Combinator::Descendant) {
                ++p_;
                SkipSpace();
            }
            // A combinator with nothing after it, as in "a >", is invalid.
            if (p_ == e_)
                return false;
        }
        // Counted only once all compounds are known, and stored so that an enclosing :not() or
        // :is() can read it from its argument. A pseudo-element weighs as much as a type:
        // "p.x::before" counts 0 ids, 1 class and 2 types.
        uint32_t ids = 0, classes = 0, types = 0;
        for (const auto& c : out.compounds)
            Count(c, &ids, &classes, &types);
        if (out.pseudo_element != Pseudo::None)
            ++types;
        out.specificity = Specificity(ids, classes, types);
        return true;
    }

  private:
    static void Count(const CompoundSelector& c, uint32_t* ids, uint32_t* classes,
                      uint32_t* types) {
        for (const auto& s : c.simples) {
            switch (s.kind) {
            case SimpleSelector::Id:
                ++*ids;
                break;
            case SimpleSelector::Class:
            case SimpleSelector::Attribute:
                ++*classes;
                break;
            case SimpleSelector::Type:
                ++*types;
                break;
            case SimpleSelector::Pseudo:
                // :where() adds nothing, whatever its arguments hold; in matching it behaves just
                // like :is().
                if (s.pseudo == PseudoClass::Where)
                    break;
                if (s.pseudo == PseudoClass::Not || s.pseudo == PseudoClass::Is) {
                    // The most specific argument counts.
                    uint32_t best = 0;
                    // Taking the maximum of the packed values works because ids sit in the highest
                    // bits, then classes, then types. The fields are then unpacked, ten bits each
                    // for the lower two: 1050627 is 1 << 20 | 2 << 10 | 3, so it adds 1 id, 2
                    // classes and 3 types. This must stay in step with the layout that Specificity
                    // produces.
                    for (const auto& arg : s.args)
                        best = std::max(best, arg.specificity);
                    *ids += best >> 20;
                    *classes += best >> 10 & 1023;
                    *types += best & 1023;
                } else {
                    ++*classes;
                }
                break;
            case SimpleSelector::Universal:
                break;
            }
        }
    }

    bool SkipSpace() {
        bool any = false;
        while (p_ != e_ && p_->type == TokenType::Whitespace)
            ++p_, any = true;
        return any;
    }

    // Tokens up to the parenthesis closing the function at p_ - 1.
    const Token* ClosingParen() {
        // Starts at 1 because the function token already stands for its own opening parenthesis.
        // In ":not(:is(a))" the inner function raises the depth to 2, so the first ')' only brings
        // it back to 1 and the second one is returned. Null means the function is never closed.
        int depth = 1;
        for (const Token* t = p_; t != e_; ++t) {
            if (t->type == TokenType::Function || t->type == TokenType::OpenParen)
                ++depth;
            else if (t->type == TokenType::CloseParen && --depth == 0)
                return t;
        }
        return nullptr;
    }

    bool ParseAttribute(SimpleSelector& s) {
        // p_ is past '['.
        SkipSpace();
        if (p_ == e_ || p_->type != TokenType::Ident)
            return false;
        s.kind = SimpleSelector::Attribute;
        // Attribute and type names are folded to lower case here, so BindSimple looks them up in
        // that form. The attribute's value keeps its case, and ignore_case decides how it is
        // compared.
        s.name = AsciiLower(p_->value);
        ++p_;
        SkipSpace();
        if (p_ != e_ && p_->type == TokenType::CloseSquare) {
            ++p_;
            return true;
        }
        if (p_ == e_ || p_->type != TokenType::Delim)
            return false;
        char op = p_->value[0];
        if (op == '=') {
            s.match = AttrMatch::Equals;
            ++p_;
        } else {
            // The two-character operators arrive as two delimiter tokens, such as '~' then '='. No
            // space is skipped between them, so "[a~ =b]" is refused.
            ++p_;
            if (p_ == e_ || !p_->IsDelim('='))
                return false;
            ++p_;
            switch (op) {
            case '~':
                s.match = AttrMatch::Includes;
                break;
            case '|':
                s.match = AttrMatch::DashMatch;
                break;
            case '^':
                s.match = AttrMatch::Prefix;
                break;
            case '$':
                s.match = AttrMatch::Suffix;
                break;
            case '*':
                s.match = AttrMatch::Substring;
                break;
            default:
                return false;
            }
        }
        SkipSpace();
        // An unquoted value must be an identifier: [a=b] and [a="1"] parse, while [a=1] holds a
        // number token and fails.
        if (p_ == e_ || (p_->type != TokenType::Ident && p_->type != TokenType::String))
            return false;
        s.value = p_->value;
        ++p_;
        SkipSpace();
        if (p_ != e_ && p_->type == TokenType::Ident) {
            if (p_->IsIdent("i"))
                s.ignore_case = true;
            else if (!p_->IsIdent("s"))
                return false;
            ++p_;
            SkipSpace();
        }
        if (p_ == e_ || p_->type != TokenType::CloseSquare)
            return false;
        ++p_;
        return true;
    }

    bool ParsePseudo(SimpleSelector& s, ComplexSelector& complex) {
        // p_ is past ':'.
        bool element = false;
        if (p_ != e_ && p_->type == TokenType::Colon) {
            element = true;
            ++p_;
        }
        if (p_ == e_)
            return false;
        if (p_->type == TokenType::Ident) {
            Pseudo pe;
            if (PseudoElementName(p_->value, &pe)) {
                // ::before, and the legacy one-colon form of the first four.
                if (!element && pe == Pseudo::Marker)
                    return false;
                complex.pseudo_element = pe;
                ++p_;
                return true;
            }
            if (element)
                return false;
            for (const auto& pc : kPseudoClasses) {
                if (EqualsIgnoringAsciiCase(p_->value, pc.name)) {
                    s.kind = SimpleSelector::Pseudo;
                    s.pseudo = pc.pseudo;
                    ++p_;
                    return true;
                }
            }
            return false;
        }
        if (p_->type != TokenType::Function || element)
            return false;
        std::string fn = AsciiLower(p_->value);
        ++p_;
        // The end of the argument is found before parsing it, so the nested parsers get a bounded
        // range and can't read past their own parenthesis. The cursor is then set from close and
        // not from how far they got.
        const Token* close = ClosingParen();
        if (!close)
            return false;
        s.kind = SimpleSelector::Pseudo;
        bool ok = true;
        if (fn == "not" || fn == "is" || fn == "matches" || fn == "where") {
            s.pseudo = fn == "not"     ? PseudoClass::Not
                       : fn == "where" ? PseudoClass::Where
                                       : PseudoClass::Is;
            // Recursion: each argument is a full complex selector, combinators included, with its
            // own specificity. Pseudo-elements are refused inside, since the arguments are tested
            // against elements.
            s.args = ParseSelectorList(p_, close);
            for (const auto& arg : s.args)
                ok = ok && arg.pseudo_element == Pseudo::None;
            // ParseSelectorList reports failure as an empty list, so this turns a bad argument
            // into a parse error. Without it, :not() with an unreadable argument would have
            // nothing to rule out and would match every element.
            ok = ok && !s.args.empty();
        } else if (fn == "nth-child" || fn == "nth-last-child" || fn == "nth-of-type" ||
                   fn == "nth-last-of-type") {
            s.pseudo = fn == "nth-child"        ? PseudoClass::NthChild
                       : fn == "nth-last-child" ? PseudoClass::NthLastChild
                       : fn == "nth-of-type"    ? PseudoClass::NthOfType
                                                : PseudoClass::NthLastOfType;
            ok = ParseNth(p_, close, &s.a, &s.b);
        } else if (fn == "dir") {
            // One identifier, ltr or rtl; others are valid but match nothing.
            s.pseudo = PseudoClass::Dir;
            // Steps over space, one token and space again; q must then stand exactly on close, so
            // ":dir(ltr rtl)" and ":dir()" are both refused.
            const Token* q = p_;
            while (q != close && q->type == TokenType::Whitespace)
                ++q;
            const Token* ident = q;
            if (q != close)
                ++q;
            while (q != close && q->type == TokenType::Whitespace)
                ++q;
            ok = ident != close && ident->type == TokenType::Ident && q == close;
            if (ok)
                s.a = EqualsIgnoringAsciiCase(ident->value, "rtl")   ? 1
                      : EqualsIgnoringAsciiCase(ident->value, "ltr") ? 0
                                                                     : -1;
        } else {
            ok = false;
        }
        p_ = close + 1;
        return ok;
    }

    bool ParseCompound(CompoundSelector& c, ComplexSelector& complex) {
        bool any = false;
        // A type or '*' is accepted only at the start of a compound. Later the loop below stops at
        // an identifier, and ParseComplex refuses it unless a space or combinator came before, so
        // "[x]b" is invalid.
        if (p_ != e_ && (p_->type == TokenType::Ident || p_->IsDelim('*'))) {
            SimpleSelector s;
            if (p_->type == TokenType::Ident) {
                s.kind = SimpleSelector::Type;
                s.name = AsciiLower(p_->value);
            }
            ++p_;
            // A namespace prefix (ns|tag, *|tag): HTML pages have one namespace.
            if (p_ != e_ && p_->IsDelim('|') && p_ + 1 != e_ &&
                (p_[1].type == TokenType::Ident || p_[1].IsDelim('*'))) {
                ++p_;
                // What was read so far was the prefix, so it is thrown away: "svg|a" ends up as
                // the plain type "a", and "svg|*" as a universal selector.
                s = SimpleSelector();
                if (p_->type == TokenType::Ident) {
                    s.kind = SimpleSelector::Type;
                    s.name = AsciiLower(p_->value);
                }
                ++p_;
            }
            // '*' adds no simple selector; only `any` records that something was read.
            // CompoundMatches accepts every element for a compound without simples, so the result
            // is the same.
            if (s.kind == SimpleSelector::Type)
                c.simples.push_back(std::move(s));
            any = true;
        }
        while (p_ != e_) {
            if (complex.pseudo_element != Pseudo::None)
                break;
            SimpleSelector s;
            if (p_->type == TokenType::Hash) {
                if (!p_->hash_id)
                    return false;
                s.kind = SimpleSelector::Id;
                // Id and class names keep their case, unlike type and attribute names.
                s.name = p_->value;
                ++p_;
            } else if (p_->IsDelim('.')) {
                ++p_;
                if (p_ == e_ || p_->type != TokenType::Ident)
                    return false;
                s.kind = SimpleSelector::Class;
                s.name = p_->value;
                ++p_;
            } else if (p_->type == TokenType::OpenSquare) {
                ++p_;
                if (!ParseAttribute(s))
                    return false;
            } else if (p_->type == TokenType::Colon) {
                ++p_;
                if (!ParsePseudo(s, complex))
                    return false;
                // Breaks out before the push below, since s was not filled. Setting `any` makes a
                // bare "::before" valid: its compound is empty and so applies to every element.
                if (complex.pseudo_element != Pseudo::None) {
                    any = true;
                    break;
                }
            } else {
                break;
            }
            c.simples.push_back(std::move(s));
            any = true;
        }
        // False when nothing was read, which is how an empty selector, a leading combinator as in
        // "> a" and a doubled one as in "a > > b" are refused.
        return any;
    }

    const Token* p_;
    const Token* e_;
};

// Skips text and other non-element siblings, so that structural pseudo-classes and sibling
// combinators see elements only. Returns kNoNode when there is none.
NodeId PrevElement(const Document& doc, NodeId n) {
    for (n = doc.node(n).prev_sibling; n != kNoNode; n = doc.node(n).prev_sibling)
        if (doc.is_element(n))
            return n;
    return kNoNode;
}

NodeId NextElement(const Document& doc, NodeId n) {
    for (n = doc.node(n).next_sibling; n != kNoNode; n = doc.node(n).next_sibling)
        if (doc.is_element(n))
            return n;
    return kNoNode;
}

// The element's 1-based position among its element siblings (of its type when asked),
// counted from the end when `from_end`.
int Position(const Document& doc, NodeId n, bool of_type, bool from_end) {
    // Walks the siblings on every call and keeps no cache, so the cost grows with the number of
    // siblings on the chosen side.
    int index = 1;
    TagId tag = doc.tag(n);
    for (NodeId s = from_end ? NextElement(doc, n) : PrevElement(doc, n); s != kNoNode;
         s = from_end ? NextElement(doc, s) : PrevElement(doc, s))
        if (!of_type || doc.tag(s) == tag)
            ++index;
    return index;
}

bool NthMatches(int a, int b, int index) {
    // Handled apart because the remainder and division below can't take a zero step.
    if (a == 0)
        return index == b;
    // index = a*k + b for some k >= 0.
    int diff = index - b;
    // The remainder says that k is whole, the quotient that it isn't negative. For 2n+1 at index
    // 5, diff is 4 and k is 2, a match. For -n+3, index 2 gives diff -1 and k = 1, a match, while
    // index 4 gives diff 1 and k = -1, so only the first three match.
    return diff % a == 0 && diff / a >= 0;
}

// Folds only A to Z; bytes outside ASCII must be equal even when case is ignored.
bool EqualsCase(std::string_view a, std::string_view b, bool ignore_case) {
    if (a.size() != b.size())
        return false;
    if (!ignore_case)
        return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool AttributeMatches(const SimpleSelector& s, std::string_view v) {
    std::string_view want = s.value;
    bool ic = s.ignore_case;
    switch (s.match) {
    case AttrMatch::Exists:
        return true;
    case AttrMatch::Equals:
        return EqualsCase(v, want, ic);
    case AttrMatch::Includes: {
        // The value is compared word by word, and a word is never empty and never holds white
        // space, so such a wanted value can't match.
        if (want.empty() || want.find_first_of(" \t\n\r\f") != std::string_view::npos)
            return false;
        size_t i = 0;
        while (i < v.size()) {
            while (i < v.size() &&
                   (v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r' || v[i] == '\f'))
                ++i;
            size_t start = i;
            while (i < v.size() &&
                   !(v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r' || v[i] == '\f'))
                ++i;
            // With trailing white space the last round finds an empty word, which i > start
            // filters out.
            if (i > start && EqualsCase(v.substr(start, i - start), want, ic))
                return true;
        }
        return false;
    }
    case AttrMatch::DashMatch:
        // Matches the whole value or a prefix that ends right before a hyphen: "en" accepts "en"
        // and "en-US" but not "english". The size test comes first so that v[want.size()] is a
        // valid index.
        return EqualsCase(v, want, ic) || (v.size() > want.size() && v[want.size()] == '-' &&
                                           EqualsCase(v.substr(0, want.size()), want, ic));
    case AttrMatch::Prefix:
        // An empty wanted value matches nothing for prefix, suffix and substring; without the test
        // it would match every value, since every string starts with the empty one.
        return !want.empty() && v.size() >= want.size() &&
               EqualsCase(v.substr(0, want.size()), want, ic);
    case AttrMatch::Suffix:
        return !want.empty() && v.size() >= want.size() &&
               EqualsCase(v.substr(v.size() - want.size()), want, ic);
    case AttrMatch::Substring:
        if (want.empty() || v.size() < want.size())
            return false;
        for (size_t i = 0; i + want.size() <= v.size(); ++i)
            if (EqualsCase(v.substr(i, want.size()), want, ic))
                return true;
        return false;
    }
    return false;
}

bool IsFormControl(TagId t) {
    return t == Tag::input || t == Tag::button || t == Tag::select || t == Tag::textarea ||
           t == Tag::option || t == Tag::optgroup || t == Tag::fieldset;
}

// Tests one condition on element n. Names are compared through s.bound, so Bind must have run with
// this same document; kUnbound means the document doesn't know the name, and then no element can
// have it.
bool SimpleMatches(const Document& doc, NodeId n, const SimpleSelector& s) {
    const Node& node = doc.node(n);
    switch (s.kind) {
    case SimpleSelector::Universal:
        return true;
    case SimpleSelector::Type:
        return s.bound != SimpleSelector::kUnbound && node.tag == s.bound;
    case SimpleSelector::Id:
        return s.bound != SimpleSelector::kUnbound && node.id_atom == s.bound;
    case SimpleSelector::Class:
        return s.bound != SimpleSelector::kUnbound && doc.has_class(n, s.bound);
    case SimpleSelector::Attribute: {
        if (s.bound == SimpleSelector::kUnbound)
            return false;
        auto v = doc.attr(n, static_cast<AttrId>(s.bound));
        return v && AttributeMatches(s, *v);
    }
    case SimpleSelector::Pseudo:
        break;
    }
    switch (s.pseudo) {
    case PseudoClass::Root:
        return n == doc.html();
    case PseudoClass::Empty:
        return node.first_child == kNoNode;
    case PseudoClass::FirstChild:
        return PrevElement(doc, n) == kNoNode;
    case PseudoClass::LastChild:
        return NextElement(doc, n) == kNoNode;
    case PseudoClass::OnlyChild:
        return PrevElement(doc, n) == kNoNode && NextElement(doc, n) == kNoNode;
    case PseudoClass::FirstOfType:
        return Position(doc, n, true, false) == 1;
    case PseudoClass::LastOfType:
        return Position(doc, n, true, true) == 1;
    case PseudoClass::OnlyOfType:
        return Position(doc, n, true, false) == 1 && Position(doc, n, true, true) == 1;
    case PseudoClass::NthChild:
        return NthMatches(s.a, s.b, Position(doc, n, false, false));
    case PseudoClass::NthLastChild:
        return NthMatches(s.a, s.b, Position(doc, n, false, true));
    case PseudoClass::NthOfType:
        return NthMatches(s.a, s.b, Position(doc, n, true, false));
    case PseudoClass::NthLastOfType:
        return NthMatches(s.a, s.b, Position(doc, n, true, true));
    case PseudoClass::Link:
        return (node.tag == Tag::a || node.tag == Tag::area || node.tag == Tag::link) &&
               doc.has_attr(n, Attr::href);
    // These parse but never hold. In a negation that turns round: ":not(:hover)" matches every
    // element.
    case PseudoClass::Visited:
    case PseudoClass::Dynamic:
        return false;
    case PseudoClass::Checked:
        return (node.tag == Tag::input && doc.has_attr(n, Attr::checked)) ||
               (node.tag == Tag::option && doc.has_attr(n, Attr::selected));
    case PseudoClass::Disabled:
        return IsFormControl(node.tag) && doc.has_attr(n, Attr::disabled);
    case PseudoClass::Enabled:
        return IsFormControl(node.tag) && !doc.has_attr(n, Attr::disabled);
    case PseudoClass::Not:
        // Each argument is matched in full from n, with its own walk over ancestors and siblings,
        // so ":not(nav a)" fails for any link inside a nav. Their names were bound by BindSimple
        // along with the outer selector.
        for (const auto& arg : s.args)
            if (arg.Matches(doc, n))
                return false;
        return true;
    case PseudoClass::Is:
    case PseudoClass::Where:
        for (const auto& arg : s.args)
            if (arg.Matches(doc, n))
                return true;
        return false;
    case PseudoClass::Dir:
        // s.a is 1 for rtl, 0 for ltr and -1 for another identifier, which matches nothing. With 0
        // the right side is false, so the test holds for any direction other than Rtl.
        return s.a >= 0 && (DirectionOf(doc, n) == Direction::Rtl) == (s.a == 1);
    }
    return false;
}

bool CompoundMatches(const Document& doc, NodeId n, const CompoundSelector& c) {
    for (const auto& s : c.simples)
        if (!SimpleMatches(doc, n, s))
            return false;
    return true;
}

// Matching compounds [0, i] with compound i on element n. A failure says whether trying
// another element for compound i can still help: kFailAll means the compounds to the
// left cannot be found among n's ancestors at all, so every descendant loop above stops
// at once instead of retrying each ancestor (which is exponential in long chains).
enum class MatchResult { kMatch, kRetry, kFailAll };

MatchResult MatchFrom(const Document& doc, const std::vector<CompoundSelector>& cs, size_t i,
                      NodeId n) {
    // Only this element is ruled out; another candidate for compound i may still fit, hence
    // kRetry.
    if (!CompoundMatches(doc, n, cs[i]))
        return MatchResult::kRetry;
    if (i == 0)
        return MatchResult::kMatch;
    switch (cs[i].combinator) {
    case Combinator::Child: {
        NodeId p = doc.node(n).parent;
        // No element parent here means that no ancestor of n can do better, as those lie even
        // closer to the top.
        if (p == kNoNode || !doc.is_element(p))
            return MatchResult::kFailAll;
        // The result is passed on unchanged. For "div > p em", a p whose parent is no div gives
        // kRetry, and the descendant loop running for em goes on to the next ancestor p.
        return MatchFrom(doc, cs, i - 1, p);
    }
    case Combinator::Descendant:
        for (NodeId p = doc.node(n).parent; p != kNoNode && doc.is_element(p);
             p = doc.node(p).parent) {
            MatchResult r = MatchFrom(doc, cs, i - 1, p);
            // Stops on a match and on kFailAll alike: ancestors further up have a subset of this
            // one's ancestors, so what wasn't found above p won't be found above them.
            if (r != MatchResult::kRetry)
                return r;
        }
        return MatchResult::kFailAll;
    case Combinator::NextSibling: {
        NodeId s = PrevElement(doc, n);
        // Another candidate may well have a preceding sibling, so this is no reason to give up on
        // the ancestors.
        if (s == kNoNode)
            return MatchResult::kRetry;
        return MatchFrom(doc, cs, i - 1, s);
    }
    case Combinator::SubsequentSibling:
        for (NodeId s = PrevElement(doc, n); s != kNoNode; s = PrevElement(doc, s)) {
            MatchResult r = MatchFrom(doc, cs, i - 1, s);
            // Siblings share the same ancestors, so a kFailAll from one holds for the others too.
            if (r != MatchResult::kRetry)
                return r;
        }
        // Running out of siblings says nothing about higher levels, where an ancestor has siblings
        // of its own; kFailAll here would miss matches.
        return MatchResult::kRetry;
    case Combinator::None:
        return MatchResult::kMatch;
    }
    return MatchResult::kRetry;
}

// HTML attributes whose values selectors compare without case.
bool CaseInsensitiveAttribute(AttrId a) {
    return a == Attr::type || a == Attr::align || a == Attr::valign || a == Attr::dir ||
           a == Attr::method || a == Attr::bgcolor || a == Attr::color || a == Attr::lang ||
           a == Attr::rel || a == Attr::media || a == Attr::clear || a == Attr::frame ||
           a == Attr::rules || a == Attr::checked || a == Attr::disabled || a == Attr::multiple ||
           a == Attr::nowrap || a == Attr::noshade || a == Attr::selected || a == Attr::readonly;
}

// Only looks names up and never adds them to the document. The result is valid for this document
// alone, so a selector used with another one has to be bound again.
void BindSimple(const Document& doc, SimpleSelector& s) {
    switch (s.kind) {
    case SimpleSelector::Type: {
        TagId t = doc.find_tag(s.name);
        s.bound = t == Tag::kUnknown ? SimpleSelector::kUnbound : t;
        break;
    }
    case SimpleSelector::Id:
    case SimpleSelector::Class: {
        AtomId a = doc.find_atom(s.name);
        s.bound = a == kNoAtom ? SimpleSelector::kUnbound : a;
        break;
    }
    case SimpleSelector::Attribute: {
        AttrId a = doc.find_attr(s.name);
        // The document's marker for an unknown name is translated to kUnbound, the one value that
        // SimpleMatches tests for every kind of name.
        s.bound = a == Attr::kUnknown ? SimpleSelector::kUnbound : a;
        if (a != Attr::kUnknown && CaseInsensitiveAttribute(a))
            s.ignore_case = true;
        break;
    }
    case SimpleSelector::Pseudo:
        // Arguments are complex selectors with names of their own; left unbound, they would give
        // wrong results inside :not(), :is() and :where().
        for (auto& arg : s.args)
            arg.Bind(doc);
        break;
    case SimpleSelector::Universal:
        break;
    }
}

} // namespace

void ComplexSelector::Bind(const Document& doc) {
    for (auto& c : compounds)
        for (auto& s : c.simples)
            BindSimple(doc, s);
}

bool ComplexSelector::Matches(const Document& doc, NodeId element) const {
    // The empty check also protects size() - 1 below, which would wrap round to a huge index.
    if (compounds.empty() || !doc.is_element(element))
        return false;
    // pseudo_element isn't looked at: for "p::before" this says whether the element is a p, and
    // the caller has to read pseudo_element to know what the rule applies to.
    return MatchFrom(doc, compounds, compounds.size() - 1, element) == MatchResult::kMatch;
}

std::vector<ComplexSelector> ParseSelectorList(const Token* begin, const Token* end) {
    std::vector<ComplexSelector> out;
    const Token* start = begin;
    int depth = 0;
    // The loop has no end condition because the last selector has no comma after it: reaching end
    // closes that piece through the same code. An empty range gives one empty piece, which fails
    // to parse.
    for (const Token* t = begin;; ++t) {
        bool at_end = t == end;
        if (!at_end) {
            // Depth keeps commas inside brackets from splitting, so ":is(a, b), c" yields two
            // selectors and not three. A stray closing bracket drives it below zero and stops
            // further splitting, but the piece holding it is refused by the parser.
            if (t->type == TokenType::Function || t->type == TokenType::OpenParen ||
                t->type == TokenType::OpenSquare)
                ++depth;
            else if (t->type == TokenType::CloseParen || t->type == TokenType::CloseSquare)
                --depth;
        }
        if (at_end || (depth == 0 && t->type == TokenType::Comma)) {
            ComplexSelector c;
            SelectorParser parser(start, t);
            if (!parser.ParseComplex(c))
                return {};
            out.push_back(std::move(c));
            if (at_end)
                break;
            start = t + 1;
        }
    }
    return out;
}

std::vector<ComplexSelector> ParseSelectorList(std::string_view text) {
    std::vector<Token> tokens = TokenizeCss(text);
    // Leaves the tokenizer's last token out of the range, so TokenizeCss must return at least one
    // token even for empty text.
    return ParseSelectorList(tokens.data(), tokens.data() + tokens.size() - 1);
}

} // namespace engine
