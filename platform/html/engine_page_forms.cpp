// The forms of a page on the page engine: each form with its fields in document order,
// their kinds, names, first values, check marks and options, as the litehtml pane reads
// them, so that a submission sends the same data whichever engine laid the page out.
#include <algorithm>
#include <cctype>

#include "platform/html/engine_pane_document.h"

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Attr(const engine::Document& doc, engine::NodeId el, engine::AttrId name) {
    auto v = doc.attr(el, name);
    return v ? std::string(*v) : std::string();
}

// The text of every text node below `el`, in order.
std::string TextOf(const engine::Document& doc, engine::NodeId el) {
    std::string text;
    std::vector<engine::NodeId> stack{el};
    while (!stack.empty()) {
        engine::NodeId n = stack.back();
        stack.pop_back();
        if (doc.is_text(n))
            text += doc.text(n);
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back(c);
    }
    return text;
}

FormField ReadField(const engine::Document& doc, engine::NodeId el) {
    using K = FormField::Kind;
    FormField field;
    const engine::TagId tag = doc.tag(el);
    field.name = Attr(doc, el, engine::Attr::name);
    field.disabled = doc.has_attr(el, engine::Attr::disabled);
    if (tag == engine::Tag::input) {
        std::string type = Lower(Attr(doc, el, engine::Attr::type));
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
        field.value = Attr(doc, el, engine::Attr::value);
        field.checked = doc.has_attr(el, engine::Attr::checked);
        if (field.kind == K::Submit)
            field.label = field.value.empty() ? "Submit" : field.value;
        else if (field.kind == K::Reset)
            field.label = field.value.empty() ? "Reset" : field.value;
        else if (field.kind == K::Button || field.kind == K::Image)
            field.label = field.value.empty() ? Attr(doc, el, engine::Attr::alt) : field.value;
    } else if (tag == engine::Tag::button) {
        std::string type = Lower(Attr(doc, el, engine::Attr::type));
        field.kind = type == "reset" ? K::Reset : type == "button" ? K::Button : K::Submit;
        field.value = Attr(doc, el, engine::Attr::value);
        field.label = CollapseSpaces(TextOf(doc, el));
    } else if (tag == engine::Tag::textarea) {
        field.kind = K::TextArea;
        field.value = TextOf(doc, el);
        if (!field.value.empty() && field.value[0] == '\n')
            field.value.erase(0, 1);
    } else {
        field.kind = K::Select;
        field.multiple = doc.has_attr(el, engine::Attr::multiple);
        std::vector<engine::NodeId> stack{el};
        while (!stack.empty()) {
            engine::NodeId n = stack.back();
            stack.pop_back();
            if (n != el && doc.is_element(n) && doc.tag(n) == engine::Tag::option) {
                FormOption option;
                option.text = CollapseSpaces(TextOf(doc, n));
                option.value = doc.has_attr(n, engine::Attr::value)
                                   ? Attr(doc, n, engine::Attr::value)
                                   : option.text;
                option.selected = doc.has_attr(n, engine::Attr::selected);
                field.options.push_back(std::move(option));
                continue;
            }
            for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
                 c = doc.node(c).prev_sibling)
                stack.push_back(c);
        }
        if (!field.multiple) {
            bool seen = false; // a single select keeps only its last selected option
            for (auto it = field.options.rbegin(); it != field.options.rend(); ++it) {
                if (it->selected && seen)
                    it->selected = false;
                seen = seen || it->selected;
            }
        }
    }
    return field;
}
} // namespace

std::vector<PaneForm> ScanEngineForms(const engine::Document& doc,
                                      std::vector<engine::NodeId>* fieldNodes) {
    std::vector<PaneForm> forms;
    struct Item {
        engine::NodeId node;
        int form;
    };
    std::vector<Item> stack{{doc.root(), -1}};
    while (!stack.empty()) {
        auto [n, form] = stack.back();
        stack.pop_back();
        if (doc.is_element(n)) {
            const engine::TagId tag = doc.tag(n);
            if (tag == engine::Tag::form) {
                PaneForm f;
                f.action = Attr(doc, n, engine::Attr::action);
                f.method = Lower(Attr(doc, n, engine::Attr::method)) == "post" ? "post" : "get";
                forms.push_back(std::move(f));
                form = static_cast<int>(forms.size()) - 1;
            } else if (form >= 0 && (tag == engine::Tag::input || tag == engine::Tag::select ||
                                     tag == engine::Tag::textarea || tag == engine::Tag::button)) {
                forms[form].fields.push_back(ReadField(doc, n));
                if (fieldNodes)
                    fieldNodes->push_back(n);
                if (tag == engine::Tag::select || tag == engine::Tag::textarea)
                    continue; // their content is no further field
            }
        }
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back({c, form});
    }
    // A radio group keeps one checked button: the last one the page checked.
    for (PaneForm& f : forms)
        for (size_t i = 0; i < f.fields.size(); ++i) {
            if (f.fields[i].kind != FormField::Kind::Radio || !f.fields[i].checked)
                continue;
            for (size_t k = 0; k < i; ++k)
                if (f.fields[k].kind == FormField::Kind::Radio &&
                    f.fields[k].name == f.fields[i].name)
                    f.fields[k].checked = false;
        }
    return forms;
}
