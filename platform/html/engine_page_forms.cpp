// The forms of a page on the page engine: each form with its fields in document order,
// their kinds, names, first values, check marks and options, as a submission sends them;
// and where each field's control stands after a layout.
#include <algorithm>
#include <cctype>

#include "platform/engine/computed_style.h"
#include "platform/engine/hit_test.h"
#include "platform/html/engine_pane_document.h"
#include "platform/html/page_text.h"

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A missing attribute and an empty one both come back as an empty string. Where the difference
// matters, has_attr must be asked as well.
std::string Attr(const engine::Document& doc, engine::NodeId el, engine::AttrId name) {
    auto v = doc.attr(el, name);
    return v ? std::string(*v) : std::string();
}
} // namespace

// Joins the text nodes under an element in document order, with nothing between them: a<b>b</b>c
// gives "abc". Spaces are kept as they are, and callers that want them collapsed do so themselves.
std::string EngineElementText(const engine::Document& doc, engine::NodeId el) {
    std::string text;
    std::vector<engine::NodeId> stack{el};
    while (!stack.empty()) {
        engine::NodeId n = stack.back();
        stack.pop_back();
        if (doc.is_text(n))
            text += doc.text(n);
        // Children are pushed from last to first, so the first child is on top of the stack and is
        // visited next. The other walks in these functions depend on the same order.
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back(c);
    }
    return text;
}

