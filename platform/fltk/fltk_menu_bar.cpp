// The menu bar on FLTK, built from the menu model.
#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include "platform/fltk/fltk_system.h"

#include "platform/text.h"
#include "platform/ui_resources.h"

namespace {
// FLTK keys for the accelerators shown in the menu.
int ShortcutFor(unsigned id) {
    if (const auto* table = FindAcceleratorResource(128)) {
        for (const AcceleratorEntry& a : *table) {
            if (a.command != id || a.key < 'A' || a.key > 'Z')
                continue;
            int mods = ((a.modifiers & AcceleratorEntry::Ctrl) ? FL_CTRL : 0) |
                       ((a.modifiers & AcceleratorEntry::Alt) ? FL_ALT : 0) |
                       ((a.modifiers & AcceleratorEntry::Shift) ? FL_SHIFT : 0);
            return mods | (a.key - 'A' + 'a');
        }
    }
    return 0;
}
} // namespace

FltkMenuBar::FltkMenuBar(FrameWindow& frame, Menu& menu, int x, int y, int w, int h)
    : Fl_Menu_Bar(x, y, w, h), m_frame(frame), m_menu(menu) {
    box(FL_FLAT_BOX);
    Rebuild();
}

FltkMenuBar::~FltkMenuBar() {
    menu(nullptr);
}

void FltkMenuBar::Build(const Menu& model) {
    for (size_t i = 0; i < model.Count(); ++i) {
        const MenuItem& item = model.Item(i);
        if (item.separator) {
            // A separator is a divider line under the previous item.
            if (!m_items.empty())
                m_items.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        m_labels.push_back(std::make_unique<std::string>(WideToAnsi(item.text)));
        Fl_Menu_Item fl{};
        fl.text = m_labels.back()->c_str();
        if (item.popup) {
            fl.flags = FL_SUBMENU;
            m_items.push_back(fl);
            Build(*item.popup);
            m_items.push_back(Fl_Menu_Item{}); // end of the sub-menu
        } else {
            fl.shortcut_ = ShortcutFor(item.id);
            fl.callback_ = &FltkMenuBar::ItemCallback;
            fl.user_data_ = reinterpret_cast<void*>(static_cast<uintptr_t>(item.id));
            fl.flags = (item.grayed ? FL_MENU_INACTIVE : 0) | (item.checked ? FL_MENU_VALUE : 0);
            if (item.checked)
                fl.flags |= FL_MENU_TOGGLE;
            m_items.push_back(fl);
        }
    }
}

void FltkMenuBar::Rebuild() {
    if (m_open) {
        m_dirty = true; // never replace the items while a menu is open
        return;
    }
    std::vector<Fl_Menu_Item> old;
    old.swap(m_items);
    std::vector<std::unique_ptr<std::string>> oldLabels;
    oldLabels.swap(m_labels);
    Build(m_menu);
    m_items.push_back(Fl_Menu_Item{});
    menu(m_items.data());
    m_dirty = false;
    redraw();
}

void FltkMenuBar::ModelChanged() {
    m_dirty = true;
    if (!m_open)
        Rebuild();
}

void FltkMenuBar::UpdateAll(Menu& model) {
    m_frame.UpdateMenuState(model);
    for (size_t i = 0; i < model.Count(); ++i)
        if (model.Item(i).popup)
            UpdateAll(*model.Item(i).popup);
}

int FltkMenuBar::handle(int event) {
    if (event == FL_PUSH || event == FL_SHORTCUT) {
        // The enabling rules run before any menu drops down.
        UpdateAll(m_menu);
        Rebuild();
        m_open = true;
        auto* system = dynamic_cast<FltkWindowSystem*>(CurrentWindowSystem());
        if (system)
            system->EnterMenuLoop(); // a close meanwhile ends the menu first
        int handled = Fl_Menu_Bar::handle(event);
        if (system)
            system->LeaveMenuLoop();
        m_open = false;
        if (m_dirty)
            Rebuild();
        return handled;
    }
    return Fl_Menu_Bar::handle(event);
}

void FltkMenuBar::RunItem(unsigned id) {
    m_frame.ExecuteCommand(id);
    m_frame.RefreshToolBar();
}

void FltkMenuBar::ItemCallback(Fl_Widget* w, void* data) {
    auto* bar = static_cast<FltkMenuBar*>(w);
    unsigned id = static_cast<unsigned>(reinterpret_cast<uintptr_t>(data));
    // Run after the menu has closed: the command may rebuild this menu.
    FrameWindow* frame = &bar->m_frame;
    frame->PostMessage(WM_COMMAND, MakeWParam(id, 0), 0);
}
