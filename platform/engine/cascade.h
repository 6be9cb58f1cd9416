// The cascade: which declarations apply to each element, in which order, and the
// computed style they give. StyleDocument (computed_style.h) is its entry point.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"

namespace engine {

// The engine's default sheet (ua_style.cpp), parsed once.
const StyleSheet& UserAgentSheet();
std::string_view UserAgentStyleText();

// The presentational attributes of an element (bgcolor, align, cellpadding, font face
// and the like) as CSS declarations; "" when it has none. They apply as author rules of
// no specificity, below every sheet rule and style="".
std::string PresentationalHints(const Document& doc, NodeId element);

// The style sheets a page names, in document order: <style> elements with their text,
// and <link rel=stylesheet> with the address to fetch (as written, to be resolved
// against the page's address by the caller).
struct PageSheet {
    NodeId element = kNoNode;
    bool is_link = false;
    std::string_view text; // <style>: its contents (in the document's buffer)
    std::string href;      // <link>: the address as written
    std::string media;     // the media attribute, "" for all
};
std::vector<PageSheet> FindPageSheets(const Document& doc);

} // namespace engine
