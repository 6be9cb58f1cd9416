// Style sheets parsed from tokens: style rules with their selectors and declaration
// blocks, @media groups, and the @import rules the caller is to fetch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/css_properties.h"
#include "platform/engine/css_tokenizer.h"
#include "platform/engine/media_query.h"
#include "platform/engine/selectors.h"

namespace engine {

struct Declaration {
    PropertyId property = PropertyId::kUnknown;
    bool important = false;
    bool has_var = false;     // holds var(): checked and computed per element
    std::string custom_name;  // kCustom: the name with its leading "--"
    std::vector<Token> value; // whitespace at both ends trimmed; no End token
};

struct StyleRule {
    std::vector<ComplexSelector> selectors;
    uint32_t block = 0; // index into StyleSheet::blocks
    uint32_t media = 0; // index into StyleSheet::media; 0 is "all"
};

struct ImportRule {
    std::string url;
    MediaQueryList media;
};

class StyleSheet {
  public:
    // Parses a whole sheet; never fails (what cannot be parsed is dropped, as browsers do).
    static StyleSheet Parse(std::string_view css);

    std::vector<StyleRule> rules;
    std::vector<std::vector<Declaration>> blocks;
    std::vector<MediaQueryList> media; // [0] matches everything
    // @import rules, in order. The caller fetches each (its address resolved against this
    // sheet's), parses it, and hands it to the cascade just before this sheet, with
    // AuthorSheet::import_media pointing at the rule's media list; an imported sheet's
    // own imports go before it in the same way, the media lists above them in
    // AuthorSheet::outer_import_media.
    std::vector<ImportRule> imports;
};

// The declarations of a style="" attribute (or any declaration list).
std::vector<Declaration> ParseDeclarations(std::string_view css);
std::vector<Declaration> ParseDeclarations(const Token* begin, const Token* end);

} // namespace engine
