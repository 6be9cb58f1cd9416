// The events of the engine pane's page widget: the find bar, the scroll bars and the form
// widgets take theirs; on the page, a press, a drag and a release select text and follow
// links, the right button opens the menu, the wheel scrolls.
#include "platform/fltk/fltk_engine_page_widget.h"

#include <FL/Fl_Input_.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Window.H>

#include "platform/fltk/fltk_field_menu.h"
#include "platform/fltk/fltk_page_scroll.h"

void EnginePageWidget::FieldMenu(Fl_Input_& field, int x, int y) {
    m_menuField = std::make_unique<Fl_Widget_Tracker>(&field);
    FltkFieldContextMenu(field, x, y);
}

int EnginePageWidget::handle(int event) {
    if (event == FL_SHOW && onShown)
        onShown();
    // The find bar takes its own clicks and the keys typed into it.
    if (Fl_Widget* bar = m_find.BarHeight() > 0 ? m_find.BarWidget() : nullptr) {
        bool mouse = event == FL_PUSH || event == FL_DRAG || event == FL_RELEASE ||
                     event == FL_MOVE || event == FL_ENTER;
        bool focused = Fl::focus() && Fl::focus()->inside(bar);
        if ((mouse && Fl::event_inside(bar)) ||
            (!mouse && event != FL_MOUSEWHEEL && event != FL_LEAVE && focused))
            return Fl_Group::handle(event);
    }
    const bool onBar = Fl::event_inside(m_scroll) || (m_hbarShown && Fl::event_inside(m_hscroll));
    if (onBar && event != FL_MOUSEWHEEL && event != FL_MOVE) {
        const int taken = Fl_Group::handle(event);
        if (event == FL_PUSH)
            Fl::focus(this); // a click on a scroll bar leaves the keyboard with the page
        return taken;
    }
    if (event == FL_PUSH || event == FL_KEYBOARD)
        m_menuField.reset();
    // A form widget takes the mouse over what shows of it.
    const bool mouse =
        event == FL_PUSH || event == FL_MOVE || event == FL_ENTER || event == FL_MOUSEWHEEL;
    if (Fl_Widget* field = mouse ? m_forms.At(Fl::event_x(), Fl::event_y()) : nullptr) {
        Hover({}); // no link under a widget
        if (event == FL_PUSH) {
            // The right button opens a text field's own menu and presses no other
            // widget: the page's menu is not for what a form widget covers.
            if (Fl::event_button() == FL_RIGHT_MOUSE) {
                if (auto* text = dynamic_cast<Fl_Input_*>(field))
                    FieldMenu(*text, Fl::event_x(), Fl::event_y());
                return 1;
            }
            if (!field->handle(FL_PUSH))
                return 1;
            if (Fl::pushed() && !field->contains(Fl::pushed()))
                Fl::pushed(field); // its drag and release go to it
            return 1;
        }
        if (event == FL_MOUSEWHEEL) {
            if (field->handle(FL_MOUSEWHEEL)) // a list scrolls its rows
                return 1;
        } else {
            if (field->contains(Fl::belowmouse()))
                return field->handle(FL_MOVE) || 1;
            Fl::belowmouse(field);
            field->handle(FL_ENTER);
            return 1;
        }
    } else if (event == FL_MOVE || event == FL_ENTER) {
        Fl::belowmouse(this); // a widget the mouse left hears of it
    }
    const float px = float(Fl::event_x() - x() + m_scrollX),
                py = float(Fl::event_y() - y() + m_scrollY);
    m_selection.SetScroll(float(m_scrollX), float(m_scrollY));
    switch (event) {
    case FL_ENTER:
        return 1;
    case FL_MOVE:
        Hover(onBar ? std::string() : m_doc.LinkAt(px, py));
        return 1;
    case FL_LEAVE:
        Hover({});
        return 1;
    case FL_PUSH:
        // A press on the page gives the page the keyboard, out of a form widget that held
        // it (taking the focus as a group would leave it with the widget inside).
        Fl::focus(this);
        if (Fl::event_button() == FL_RIGHT_MOUSE) {
            Hover({});
            if (onContextMenu)
                onContextMenu(px, py, Fl::event_x(), Fl::event_y());
            return 1;
        }
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        m_pressed = m_doc.LinkAt(px, py, &m_pressedIndex);
        m_pressedLabel = m_pressed.empty() ? m_doc.LabelledControlAt(px, py) : engine::kNoNode;
        m_pressAt = {Fl::event_x(), Fl::event_y()};
        m_dragged = false;
        if (m_selection.Press(px, py, Fl::event_clicks() + 1, Fl::event_shift()))
            redraw();
        return 1;
    case FL_DRAG:
        if (Fl::event_state() & FL_BUTTON1)
            DragSelection();
        return 1;
    case FL_RELEASE: {
        // The other buttons (a sideways wheel's step ends with a release of its
        // button) click nothing.
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        // The toolkit may fold the last moves into the release: it ends the drag.
        DragSelection();
        m_selection.Release();
        if (std::exchange(m_dragged, false)) {
            m_pressed.clear(); // a drag selects; it follows no link
            return 1;
        }
        size_t index = 0;
        std::string link = m_doc.LinkAt(px, py, &index);
        // A click follows the link it began and ended on.
        if (!link.empty() && link == m_pressed && index == m_pressedIndex && onLink)
            onLink(link);
        else if (link.empty() && m_pressedLabel != engine::kNoNode &&
                 m_doc.LabelledControlAt(px, py) == m_pressedLabel)
            m_forms.ClickLabelled(m_pressedLabel); // pressed and released on its label
        m_pressedLabel = engine::kNoNode;
        m_pressed.clear();
        return 1;
    }
    case FL_MOUSEWHEEL: {
        int dx = 0, dy = 0;
        FltkWheelScroll(kLineStep, dx, dy);
        ScrollTo(m_scrollX + dx, m_scrollY + dy);
        // What lies under the pointer now.
        Hover(m_doc.LinkAt(float(Fl::event_x() - x() + m_scrollX),
                           float(Fl::event_y() - y() + m_scrollY)));
        return 1;
    }
    case FL_FOCUS:
        // The window has the keyboard back after a text field's menu: the field takes it.
        if (m_menuField && !m_menuField->deleted()) {
            Fl_Widget* field = m_menuField->widget();
            m_menuField.reset();
            field->take_focus();
        }
        return 1;
    case FL_UNFOCUS:
        return 1;
    case FL_KEYBOARD:
        return KeyDown();
    default:
        return Fl_Group::handle(event);
    }
}

