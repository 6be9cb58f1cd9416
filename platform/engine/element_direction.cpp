/*
 * Works out whether an element's text runs left to right or right to left. DirectionOf climbs from
 * the element through its ancestors until a valid dir attribute decides; for auto it passes the
 * element carrying that attribute to FirstStrongDirection, which reads that element's text in
 * document order. Both rely on DirOf to read the attribute and fall back to left-to-right.
 */
#include "platform/engine/element_direction.h"

#include <vector>

#include "platform/text/bidi.h"
#include "platform/text/utf8.h"

namespace engine {

namespace {

enum class DirAttr { None, Ltr, Rtl, Auto };

DirAttr DirOf(const Document& doc, NodeId el) {
    auto v = doc.attr(el, Attr::dir);
    if (!v)
        return DirAttr::None;
    if (EqualsIgnoringAsciiCase(*v, "ltr"))
        return DirAttr::Ltr;
    if (EqualsIgnoringAsciiCase(*v, "rtl"))
        return DirAttr::Rtl;
    if (EqualsIgnoringAsciiCase(*v, "auto"))
        return DirAttr::Auto;
    return DirAttr::None; // an invalid value counts as none
}

} // namespace

Direction FirstStrongDirection(const Document& doc, NodeId el) {
    std::vector<NodeId> stack;
    // Children are pushed last to first so that the first child is popped first; the opposite
    // order would let later text decide.
    for (NodeId k = doc.node(el).last_child; k != kNoNode; k = doc.node(k).prev_sibling)
        stack.push_back(k);
    // Counts decoded characters across the text nodes visited; elements cost nothing.
    size_t budget = 4096;
    while (!stack.empty() && budget) {
        const NodeId n = stack.back();
        stack.pop_back();
        if (doc.is_text(n)) {
            const std::string_view t = doc.text(n);
            const auto* p = reinterpret_cast<const unsigned char*>(t.data());
            const auto* end = p + t.size();
            while (p < end && budget) {
                --budget;
                size_t len = 1;
                const char32_t c = *p < 0x80 ? *p : text::DecodeUtf8(p, end, &len);
                p += len;
                if (const int d = text::StrongDirection(c))
                    return d < 0 ? Direction::Rtl : Direction::Ltr;
            }
            continue;
        }
        if (!doc.is_element(n))
            continue;
        // These tests apply to descendants, not to the starting element, so an element with
        // dir=auto still has its own text read.
        const TagId tag = doc.tag(n);
        if (tag == Tag::script || tag == Tag::style || tag == Tag::textarea ||
            DirOf(doc, n) != DirAttr::None)
            continue;
        for (NodeId k = doc.node(n).last_child; k != kNoNode; k = doc.node(k).prev_sibling)
            stack.push_back(k);
    }
    return Direction::Ltr;
}

Direction DirectionOf(const Document& doc, NodeId el) {
    for (NodeId n = el; n != kNoNode; n = doc.node(n).parent) {
        if (!doc.is_element(n))
            break;
        switch (DirOf(doc, n)) {
        case DirAttr::Ltr:
            return Direction::Ltr;
        case DirAttr::Rtl:
            return Direction::Rtl;
        case DirAttr::Auto:
            return FirstStrongDirection(doc, n);
        case DirAttr::None:
            break;
        }
    }
    return Direction::Ltr;
}

} // namespace engine
