// Form widgets over a page on the page engine: text fields, passwords, check boxes,
// radio buttons, drop-down and list selects, text areas and buttons, bound to the
// document's form fields.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/fltk/fltk_engine_forms.h"

namespace {
using K = FormField::Kind;

// A menu item's text as the menu shows it: '/', '\', '&' and '_' are not its codes.
std::string MenuText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '/' || c == '\\' || c == '&' || c == '_')
            out += '\\';
        out += c;
    }
    return out.empty() ? " " : out;
}

// A label as a widget shows it: '@' starts no symbol and '&' marks no shortcut.
std::string LabelText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '@' || c == '&')
            out += c;
        out += c;
    }
    return out;
}

int Px(float v) {
    return static_cast<int>(std::floor(std::clamp(v, -1e7f, 1e7f) + 0.5f));
}

bool IsButton(K kind) {
    return kind == K::Submit || kind == K::Reset || kind == K::Button || kind == K::Image;
}

bool IsText(K kind) {
    return kind == K::Text || kind == K::Password || kind == K::File;
}

// The rows a select shows: its size, four for a multiple select without one, one for a
// drop-down.
int SelectRows(const engine::Document* doc, engine::NodeId node, bool multiple) {
    int rows = 0;
    if (doc && node != engine::kNoNode)
        if (auto size = doc->attr(node, engine::Attr::size))
            rows = std::atoi(std::string(*size).c_str());
    if (rows <= 1 && multiple)
        rows = 4;
    return std::max(rows, 1);
}

int AttrNumber(const engine::Document* doc, engine::NodeId node, const char* name) {
    if (!doc || node == engine::kNoNode)
        return -1;
    auto v = doc->attr(node, doc->find_attr(name));
    return v ? std::atoi(std::string(*v).c_str()) : -1;
}

bool HasAttr(const engine::Document* doc, engine::NodeId node, const char* name) {
    return doc && node != engine::kNoNode && doc->has_attr(node, doc->find_attr(name));
}
} // namespace

void EngineFormWidgets::Clear() {
    // Forgotten before they go: deleting a widget moves the mouse's and the keyboard's
    // widget, and the page hears of it while the others are still being deleted.
    std::vector<std::unique_ptr<Bound>> bound;
    bound.swap(m_bound);
    m_inView.clear();
    for (auto& b : bound) {
        m_group.remove(b->widget);
        delete b->widget;
    }
    m_initial.clear();
    m_labels.clear();
}

