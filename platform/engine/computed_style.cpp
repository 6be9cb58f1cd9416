// The shared styles of a document, and the hash that finds equal ones.
#include "platform/engine/computed_style.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

namespace engine {
namespace {

// Computes a hash for a computed style, and looks up the style of an element's pseudo-element. The
// hash folds selected fields, one after another, into a single running 64-bit state, so both their
// values and their order shape the result. The lookup is separate: it binary-searches a
// per-element table and picks one pointer from the entry found.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw object bytes, so T must hold no padding or pointers; Len and Str exist to
    // take such types apart.
    template <typename T> void Value(const T& v) { Bytes(&v, sizeof v); }
    void Len(const Length& l) {
        Value(l.px);
        Value(l.percent);
        Value(l.kind);
    }
    void Str(const std::string& s) { Bytes(s.data(), s.size()); }
};

} // namespace

// The fields that most often tell styles apart; equality still compares them all.
size_t ComputedStyle::Hash() const {
    // A field left out only costs collisions, but one added here must also count in equality, or
    // equal styles could hash differently.
    Hasher k;
    k.Value(display);
    k.Value(position);
    k.Value(float_);
    k.Len(width);
    k.Len(height);
    k.Len(margin.top);
    k.Len(margin.right);
    k.Len(margin.bottom);
    k.Len(margin.left);
    k.Len(padding.top);
    k.Len(padding.left);
    k.Value(border_top.width);
    k.Value(border_left.width);
    k.Value(border_top.color);
    k.Str(font_family);
    k.Value(font_size);
    k.Value(font_weight);
    k.Value(font_style);
    k.Value(color);
    k.Value(background_color);
    k.Str(background_image);
    k.Value(text_align);
    k.Value(direction);
    k.Value(unicode_bidi);
    k.Value(text_decoration_line);
    k.Value(text_decorations_in_effect);
    k.Value(white_space);
    k.Value(vertical_align);
    k.Value(list_style_type);
    k.Value(line_height.kind);
    k.Value(line_height.value);
    k.Value(content_none);
    k.Value(visibility);
    return static_cast<size_t>(k.h);
}

const ComputedStyle* DocumentStyles::pseudo(NodeId element, Pseudo which) const {
    // Needs pseudos_ sorted by ascending element.
    auto it = std::lower_bound(pseudos_.begin(), pseudos_.end(), element,
                               [](const Pseudos& p, NodeId e) { return p.element < e; });
    // The search gives the first entry not below element: with entries for 3 and 8, asking for 5
    // lands on 8, so the id must be checked.
    if (it == pseudos_.end() || it->element != element)
        return nullptr;
    switch (which) {
    case Pseudo::Before:
        return it->before;
    case Pseudo::After:
        return it->after;
    case Pseudo::Marker:
        return it->marker;
    case Pseudo::FirstLine:
        return it->first_line;
    case Pseudo::FirstLetter:
        return it->first_letter;
    case Pseudo::None:
        break;
    }
    return style(element);
}

} // namespace engine
