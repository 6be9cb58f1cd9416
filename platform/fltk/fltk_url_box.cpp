// The URL box on FLTK: the edit field, its list of remembered addresses, and the
// notifications it sends to the frame.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>

#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_system.h"
#include "platform/text.h"

// Carries text between the FLTK edit field, its drop-down list and the frame's UrlBox. Typed or
// picked text goes into the box through TextFromUser, while ShowText and ShowList bring the
// widgets up to date. Focus changes and picks reach the frame as WM_COMMAND messages, Enter as a
// direct call.
FltkUrlInput::FltkUrlInput(FrameWindow& frame, int x, int y, int w, int h)
    : Fl_Input(x, y, w, h), m_frame(frame) {}

int FltkUrlInput::handle(int event) {
    int result = Fl_Input::handle(event);
    if (event == FL_FOCUS)
        m_frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_SETFOCUS), 0);
    else if (event == FL_UNFOCUS)
        m_frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_KILLFOCUS), 0);
    return result;
}

bool FltkUrlInput::HoldsFocus() const {
    const Fl_Widget* focus = Fl::focus();
    // With no widget focused, the last one to have had the focus still counts.
    return focus == this || (!focus && FltkLastFocus() == this);
}

FltkUrlBox::FltkUrlBox(FrameWindow& frame, UrlBox& box, int x, int y, int w, int h)
    : Fl_Group(x, y, w, h), m_frame(frame), m_box(box) {
    // With w = 300 the field spans x + 2 to x + 276, where the button starts.
    m_input = new FltkUrlInput(frame, x + 2, y + 2, w - 26, h - 4);
    // Enter must call back even when the text is unchanged.
    m_input->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
    m_input->callback(&FltkUrlBox::Typed, this);
    m_list = new Fl_Menu_Button(x + w - 24, y + 2, 22, h - 4);
    m_list->callback(&FltkUrlBox::Picked, this);
    end();
    resizable(m_input);
    ShowList();
}

void FltkUrlBox::ShowText(const std::u16string& text) {
    std::string utf8 = WideToAnsi(text);
    // Setting the value from code runs no callback, so Typed is not re-entered.
    m_input->value(utf8.c_str());
    m_input->redraw();
}

void FltkUrlBox::ShowList() {
    m_list->clear();
    for (size_t i = 0; i < m_box.GetCount(); ++i) {
        std::string label;
        // '/', '\\', '&' and '_' mean something in FLTK menu labels: escape them.
        for (char c : WideToAnsi(m_box.GetString(i))) {
            // An unescaped '/' would open a submenu: "a/b" is added as "a\/b".
            if (c == '/' || c == '\\' || c == '&' || c == '_')
                label += '\\';
            label += c;
        }
        // The user data is the index itself, not an address; Picked casts it back.
        m_list->add(label.c_str(), 0, nullptr, reinterpret_cast<void*>(i));
    }
}

void FltkUrlBox::Typed(Fl_Widget* w, void* data) {
    auto* self = static_cast<FltkUrlBox*>(data);
    self->m_box.TextFromUser(AnsiToWide(self->m_input->value()));
    if (Fl::event() == FL_KEYBOARD &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter))
        self->m_frame.UrlBoxEnter();
}

void FltkUrlBox::Picked(Fl_Widget* w, void* data) {
    auto* self = static_cast<FltkUrlBox*>(data);
    const Fl_Menu_Item* item = self->m_list->mvalue();
    if (!item)
        return;
    size_t index = reinterpret_cast<size_t>(item->user_data());
    if (index < self->m_box.GetCount()) {
        // Box and field are updated before the message goes out, so its handler finds the picked
        // text.
        self->m_box.TextFromUser(self->m_box.GetString(index));
        self->ShowText(self->m_box.GetString(index));
        self->m_frame.SendMessage(WM_COMMAND, MakeWParam(IDC_URL_BOX, CBN_SELCHANGE), 0);
    }
}