void EngineFormWidgets::Build() {
    Clear();
    // The page's forms, then the controls outside every form.
    m_initial = m_doc.Forms();
    m_initial.push_back(*m_doc.FormAt(m_doc.Forms().size()));
    const engine::Document* doc = m_doc.Doc();
    Fl_Group* open = Fl_Group::current();
    Fl_Group::current(nullptr); // the widgets go into the page, not a group being built
    int at = 0;                 // in page order, before the scroll bars and the find bar
    for (size_t f = 0; f < m_initial.size(); ++f) {
        for (size_t i = 0; i < m_initial[f].fields.size(); ++i) {
            const FormField& field = m_initial[f].fields[i];
            const engine::NodeId node = m_doc.FieldNode(f, i);
            if (field.kind == K::Hidden)
                continue;
            Fl_Widget* w = nullptr;
            switch (field.kind) {
            case K::Text:
            case K::File:
            case K::Password: {
                Fl_Input* in = field.kind == K::Password ? new Fl_Secret_Input(0, 0, 10, 10)
                                                         : new Fl_Input(0, 0, 10, 10);
                // A one-line field holds no line breaks, whatever its value attribute has.
                std::string value = field.value;
                value.erase(std::remove_if(value.begin(), value.end(),
                                           [](char c) { return c == '\r' || c == '\n'; }),
                            value.end());
                in->value(value.c_str());
                in->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
                const int most = AttrNumber(doc, node, "maxlength");
                if (most > 0)
                    in->maximum_size(most);
                // The pane reads no local files for a page: a file field stays as it came.
                if (field.kind == K::File || HasAttr(doc, node, "readonly"))
                    in->readonly(1);
                w = in;
                break;
            }
            case K::TextArea: {
                auto* in = new Fl_Multiline_Input(0, 0, 10, 10);
                in->value(field.value.c_str());
                in->when(FL_WHEN_CHANGED);
                in->wrap(1);
                if (HasAttr(doc, node, "readonly"))
                    in->readonly(1);
                w = in;
                break;
            }
            case K::CheckBox:
            case K::Radio: {
                Fl_Button* b = field.kind == K::CheckBox
                                   ? static_cast<Fl_Button*>(new Fl_Check_Button(0, 0, 10, 10))
                                   : new Fl_Round_Button(0, 0, 10, 10);
                b->value(field.checked);
                w = b;
                break;
            }
            case K::Select:
                if (field.multiple || SelectRows(doc, node, field.multiple) > 1) {
                    Fl_Browser* list =
                        field.multiple
                            ? static_cast<Fl_Browser*>(new Fl_Multi_Browser(0, 0, 10, 10))
                            : new Fl_Hold_Browser(0, 0, 10, 10);
                    for (size_t k = 0; k < field.options.size(); ++k) {
                        // "@." : the rest of the line is text, whatever it begins with.
                        list->add(("@." + field.options[k].text).c_str());
                        if (field.options[k].selected)
                            list->select(static_cast<int>(k) + 1);
                    }
                    list->when(FL_WHEN_CHANGED);
                    w = list;
                } else {
                    auto* choice = new Fl_Choice(0, 0, 10, 10);
                    int selected = 0;
                    for (size_t k = 0; k < field.options.size(); ++k) {
                        choice->add(MenuText(field.options[k].text).c_str(), 0, nullptr, nullptr,
                                    0);
                        if (field.options[k].selected)
                            selected = static_cast<int>(k);
                    }
                    if (!field.options.empty())
                        choice->value(selected);
                    w = choice;
                }
                break;
            case K::Submit:
            case K::Reset:
            case K::Button:
            case K::Image: {
                std::string label = field.label;
                if (label.empty() && field.kind == K::Image)
                    label = "Submit";
                m_labels.push_back(std::make_unique<std::string>(LabelText(label)));
                auto* b = new Fl_Button(0, 0, 10, 10, m_labels.back()->c_str());
                b->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
                w = b;
                break;
            }
            case K::Hidden:
                break;
            }
            if (!w)
                continue;
            if (field.disabled)
                w->deactivate();
            auto bound = std::make_unique<Bound>();
            bound->look = field.kind == K::CheckBox || field.kind == K::Radio ? Look::Mark
                          : IsButton(field.kind)                              ? Look::Button
                          : dynamic_cast<Fl_Choice*>(w)                       ? Look::Choice
                          : dynamic_cast<Fl_Browser*>(w)                      ? Look::List
                                                                              : Look::Input;
            bound->form = f;
            bound->field = i;
            bound->node = node;
            bound->widget = w;
            bound->owner = this;
            w->callback(&EngineFormWidgets::Changed, bound.get());
            m_group.insert(*w, at++);
            m_bound.push_back(std::move(bound));
        }
    }
    Fl_Group::current(open);
    // In document order, as the places come and as Tab goes.
    std::stable_sort(m_bound.begin(), m_bound.end(),
                     [](const auto& a, const auto& b) { return a->node < b->node; });
}