void EnginePageWidget::DragTo(int wx, int wy) {
    // A few pixels of wobble in a click select nothing, and neither does a press on a
    // link: released on that link again, it follows it.
    if (!m_pressed.empty())
        return;
    if (!m_dragged && std::abs(wx - m_pressAt.first) < 4 && std::abs(wy - m_pressAt.second) < 4)
        return;
    m_dragged = true;
    const int ey = wy - y();
    int step = ey < 0 ? ey : ey > PageHeight() ? ey - PageHeight() : 0;
    if (step) {
        ScrollTo(m_scrollX, m_scrollY + std::clamp(step, -kLineStep, kLineStep));
        // Held still beyond the edge, the page goes on scrolling.
        m_dragAt = {wx, wy};
        if (!Fl::has_timeout(&EnginePageWidget::AutoScroll, this))
            Fl::add_timeout(0.05, &EnginePageWidget::AutoScroll, this);
    }
    const float px = float(wx - x() + m_scrollX),
                py = float(std::clamp(ey, 0, PageHeight()) + m_scrollY);
    m_selection.SetScroll(float(m_scrollX), float(m_scrollY));
    if (m_selection.Drag(px, py))
        redraw();
}

void EnginePageWidget::AutoScroll(void* data) {
    auto* self = static_cast<EnginePageWidget*>(data);
    if (Fl::pushed() == self && self->m_dragged)
        self->DragTo(self->m_dragAt.first, self->m_dragAt.second);
}
