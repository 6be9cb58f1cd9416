// Selectors: parsed from tokens, bound to a document's interned names, matched per element.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/computed_style.h"
#include "platform/engine/css_tokenizer.h"
#include "platform/engine/document.h"

namespace engine {

enum class PseudoClass : uint8_t {
    Root,
    Empty,
    FirstChild,
    LastChild,
    OnlyChild,
    FirstOfType,
    LastOfType,
    OnlyOfType,
    NthChild,
    NthLastChild,
    NthOfType,
    NthLastOfType,
    Link,    // :link and :any-link: a, area with href
    Visited, // never matches: visited links are not told apart from others
    Dynamic, // :hover, :active, :focus and the like: nothing is hovered while styling
    Checked,
    Disabled,
    Enabled,
    Not,
    Is,    // :is() and :matches()
    Where, // :is() without specificity
    Dir,   // :dir(ltr) and :dir(rtl): `a` is 1 for rtl
};

enum class AttrMatch : uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };

struct ComplexSelector;

struct SimpleSelector {
    enum Kind : uint8_t { Universal, Type, Id, Class, Attribute, Pseudo };
    Kind kind = Universal;
    AttrMatch match = AttrMatch::Exists;
    bool ignore_case = false; // [a=v i], and HTML's case-insensitive attribute values
    PseudoClass pseudo = PseudoClass::Root;
    std::string name;                  // tag (lower case), id, class, attribute name (lower case)
    std::string value;                 // attribute value
    int a = 0, b = 0;                  // an+b
    std::vector<ComplexSelector> args; // :not() :is() :where()
    // The name as the document interned it; set by Bind. kUnbound: the document never
    // uses it, so only a negation can match.
    static constexpr uint32_t kUnbound = 0xffffffffu;
    uint32_t bound = kUnbound;
};

enum class Combinator : uint8_t { None, Descendant, Child, NextSibling, SubsequentSibling };

struct CompoundSelector {
    std::vector<SimpleSelector> simples;
    // How this compound relates to the one left of it (None for the leftmost).
    Combinator combinator = Combinator::None;
};

struct ComplexSelector {
    std::vector<CompoundSelector> compounds; // left to right
    Pseudo pseudo_element = Pseudo::None;    // ::before and the like, on the rightmost
    uint32_t specificity = 0;                // ids << 20 | classes << 10 | types

    // Resolves names against a document's tables (call before Matches).
    void Bind(const Document& doc);
    // Whether the element matches (the pseudo-element aside).
    bool Matches(const Document& doc, NodeId element) const;
};

// Parses a comma-separated selector list; an empty result means the list is invalid (one
// bad selector spoils the whole list, as the rule is dropped).
std::vector<ComplexSelector> ParseSelectorList(const Token* begin, const Token* end);
std::vector<ComplexSelector> ParseSelectorList(std::string_view text);

inline uint32_t Specificity(uint32_t ids, uint32_t classes, uint32_t types) {
    auto cap = [](uint32_t v) { return v > 1023 ? 1023u : v; };
    return cap(ids) << 20 | cap(classes) << 10 | cap(types);
}

} // namespace engine
