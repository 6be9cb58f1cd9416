/*
 * Builds a pop-up menu for what lies under the pointer and passes the picked command on. The
 * pane's parent fills an empty Menu through a notification, the top frame updates the items'
 * states, and the result is copied into an FLTK item array that is shown modally. A pick is posted
 * to the frame as WM_COMMAND.
 */
#include "platform/fltk/fltk_pane_menu.h"

#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>

#include <memory>
#include <string>
#include <vector>

#include "platform/fltk/fltk_system.h"
#include "platform/frame_window.h"
#include "platform/html_pane.h"
#include "platform/menu.h"
#include "platform/text.h"

namespace {
// The top-level frame of `window`, whose command chain runs the menu's commands.
FrameWindow* TopFrame(Window& window) {
    Window* w = &window;
    while (w->GetParent())
        w = w->GetParent();
    return dynamic_cast<FrameWindow*>(w);
}
} // namespace

bool FltkPaneContextMenu(Window& pane, const char* link, const char* image, int x, int y) {
    Menu menu;
    NmPaneContext nm;
    nm.hdr.code = NM_CONTEXTMENU;
    nm.link = link && *link ? link : nullptr;
    nm.image = image && *image ? image : nullptr;
    nm.menu = &menu;
    pane.NotifyParent(nm.hdr);
    FrameWindow* frame = TopFrame(pane);
    if (!frame || menu.Count() == 0)
        return false;
    frame->UpdateMenuState(menu);

    std::vector<std::string> labels;
    // The FLTK items point into these strings, so the vector must not reallocate: a moved short
    // string would leave its c_str() pointer dangling.
    labels.reserve(menu.Count());
    std::vector<Fl_Menu_Item> items;
    for (size_t i = 0; i < menu.Count(); ++i) {
        const MenuItem& item = menu.Item(i);
        // Separators and submenus become a divider line under the item before them; leading ones
        // vanish, and a run of them gives one line.
        if (item.separator || item.popup) {
            if (!items.empty())
                items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        labels.push_back(WideToAnsi(item.text));
        Fl_Menu_Item fl{};
        fl.text = labels.back().c_str();
        fl.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(item.id));
        fl.flags = item.grayed ? FL_MENU_INACTIVE : 0;
        items.push_back(fl);
    }
    if (items.empty())
        return false;
    // FLTK finds the end of the array by an item with null text.
    items.push_back(Fl_Menu_Item{});

    auto* system = dynamic_cast<FltkWindowSystem*>(CurrentWindowSystem());
    if (system)
        system->EnterMenuLoop(); // a close meanwhile ends the menu first
    const Fl_Menu_Item* picked = items[0].popup(x, y);
    if (system)
        system->LeaveMenuLoop();
    if (picked && picked->text && !(picked->flags & FL_MENU_INACTIVE)) {
        const auto id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(picked->user_data_));
        // Run after the menu has closed and the press has been handled, as a menu pick.
        frame->PostMessage(WM_COMMAND, MakeWParam(id, 0), 0);
    }
    return true;
}