namespace {
// Builds the field for an input, button, textarea or select element. Any other tag would be read
// as a select, so the caller must pass one of these four, as ScanEngineForms does.
FormField ReadField(const engine::Document& doc, engine::NodeId el) {
    using K = FormField::Kind;
    FormField field;
    const engine::TagId tag = doc.tag(el);
    field.name = Attr(doc, el, engine::Attr::name);
    field.disabled = doc.has_attr(el, engine::Attr::disabled);
    if (tag == engine::Tag::input) {
        std::string type = Lower(Attr(doc, el, engine::Attr::type));
        // A missing or unlisted type falls through to a text field, so type="email" is edited and
        // sent like plain text.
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
        // A button without a type, or with an unknown one, submits the form.
        field.kind = type == "reset" ? K::Reset : type == "button" ? K::Button : K::Submit;
        field.value = Attr(doc, el, engine::Attr::value);
        field.label = CollapseSpaces(EngineElementText(doc, el));
    } else if (tag == engine::Tag::textarea) {
        field.kind = K::TextArea;
        field.value = EngineElementText(doc, el);
        // A line break right after the opening tag belongs to the markup and not to the text. Only
        // one is removed, so a deliberate blank first line survives: "\n\nab" becomes "\nab".
        if (!field.value.empty() && field.value[0] == '\n')
            field.value.erase(0, 1);
    } else {
        field.kind = K::Select;
        field.multiple = doc.has_attr(el, engine::Attr::multiple);
        // Walks the whole subtree and not just the direct children, so options inside an optgroup
        // are found too.
        std::vector<engine::NodeId> stack{el};
        while (!stack.empty()) {
            engine::NodeId n = stack.back();
            stack.pop_back();
            if (n != el && doc.is_element(n) && doc.tag(n) == engine::Tag::option) {
                FormOption option;
                option.text = CollapseSpaces(EngineElementText(doc, n));
                // Asks for the attribute itself, not for a non-empty value: value="" must stay
                // empty, while an option with no value attribute stands for its text.
                option.value = doc.has_attr(n, engine::Attr::value)
                                   ? Attr(doc, n, engine::Attr::value)
                                   : option.text;
                option.selected = doc.has_attr(n, engine::Attr::selected);
                field.options.push_back(std::move(option));
                // The option's text has been read already, so its children need no visit.
                continue;
            }
            for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
                 c = doc.node(c).prev_sibling)
                stack.push_back(c);
        }
        if (!field.multiple) {
            bool seen = false; // a single select keeps only its last selected option
            // Runs backwards, so the first selected option met is the last on the page, and the
            // earlier ones are unmarked. With options 0 and 2 selected, 2 stays. If none is
            // selected, none is chosen here.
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

// Collects the forms in document order, each with its fields. The node lists run in step with the
// result: (*fieldNodes)[i][k] is the element behind forms[i].fields[k], and formlessNodes matches
// formless->fields the same way. Each output pointer may be null, and the outputs given are
// emptied first. Fields outside any form are left out when formless is null.
std::vector<PaneForm> ScanEngineForms(const engine::Document& doc,
                                      std::vector<std::vector<engine::NodeId>>* fieldNodes,
                                      PaneForm* formless,
                                      std::vector<engine::NodeId>* formlessNodes) {
    std::vector<PaneForm> forms;
    if (fieldNodes)
        fieldNodes->clear();
    if (formless)
        *formless = PaneForm();
    if (formlessNodes)
        formlessNodes->clear();
    struct Item {
        engine::NodeId node;
        // Index of the nearest enclosing form, or -1 outside any form. An index is used because a
        // pointer into forms would break when the vector grows.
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
                // Any method other than post, including a missing one, counts as get.
                f.method = Lower(Attr(doc, n, engine::Attr::method)) == "post" ? "post" : "get";
                forms.push_back(std::move(f));
                if (fieldNodes)
                    fieldNodes->emplace_back();
                // Changes only this node's copy, which is handed on to its children below, so the
                // siblings after the form keep their own index.
                form = static_cast<int>(forms.size()) - 1;
            } else if (tag == engine::Tag::input || tag == engine::Tag::select ||
                       tag == engine::Tag::textarea || tag == engine::Tag::button) {
                if (form >= 0) {
                    forms[form].fields.push_back(ReadField(doc, n));
                    if (fieldNodes)
                        (*fieldNodes)[static_cast<size_t>(form)].push_back(n);
                } else if (formless) {
                    formless->fields.push_back(ReadField(doc, n));
                    if (formlessNodes)
                        formlessNodes->push_back(n);
                }
                if (tag == engine::Tag::select || tag == engine::Tag::textarea)
                    continue; // their content is no further field
            }
        }
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back({c, form});
    }
    // A radio group keeps one checked button: the last one the page checked.
    auto oneChecked = [](PaneForm& f) {
        for (size_t i = 0; i < f.fields.size(); ++i) {
            if (f.fields[i].kind != FormField::Kind::Radio || !f.fields[i].checked)
                continue;
            // Looks only at earlier fields, since a later checked one will clear this one in its
            // turn. With buttons 0, 2 and 4 of one name checked, 2 clears 0, and then 4 clears 2.
            for (size_t k = 0; k < i; ++k)
                if (f.fields[k].kind == FormField::Kind::Radio &&
                    f.fields[k].name == f.fields[i].name)
                    f.fields[k].checked = false;
        }
    };
    // Applied to each form by itself, so groups with the same name in two forms do not uncheck
    // each other.
    for (PaneForm& f : forms)
        oneChecked(f);
    if (formless)
        oneChecked(*formless);
    return forms;
}

// The element of a field, or kNoNode if either index is out of range. The form index one past the
// last form stands for the fields outside any form, as in FormAt.
engine::NodeId EnginePaneDocument::FieldNode(size_t form, size_t field) const {
    if (form == m_forms.size())
        return field < m_formlessNodes.size() ? m_formlessNodes[field] : engine::kNoNode;
    if (form >= m_fieldNodes.size() || field >= m_fieldNodes[form].size())
        return engine::kNoNode;
    return m_fieldNodes[form][field];
}

// The pointer leads into m_forms, so it must not be kept across a rescan of the page. An index
// beyond the formless one gives null.
PaneForm* EnginePaneDocument::FormAt(size_t form) {
    if (form < m_forms.size())
        return &m_forms[form];
    return form == m_forms.size() ? &m_formless : nullptr;
}

namespace {
// Whether a box clips what it holds to its padding box (as the paint list clips).
bool ClipsContent(const engine::Box& b) {
    // Overflow on one axis is enough for the box to count as clipping on both. Inline and
    // anonymous boxes never count.
    return !b.anonymous() && b.kind != engine::BoxKind::Inline && b.style &&
           (b.style->overflow_x != engine::Overflow::Visible ||
            b.style->overflow_y != engine::Overflow::Visible);
}
} // namespace

// Gives the place of each field that is not hidden, worked out again only when the layout or tree
// counter has moved since the last call. The returned reference is to a member that the next
// recomputation overwrites, so a caller must not hold on to it across a layout.
const std::vector<FieldPlace>& EnginePaneDocument::FieldPlaces() {
    if (m_placedLayout == m_layoutCount && m_placedTree == m_treeCount)
        return m_fieldPlaces;
    m_placedLayout = m_layoutCount;
    m_placedTree = m_treeCount;
    m_fieldPlaces.clear();
    // The replaced box of each field's element, found in one walk over the boxes.
    std::map<engine::NodeId, engine::BoxId> boxOf;
    // The bound is <= so that the last round takes in the formless fields. The map starts with
    // kNoBox for each element, which lets the single walk over the boxes fill in the matches
    // without searching the tree once per field.
    for (size_t f = 0; f <= m_forms.size(); ++f)
        for (size_t i = 0; i < FormAt(f)->fields.size(); ++i)
            if (FormAt(f)->fields[i].kind != FormField::Kind::Hidden)
                boxOf.emplace(FieldNode(f, i), engine::kNoBox);
    if (m_tree)
        for (engine::BoxId b = 0; b < m_tree->size(); ++b) {
            const engine::Box& box = m_tree->box(b);
            auto it = box.kind == engine::BoxKind::Replaced ? boxOf.find(box.node) : boxOf.end();
            // The first replaced box of an element is kept, and later ones of the same element are
            // ignored.
            if (it != boxOf.end() && it->second == engine::kNoBox)
                it->second = b;
        }
    for (size_t f = 0; f <= m_forms.size(); ++f)
        for (size_t i = 0; i < FormAt(f)->fields.size(); ++i) {
            if (FormAt(f)->fields[i].kind == FormField::Kind::Hidden)
                continue;
            // A place is added even for a field that has no box, such as one not laid out; it then
            // keeps the default rectangle and is not given a clip.
            FieldPlace place;
            place.form = f;
            place.field = i;
            place.node = FieldNode(f, i);
            auto it = boxOf.find(place.node);
            if (it != boxOf.end() && it->second != engine::kNoBox) {
                const engine::Box& box = m_tree->box(it->second);
                // A <button>'s widget is the whole button, its edges included; the others
                // fill the content box inside the edges the page gives them.
                if (m_doc->is_element(place.node) && m_doc->tag(place.node) == engine::Tag::button)
                    place.rect = {box.x, box.y, box.width, box.height};
                else
                    place.rect = {box.content_x(), box.content_y(), box.content_width(),
                                  box.content_height()};
                place.fixed = box.flags & engine::Box::kFixedSubtree;
                place.fontSize = box.style ? box.style->font_size : place.fontSize;
                // Starts practically unbounded, and each clipping ancestor then narrows it, so a
                // field with no such ancestor is limited by its own rectangle alone.
                float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
                for (engine::BoxId a = box.parent; a != engine::kNoBox; a = m_tree->box(a).parent) {
                    const engine::Box& up = m_tree->box(a);
                    if (place.fixed && !(up.flags & engine::Box::kFixedSubtree))
                        break; // a box fixed to the window leaves the page's clips
                    if (!ClipsContent(up))
                        continue;
                    // The clip edge is the inner side of the border. An ancestor at x 10, 200 wide
                    // with borders of 2, leaves 12 to 208.
                    x0 = std::max(x0, up.x + up.border.left);
                    y0 = std::max(y0, up.y + up.border.top);
                    x1 = std::min(x1, up.x + up.width - up.border.right);
                    y1 = std::min(y1, up.y + up.height - up.border.bottom);
                }
                x0 = std::max(x0, place.rect.x);
                y0 = std::max(y0, place.rect.y);
                x1 = std::min(x1, place.rect.x + place.rect.width);
                y1 = std::min(y1, place.rect.y + place.rect.height);
                // An empty overlap gives a negative difference, which becomes 0. A field from 300
                // to 400 inside a clip of 12 to 208 has x0 300 and x1 208, so its width is 0 and
                // it is not shown.
                place.clip = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
                place.shown = place.clip.width > 0 && place.clip.height > 0 && box.style &&
                              box.style->visibility == engine::Visibility::Visible;
            }
            m_fieldPlaces.push_back(place);
        }
    // In document order (the elements' ids), as Tab goes.
    std::stable_sort(m_fieldPlaces.begin(), m_fieldPlaces.end(),
                     [](const FieldPlace& a, const FieldPlace& b) { return a.node < b.node; });
    return m_fieldPlaces;
}

// Finds the control that a click on a label at this point is meant for, or kNoNode if the point is
// in no label or the label has no control.
engine::NodeId EnginePaneDocument::LabelledControlAt(float x, float y) const {
    if (!m_tree || !m_doc || m_tree->size() == 0)
        return engine::kNoNode;
    const engine::Document& doc = *m_doc;
    const engine::HitResult hit = engine::HitTest(*m_tree, x, y, 0, 0, Index());
    engine::NodeId label = hit.node;
    // Climbs from the node hit to the nearest label, since the hit is often on text or an inline
    // element inside it.
    while (label != engine::kNoNode &&
           !(doc.is_element(label) && doc.tag(label) == engine::Tag::label))
        label = doc.node(label).parent;
    if (label == engine::kNoNode)
        return engine::kNoNode;
    auto isControl = [&doc](engine::NodeId n) {
        if (!doc.is_element(n))
            return false;
        const engine::TagId tag = doc.tag(n);
        return tag == engine::Tag::input || tag == engine::Tag::select ||
               tag == engine::Tag::textarea || tag == engine::Tag::button;
    };
    // <label for=id>: the control of that id; else the first control inside the label.
    if (auto target = doc.attr(label, engine::Attr::for_)) {
        // Ids are compared in node order, so the first control wins if an id is repeated.
        for (engine::NodeId n = 0; n < doc.size(); ++n)
            if (isControl(n) && doc.attr(n, engine::Attr::id) == *target)
                return n;
        // A for attribute that matches no control ends the search; a control nested inside the
        // label is not taken instead.
        return engine::kNoNode;
    }
    // Depth first in document order, so of several controls in the label the first is returned,
    // however deeply it is nested.
    std::vector<engine::NodeId> stack{label};
    while (!stack.empty()) {
        engine::NodeId n = stack.back();
        stack.pop_back();
        if (n != label && isControl(n))
            return n;
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back(c);
    }
    return engine::kNoNode;
}
