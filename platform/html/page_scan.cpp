// The scan of a parsed page: images with their cookies, links, forms with their fields,
// anchors; and the page's text as laid out.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/html/pane_document.h"
#include "platform/html/tree_walk.h"

namespace {
// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7F can be where char is signed.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A missing attribute and an empty one look the same here. Where presence itself matters, as for
// href, disabled or checked, the code asks get_attr directly.
std::string Attr(const litehtml::element::ptr& el, const char* name) {
    const char* v = el->get_attr(name);
    return v ? std::string(v) : std::string();
}

// Returns 0 for a missing, unreadable, negative or too large number; otherwise 1 to 99999.
// Trailing text is ignored, so "120px" gives 120.
int AttrInt(const litehtml::element::ptr& el, const char* name) {
    const char* v = el->get_attr(name);
    if (!v)
        return 0;
    long n = std::strtol(v, nullptr, 10);
    return (n > 0 && n < 100000) ? static_cast<int>(n) : 0;
}

std::string ElementText(const litehtml::element::ptr& el) {
    litehtml::tstring text;
    el->get_text(text);
    return text;
}

} // namespace

// A run of white space is only remembered, and written as one space when a further character
// follows. Leading and trailing runs thus vanish: " a \n b " becomes "a b".
std::string CollapseSpaces(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Adds what it finds to the members without clearing them first. formIndex is the form that root's
// fields belong to, and a negative value means none. Each stack entry carries its own form index,
// so leaving a form's subtree needs no extra step.
void PaneDocument::Scan(const litehtml::element::ptr& root, int formIndex) {
    // Depth-first in document order, with an explicit stack.
    struct Item {
        litehtml::element* el;
        int form;
    };
    std::vector<Item> stack{{root.get(), formIndex}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        // The stack holds plain pointers, which the tree keeps alive; the shared pointer is needed
        // for the elements stored in the members.
        const litehtml::element::ptr el = item.el->shared_from_this();
        int form = item.form;
        const char* tagName = el->get_tagName();
        std::string tag = tagName ? Lower(tagName) : std::string();
        if (!tag.empty()) {
            std::string id = Attr(el, "id");
            // The first element with an id keeps it. Names of <a> elements go into the same map
            // under the same rule.
            if (!id.empty() && !m_anchors.count(id))
                m_anchors[id] = el;
        }
        if (tag == "img") {
            PaneImage image;
            // The number is used up even if the image is then dropped for lack of a src, so
            // cookies are unique but can have gaps and are no index into m_images.
            image.cookie = m_nextCookie++;
            image.src = Attr(el, "src");
            image.alt = Attr(el, "alt");
            image.attrWidth = AttrInt(el, "width");
            image.attrHeight = AttrInt(el, "height");
            if (!image.src.empty())
                m_images.push_back(std::move(image));
        } else if (tag == "a") {
            std::string name = Attr(el, "name");
            if (!name.empty() && !m_anchors.count(name))
                m_anchors[name] = el;
            // An empty href still makes a link. Both vectors grow together, so one index serves
            // for the address and its element.
            if (el->get_attr("href")) {
                m_links.push_back(Attr(el, "href"));
                m_linkElements.push_back(el);
            }
        } else if (tag == "form") {
            PaneForm f;
            f.action = Attr(el, "action");
            // Anything but post, including a missing method, becomes get. BuildSubmission relies
            // on this lower-case spelling.
            f.method = Lower(Attr(el, "method")) == "post" ? "post" : "get";
            m_forms.push_back(std::move(f));
            // Children inherit an index, not a pointer, because m_forms may move its elements as
            // it grows.
            form = static_cast<int>(m_forms.size()) - 1;
        } else if (form >= 0 &&
                   (tag == "input" || tag == "select" || tag == "textarea" || tag == "button")) {
            FormField field;
            field.element = el;
            field.name = Attr(el, "name");
            field.disabled = el->get_attr("disabled") != nullptr;
            using K = FormField::Kind;
            if (tag == "input") {
                std::string type = Lower(Attr(el, "type"));
                // A missing or unknown type falls through to a text field.
                field.kind = type == "password"   ? K::Password
                             : type == "hidden"   ? K::Hidden
                             : type == "checkbox" ? K::CheckBox
                             : type == "radio"    ? K::Radio
                             : type == "submit"   ? K::Submit
                             : type == "reset"    ? K::Reset
                             : type == "button"   ? K::Button
                             : type == "image"    ? K::Image
                             : type == "file"     ? K::File
                                                  : K::Text;
                field.value = Attr(el, "value");
                field.checked = el->get_attr("checked") != nullptr;
                // BuildSubmission sends this label when the value is empty, so a named submit
                // input without a value sends "Submit".
                if (field.kind == K::Submit)
                    field.label = field.value.empty() ? "Submit" : field.value;
                else if (field.kind == K::Reset)
                    field.label = field.value.empty() ? "Reset" : field.value;
                else if (field.kind == K::Button || field.kind == K::Image)
                    field.label = field.value.empty() ? Attr(el, "alt") : field.value;
            } else if (tag == "button") {
                std::string type = Lower(Attr(el, "type"));
                // A button element submits unless its type is reset or button.
                field.kind = type == "reset" ? K::Reset : type == "button" ? K::Button : K::Submit;
                field.value = Attr(el, "value");
                field.label = CollapseSpaces(ElementText(el));
            } else if (tag == "textarea") {
                field.kind = K::TextArea;
                field.value = ElementText(el);
                // HTML ignores one newline right after the <textarea> tag; further ones belong to
                // the value.
                if (!field.value.empty() && field.value[0] == '\n')
                    field.value.erase(0, 1);
            } else {
                field.kind = K::Select;
                field.multiple = el->get_attr("multiple") != nullptr;
                std::vector<litehtml::element::ptr> options;
                std::vector<litehtml::element::ptr> walk{el};
                while (!walk.empty()) {
                    auto e = walk.back();
                    walk.pop_back();
                    for (int i = static_cast<int>(e->get_children_count()) - 1; i >= 0; --i) {
                        auto child = e->get_child(i);
                        const char* n = child->get_tagName();
                        if (n && Lower(n) == "option")
                            options.push_back(child);
                        else
                            walk.push_back(child);
                    }
                }
                // `walk` visits children last-first; reverse to document order.
                std::reverse(options.begin(), options.end());
                for (const auto& o : options) {
                    FormOption option;
                    option.text = CollapseSpaces(ElementText(o));
                    // Presence is tested, not content: value="" stays empty, while an option
                    // without the attribute sends its text.
                    option.value = o->get_attr("value") ? Attr(o, "value") : option.text;
                    option.selected = o->get_attr("selected") != nullptr;
                    field.options.push_back(std::move(option));
                }
                // BuildSubmission stops at the first selected option of a single select, so a
                // second one left set here would change what is sent. The pass from the back keeps
                // the last in the list.
                if (!field.multiple) {
                    bool seen = false; // a single select keeps only its last selected option
                    for (auto it = field.options.rbegin(); it != field.options.rend(); ++it) {
                        if (it->selected && seen)
                            it->selected = false;
                        seen = seen || it->selected;
                    }
                }
            }
            // The position in fields is the index that BuildSubmission compares with submitter, so
            // fields must not be reordered afterwards.
            m_forms[form].fields.push_back(std::move(field));
            if (tag == "select" || tag == "textarea")
                continue; // their content is no further field
        }
        // The stack returns the latest entry first, so document order requires the first child to
        // be pushed last. Capturing form by value hands each child the index in force at this
        // element.
        ForEachChild(
            *el,
            [&stack, form](const litehtml::element::ptr& child) {
                if (!IsTextLeaf(*child)) // words and spaces hold nothing to find
                    stack.push_back(Item{child.get(), form});
            },
            true);
    }
    // A radio group keeps one checked button: the last one the page checked.
    for (PaneForm& f : m_forms) {
        // Each checked radio button clears the earlier ones of the same name in its form. With
        // buttons 1 and 4 checked, i = 1 clears nothing and i = 4 clears button 1. Repeating this
        // on forms already handled changes nothing.
        for (size_t i = 0; i < f.fields.size(); ++i) {
            if (f.fields[i].kind != FormField::Kind::Radio || !f.fields[i].checked)
                continue;
            for (size_t k = 0; k < i; ++k)
                if (f.fields[k].kind == FormField::Kind::Radio &&
                    f.fields[k].name == f.fields[i].name)
                    f.fields[k].checked = false;
        }
    }
}

// Returns an empty string while there is no document or root. Hidden elements are skipped with
// their whole subtree.
std::string PaneDocument::PlainText() const {
    if (!m_doc || !m_doc->root())
        return {};
    std::string text;
    std::vector<litehtml::element::ptr> stack{m_doc->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (el->get_display() == litehtml::display_none)
            continue;
        size_t n = el->get_children_count();
        // Text is taken from leaves only, so that no word is counted again through its parents.
        if (n == 0) {
            litehtml::tstring t;
            el->get_text(t);
            text += t;
            continue;
        }
        // Pushed last to first, so that the first child is popped next and the text keeps document
        // order.
        for (int i = static_cast<int>(n) - 1; i >= 0; --i)
            stack.push_back(el->get_child(i));
    }
    return CollapseSpaces(text);
}

// Matches by element identity, not by name. On success form and field are indexes into m_forms and
// its fields; on failure both are left unchanged.
bool PaneDocument::FindField(const litehtml::element::ptr& el, size_t& form, size_t& field) const {
    for (size_t f = 0; f < m_forms.size(); ++f)
        for (size_t i = 0; i < m_forms[f].fields.size(); ++i)
            if (m_forms[f].fields[i].element == el) {
                form = f;
                field = i;
                return true;
            }
    return false;
}
