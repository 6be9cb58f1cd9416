// Walking the element tree without copying shared pointers: a long page holds an
// element per word and per space, and each copy of a pointer is an atomic count up and
// down again.
#pragma once
#include <litehtml/litehtml.h>

// Calls f with each child of `el`, as the pointer `el` itself holds, in document order
// or, with lastFirst, the other way round.
template <class F> void ForEachChild(litehtml::element& el, F&& f, bool lastFirst = false) {
    size_t n = el.get_children_count();
    if (n == 0)
        return;
    if (auto* tag = dynamic_cast<litehtml::html_tag*>(&el)) {
        const litehtml::elements_vector& children = tag->children();
        if (lastFirst)
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                f(*it);
        else
            for (const litehtml::element::ptr& child : children)
                f(child);
        return;
    }
    for (size_t k = 0; k < n; ++k) {
        litehtml::element::ptr child = el.get_child(static_cast<int>(lastFirst ? n - 1 - k : k));
        f(child);
    }
}

// A word, a space or a comment: no tag and nothing under it.
inline bool IsTextLeaf(const litehtml::element& el) {
    const char* tag = el.get_tagName();
    return (!tag || !tag[0]) && el.get_children_count() == 0;
}
