// Form widgets in the HTML pane: text fields, passwords, check boxes, radio buttons,
// selects, text areas and buttons, bound to the page's form fields.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>

#include "platform/fltk/fltk_pane_forms.h"

namespace {
// Prepares an option's text for Fl_Choice::add, which reads some characters as markup: '/' opens a
// submenu and a leading '_' adds a divider. Each special character gets a backslash in front, so
// "A/C" becomes "A\/C" and stays one entry instead of a C under an A. Empty text comes back as a
// single space, so the entry still has a label.
std::string EscapeMenu(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '/' || c == '\\' || c == '&' || c == '_')
            out += '\\';
        out += c;
    }
    return out.empty() ? " " : out;
}
} // namespace

// Takes each widget out of the group before deleting it. The labels go last, because an FLTK
// widget keeps only a pointer to its label text and the buttons point into m_labels.
void PaneFormWidgets::Clear() {
    for (Bound& b : m_bound) {
        m_group.remove(b.widget);
        delete b.widget;
    }
    m_bound.clear();
    m_initial.clear();
    m_labels.clear();
}

// Makes one widget for each usable field and ties it to the field by form and field index. The
// copy in m_initial is what Reset goes back to, so it holds the values found here, before Changed
// writes any edits.
void PaneFormWidgets::Build() {
    Clear();
    auto& forms = m_doc.Forms();
    m_initial = forms;
    m_bound.reserve(64);
    using K = FormField::Kind;
    for (size_t f = 0; f < forms.size(); ++f) {
        for (size_t i = 0; i < forms[f].fields.size(); ++i) {
            FormField& field = forms[f].fields[i];
            // Skipped fields still count in i, so a stored index is the position in the form's
            // whole field list.
            if (field.kind == K::Hidden || !field.element)
                continue;
            Fl_Widget* w = nullptr;
            // Each label is its own heap string: its characters stay where they are when m_labels
            // grows, as the button holding the pointer needs.
            m_labels.push_back(std::make_unique<std::string>(field.label));
            const char* label = m_labels.back()->c_str();
            switch (field.kind) {
            case K::Text:
            case K::File: {
                auto* in = new Fl_Input(0, 0, 10, 10);
                in->value(field.value.c_str());
                // FL_WHEN_CHANGED keeps the field's value up with each edit. The Enter flag calls
                // back even when the text has not changed, without which Enter in an untouched
                // field would not submit.
                in->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
                w = in;
                break;
            }
            case K::Password: {
                auto* in = new Fl_Secret_Input(0, 0, 10, 10);
                in->value(field.value.c_str());
                in->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
                w = in;
                break;
            }
            case K::TextArea: {
                auto* in = new Fl_Multiline_Input(0, 0, 10, 10);
                in->value(field.value.c_str());
                // No Enter flag here: in a text area Enter starts a new line.
                in->when(FL_WHEN_CHANGED);
                w = in;
                break;
            }
            case K::CheckBox: {
                auto* b = new Fl_Check_Button(0, 0, 10, 10);
                b->value(field.checked);
                w = b;
                break;
            }
            case K::Radio: {
                auto* b = new Fl_Round_Button(0, 0, 10, 10);
                b->value(field.checked);
                w = b;
                break;
            }
            case K::Select:
                if (field.multiple) {
                    auto* list = new Fl_Multi_Browser(0, 0, 10, 10);
                    for (size_t k = 0; k < field.options.size(); ++k) {
                        list->add(field.options[k].text.c_str());
                        if (field.options[k].selected)
                            list->select(static_cast<int>(k) + 1);
                    }
                    w = list;
                } else {
                    auto* choice = new Fl_Choice(0, 0, 10, 10);
                    // Starts at the first option for a list with no mark. With several marks the
                    // last wins: marks on options 1 and 3 leave 3.
                    int selected = 0;
                    for (size_t k = 0; k < field.options.size(); ++k) {
                        choice->add(EscapeMenu(field.options[k].text).c_str());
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
            case K::Image:
                w = new Fl_Button(0, 0, 10, 10, label);
                break;
            case K::Hidden:
                break;
            }
            if (!w)
                continue;
            if (field.disabled)
                w->deactivate();
            m_bound.push_back(Bound{f, i, w, this});
            m_group.insert(*w, 0); // below the scroll bar
        }
    }
    // The callbacks take pointers into m_bound, so they are set only after the last push_back; one
    // that outgrew the reserved 64 would move the elements. The pointers hold until Clear.
    for (Bound& b : m_bound)
        b.widget->callback(&PaneFormWidgets::Changed, &b);
}

namespace {
// A field shows only when neither it nor any element around it is hidden.
bool Shown(const litehtml::element::ptr& el) {
    // CSS display is not inherited: a field inside a display: none block keeps its own display
    // value, so the walk has to go up to the root.
    for (auto e = el; e; e = e->parent())
        if (e->get_display() == litehtml::display_none ||
            e->get_visibility() != litehtml::visibility_visible)
            return false;
    return true;
}
} // namespace

// Moves the widgets over their fields' boxes in the laid-out page, so it has to run again after a
// layout or a scroll. With y 50, a box at 300 and scroll 120, the widget lands at 230.
void PaneFormWidgets::Place(int x, int y, int scroll, int width, int height) {
    auto& forms = m_doc.Forms();
    for (Bound& b : m_bound) {
        // The indexes date from Build; one past the end of the present lists is skipped.
        if (b.form >= forms.size() || b.field >= forms[b.form].fields.size())
            continue;
        const FormField& field = forms[b.form].fields[b.field];
        litehtml::position p = field.element->get_placement();
        int wy = y + p.y - scroll;
        b.widget->resize(x + p.x, wy, std::max(p.width, 8), std::max(p.height, 8));
        // A partly visible field stays shown. With y 50, a box 25 high at wy 30 ends at 55 and
        // shows; one 20 high ends at 50 and is hidden. The test uses the real box, not the 8 px
        // minimum, so an empty box hides its widget.
        bool inside = p.width > 0 && p.height > 0 && wy + p.height > y && wy < y + height &&
                      p.x < width && Shown(field.element);
        if (inside)
            b.widget->show();
        else
            b.widget->hide();
    }
}

// Copies the widget's state into its FormField, which is where Submit reads from; the buttons act
// at once instead.
void PaneFormWidgets::Changed(Fl_Widget* w, void* data) {
    auto* b = static_cast<Bound*>(data);
    PaneFormWidgets& self = *b->owner;
    auto& forms = self.m_doc.Forms();
    if (b->form >= forms.size() || b->field >= forms[b->form].fields.size())
        return;
    PaneForm& form = forms[b->form];
    FormField& field = form.fields[b->field];
    using K = FormField::Kind;
    switch (field.kind) {
    case K::Text:
    case K::Password:
    case K::File:
        // Stored before the Enter test, so that a submission by Enter carries the latest text.
        field.value = static_cast<Fl_Input*>(w)->value();
        if (Fl::event() == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            // Enter in a text field submits with the form's first submit button.
            int submitter = -1;
            // Disabled buttons are passed over: with text, disabled submit, submit, the result is
            // 2. With no usable button it stays -1 and the form is submitted all the same.
            for (size_t k = 0; k < form.fields.size(); ++k)
                if ((form.fields[k].kind == K::Submit || form.fields[k].kind == K::Image) &&
                    !form.fields[k].disabled) {
                    submitter = static_cast<int>(k);
                    break;
                }
            self.Submit(b->form, submitter);
        }
        break;
    case K::TextArea:
        field.value = static_cast<Fl_Input*>(w)->value();
        break;
    case K::CheckBox:
        field.checked = static_cast<Fl_Button*>(w)->value() != 0;
        break;
    case K::Radio:
        // One button of a group by name is checked.
        for (FormField& other : form.fields)
            if (other.kind == K::Radio && other.name == field.name)
                other.checked = false;
        // The widget is a toggle, so a click on a checked one switches it off. Setting true here
        // and refreshing switches it back on and clears the others of its group.
        field.checked = true;
        self.Refresh(b->form);
        break;
    case K::Select:
        if (field.multiple) {
            auto* list = static_cast<Fl_Multi_Browser*>(w);
            for (size_t k = 0; k < field.options.size(); ++k)
                field.options[k].selected = list->selected(static_cast<int>(k) + 1) != 0;
        } else {
            // This is -1 when nothing is chosen, which leaves every option unselected.
            int index = static_cast<Fl_Choice*>(w)->value();
            for (size_t k = 0; k < field.options.size(); ++k)
                field.options[k].selected = static_cast<int>(k) == index;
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

// The way back from Changed: field state goes into the form's widgets. The form index is not
// checked here, so callers must have done it. Setting value() runs no callback, so this does not
// lead back into Changed.
void PaneFormWidgets::Refresh(size_t form) {
    auto& forms = m_doc.Forms();
    for (Bound& b : m_bound) {
        if (b.form != form)
            continue;
        const FormField& field = forms[form].fields[b.field];
        if (field.kind == FormField::Kind::Radio || field.kind == FormField::Kind::CheckBox)
            static_cast<Fl_Button*>(b.widget)->value(field.checked);
        else if (field.kind == FormField::Kind::Text || field.kind == FormField::Kind::Password ||
                 field.kind == FormField::Kind::TextArea)
            static_cast<Fl_Input*>(b.widget)->value(field.value.c_str());
        else if (field.kind == FormField::Kind::Select && !field.multiple) {
            for (size_t k = 0; k < field.options.size(); ++k)
                if (field.options[k].selected)
                    static_cast<Fl_Choice*>(b.widget)->value(static_cast<int>(k));
        }
        b.widget->redraw();
    }
}

void PaneFormWidgets::Reset(size_t form) {
    auto& forms = m_doc.Forms();
    if (form >= forms.size() || form >= m_initial.size())
        return;
    // Fields are paired by index, which relies on their order being the same as at Build; the
    // shorter list ends the loop.
    for (size_t i = 0; i < forms[form].fields.size() && i < m_initial[form].fields.size(); ++i) {
        FormField& f = forms[form].fields[i];
        const FormField& initial = m_initial[form].fields[i];
        // Only what a user can alter is put back; the field's kind, name and element stay as they
        // are.
        f.value = initial.value;
        f.checked = initial.checked;
        f.options = initial.options;
    }
    Refresh(form);
}

// The field is the index of the button that submits, or -1 for none. The form is read as it stands
// now, with the edits Changed has stored. Without an onSubmit handler nothing happens.
void PaneFormWidgets::Submit(size_t form, int field) {
    auto& forms = m_doc.Forms();
    if (form >= forms.size() || !onSubmit)
        return;
    onSubmit(BuildSubmission(forms[form], field, m_doc.PageWasWindows1252()));
}