void EngineFormWidgets::Place(int x, int y, int w, int h, int sx, int sy) {
    m_inView.clear();
    const std::vector<FieldPlace>& places = m_doc.FieldPlaces();
    for (size_t k = 0; k < m_bound.size(); ++k) {
        Bound& b = *m_bound[k];
        const FieldPlace* place =
            k < places.size() && places[k].form == b.form && places[k].field == b.field ? &places[k]
                                                                                        : nullptr;
        if (!place || !place->shown) {
            // No box (display: none), not visible, or clipped away whole: the widget goes,
            // and with it the keyboard if it had it.
            if (b.widget->visible())
                b.widget->hide();
            continue;
        }
        b.rect = place->rect;
        b.fixed = place->fixed;
        if (!b.widget->visible())
            b.widget->show();
        const int dx = x - (place->fixed ? 0 : sx), dy = y - (place->fixed ? 0 : sy);
        int left = Px(place->rect.x) + dx, top = Px(place->rect.y) + dy;
        const int right = Px(place->rect.x + place->rect.width) + dx,
                  bottom = Px(place->rect.y + place->rect.height) + dy;
        // A check box or radio button draws its mark a little in from its left edge: the
        // widget starts that much before the box, so the mark fills the box.
        const bool mark = b.look == Look::Mark;
        if (mark)
            left -= Fl::box_dx(b.widget->box()) + 2;
        // What shows of it: its clip on the page, within the page area. Only a widget in
        // view is moved and sized: a page of many fields scrolls at the cost of those shown.
        const int cx0 = std::max(x, Px(place->clip.x) + dx -
                                        (mark ? Px(place->rect.x) + dx - left : 0)),
                  cy0 = std::max(y, Px(place->clip.y) + dy);
        const int cx1 = std::min(x + w, Px(place->clip.x + place->clip.width) + dx),
                  cy1 = std::min(y + h, Px(place->clip.y + place->clip.height) + dy);
        if (cx1 <= cx0 || cy1 <= cy0)
            continue;
        b.widget->resize(left, top, std::max(1, right - left), std::max(1, bottom - top));
        // The text in the size the page gives the control (zoom included).
        const int size = std::clamp(Px(place->fontSize), 6, 96);
        switch (b.look) {
        case Look::Input:
            static_cast<Fl_Input_*>(b.widget)->textsize(size);
            break;
        case Look::Choice:
            static_cast<Fl_Choice*>(b.widget)->textsize(size);
            break;
        case Look::List:
            static_cast<Fl_Browser*>(b.widget)->textsize(size);
            break;
        case Look::Mark:
            b.widget->labelsize(std::max(6, std::min(right - left, bottom - top)));
            break;
        case Look::Button:
            b.widget->labelsize(size);
            break;
        }
        m_inView.push_back({b.widget, cx0, cy0, cx1 - cx0, cy1 - cy0});
    }
}

Fl_Widget* EngineFormWidgets::At(int x, int y) const {
    // The last drawn is on top.
    for (auto it = m_inView.rbegin(); it != m_inView.rend(); ++it)
        if (x >= it->x && x < it->x + it->w && y >= it->y && y < it->y + it->h)
            return it->widget;
    return nullptr;
}

bool EngineFormWidgets::Covers(engine::NodeId element) const {
    // m_bound is in document order: sorted by element.
    auto it = std::lower_bound(m_bound.begin(), m_bound.end(), element,
                               [](const auto& b, engine::NodeId n) { return b->node < n; });
    return it != m_bound.end() && (*it)->node == element && (*it)->widget->visible();
}

bool EngineFormWidgets::HasFocus() const {
    Fl_Widget* focus = Fl::focus();
    if (!focus)
        return false;
    for (const auto& b : m_bound)
        if (focus->inside(b->widget))
            return true;
    return false;
}

bool EngineFormWidgets::FocusNext(bool forward,
                                  const std::function<void(const engine::PaintRect&)>& reveal) {
    const int n = static_cast<int>(m_bound.size());
    if (n == 0)
        return false;
    int current = -1;
    if (Fl_Widget* focus = Fl::focus())
        for (int k = 0; k < n; ++k)
            if (focus->inside(m_bound[k]->widget))
                current = k;
    for (int step = 1; step <= n; ++step) {
        int k = current < 0 ? (forward ? step - 1 : n - step)
                            : ((current + (forward ? step : -step)) % n + n) % n;
        Bound& b = *m_bound[k];
        if (!b.widget->visible() || !b.widget->active() || !b.widget->visible_focus())
            continue;
        if (reveal && !b.fixed)
            reveal(b.rect);
        if (b.widget->take_focus())
            return true;
    }
    return false;
}

FormField* EngineFormWidgets::FieldOf(const Bound& b) {
    PaneForm* form = m_doc.FormAt(b.form);
    if (!form || b.field >= form->fields.size())
        return nullptr;
    return &form->fields[b.field];
}

bool EngineFormWidgets::PressFocused() {
    Fl_Widget* focus = Fl::focus();
    for (const auto& b : m_bound) {
        if (focus != b->widget)
            continue;
        const FormField* field = FieldOf(*b);
        if (!field)
            return false;
        if (IsButton(field->kind)) {
            b->widget->do_callback();
            return true;
        }
        if (field->kind == K::CheckBox || field->kind == K::Radio) {
            // Enter on a check box or a radio button sends its form, as in a text field.
            Submit(b->form, -2);
            return true;
        }
        return false;
    }
    return false;
}

