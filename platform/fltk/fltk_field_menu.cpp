#include "platform/fltk/fltk_field_menu.h"

#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Item.H>

#include <cstdint>

#include "platform/fltk/fltk_system.h"

namespace {
enum FieldAction : uintptr_t { kCut = 1, kCopy, kPaste, kSelectAll };

Fl_Menu_Item Item(const char* text, FieldAction action, bool enabled, int flags = 0) {
    Fl_Menu_Item item{};
    item.text = text;
    item.user_data_ = reinterpret_cast<void*>(action);
    item.flags = flags | (enabled ? 0 : FL_MENU_INACTIVE);
    return item;
}
} // namespace

bool FltkFieldContextMenu(Fl_Input_& field, int x, int y) {
    if (!field.visible_r() || !field.active_r())
        return false;
    field.take_focus();
    // The page may clear its forms while the menu is up (a refresh, a page arriving).
    Fl_Widget_Tracker alive(&field);
    const bool selected = field.position() != field.mark();
    const bool secret = field.input_type() == FL_SECRET_INPUT;
    const bool writable = !field.readonly();
    const Fl_Menu_Item items[] = {
        Item("Cut", kCut, selected && writable && !secret),
        Item("Copy", kCopy, selected && !secret),
        Item("Paste", kPaste, writable, FL_MENU_DIVIDER),
        Item("Select All", kSelectAll, field.size() > 0),
        Fl_Menu_Item{},
    };
    auto* system = dynamic_cast<FltkWindowSystem*>(CurrentWindowSystem());
    if (system)
        system->EnterMenuLoop(); // a close meanwhile ends the menu first
    const Fl_Menu_Item* picked = items[0].popup(x, y);
    if (system)
        system->LeaveMenuLoop();
    if (alive.deleted())
        return true;
    if (!picked || !picked->text || (picked->flags & FL_MENU_INACTIVE))
        return true;
    switch (reinterpret_cast<uintptr_t>(picked->user_data_)) {
    case kCut:
        if (field.copy(1))
            field.cut(); // the change reaches the form as typing does
        break;
    case kCopy:
        field.copy(1);
        break;
    case kPaste:
        Fl::paste(field, 1); // arrives as an FL_PASTE event, as Ctrl+V's text does
        break;
    case kSelectAll:
        field.position(field.size(), 0);
        if (!secret)
            field.copy(0); // a selection goes to PRIMARY, as one made with the mouse
        break;
    }
    return true;
}