bool EngineFormWidgets::ClickLabelled(engine::NodeId element) {
    for (const auto& b : m_bound) {
        if (b->node != element)
            continue;
        const FormField* field = FieldOf(*b);
        if (!field || !b->widget->visible() || !b->widget->active())
            return false;
        if (field->kind == K::CheckBox || field->kind == K::Radio) {
            auto* button = static_cast<Fl_Button*>(b->widget);
            button->value(field->kind == K::Radio ? 1 : !button->value());
            button->do_callback();
        } else {
            b->widget->take_focus();
        }
        return true;
    }
    return false;
}

void EngineFormWidgets::Changed(Fl_Widget* w, void* data) {
    auto* b = static_cast<Bound*>(data);
    EngineFormWidgets& self = *b->owner;
    FormField* field = self.FieldOf(*b);
    if (!field)
        return;
    PaneForm& form = *self.m_doc.FormAt(b->form);
    switch (field->kind) {
    case K::Text:
    case K::Password:
    case K::File:
        field->value = static_cast<Fl_Input*>(w)->value();
        if (Fl::event() == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter))
            self.Submit(b->form, -2);
        break;
    case K::TextArea:
        field->value = static_cast<Fl_Input*>(w)->value();
        break;
    case K::CheckBox:
        field->checked = static_cast<Fl_Button*>(w)->value() != 0;
        break;
    case K::Radio:
        // One button of a group by name is checked; a click on the checked one keeps it.
        for (FormField& other : form.fields)
            if (other.kind == K::Radio && other.name == field->name)
                other.checked = false;
        field->checked = true;
        self.Refresh(b->form);
        break;
    case K::Select:
        if (auto* list = dynamic_cast<Fl_Browser*>(w)) {
            for (size_t k = 0; k < field->options.size(); ++k)
                field->options[k].selected = list->selected(static_cast<int>(k) + 1) != 0;
        } else {
            const int index = static_cast<Fl_Choice*>(w)->value();
            for (size_t k = 0; k < field->options.size(); ++k)
                field->options[k].selected = static_cast<int>(k) == index;
        }
        break;
    case K::Submit:
    case K::Image:
        self.Submit(b->form, static_cast<int>(b->field));
        break;
    case K::Reset:
        self.Reset(b->form);
        break;
    case K::Button:
    case K::Hidden:
        break;
    }
}

void EngineFormWidgets::Refresh(size_t form) {
    for (const auto& b : m_bound) {
        if (b->form != form)
            continue;
        const FormField* field = FieldOf(*b);
        if (!field)
            continue;
        if (field->kind == K::Radio || field->kind == K::CheckBox) {
            static_cast<Fl_Button*>(b->widget)->value(field->checked);
        } else if (IsText(field->kind) || field->kind == K::TextArea) {
            static_cast<Fl_Input*>(b->widget)->value(field->value.c_str());
        } else if (field->kind == K::Select) {
            if (auto* list = dynamic_cast<Fl_Browser*>(b->widget)) {
                list->deselect();
                for (size_t k = 0; k < field->options.size(); ++k)
                    if (field->options[k].selected)
                        list->select(static_cast<int>(k) + 1);
            } else {
                int selected = 0;
                for (size_t k = 0; k < field->options.size(); ++k)
                    if (field->options[k].selected)
                        selected = static_cast<int>(k);
                if (!field->options.empty())
                    static_cast<Fl_Choice*>(b->widget)->value(selected);
            }
        }
        b->widget->redraw();
    }
}

void EngineFormWidgets::Reset(size_t form) {
    PaneForm* now = m_doc.FormAt(form);
    if (!now || form >= m_initial.size())
        return;
    for (size_t i = 0; i < now->fields.size() && i < m_initial[form].fields.size(); ++i) {
        FormField& f = now->fields[i];
        const FormField& initial = m_initial[form].fields[i];
        f.value = initial.value;
        f.checked = initial.checked;
        f.options = initial.options;
    }
    Refresh(form);
}

void EngineFormWidgets::Submit(size_t form, int field) {
    auto& forms = m_doc.Forms();
    if (form >= forms.size() || !onSubmit)
        return; // the controls outside every form send nothing
    if (field == -2) {
        // Sent from a field: as if the form's first submit button was pressed.
        field = -1;
        for (size_t k = 0; k < forms[form].fields.size(); ++k) {
            const FormField& f = forms[form].fields[k];
            if ((f.kind == K::Submit || f.kind == K::Image) && !f.disabled) {
                field = static_cast<int>(k);
                break;
            }
        }
    }
    onSubmit(BuildSubmission(forms[form], field, m_doc.PageWasWindows1252()));
}
