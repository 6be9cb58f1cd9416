// The menu model: items by command id, edited by the browser and shown by the backend.
#include "platform/menu.h"

#include "platform/text.h"
#include "platform/ui_resources.h"

namespace {
// Builds a tree of menus from a flat resource list and edits it by command id. Each pop-up is a
// Menu owned by the item that shows it and points back to its holder through m_owner. The edits
// search depth first for the id, change the item in the menu that directly holds it, and report
// through Changed, which climbs the owner links to the listener of the top menu.
std::u16string StripMnemonic(const std::u16string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after '&' is copied unexamined, so "&File" gives "File" and "A && B" gives
        // "A & B"; a '&' at the very end is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}
} // namespace

std::unique_ptr<Menu> Menu::Load(unsigned resourceId) {
    const std::vector<MenuResourceItem>* items = FindMenuResource(resourceId);
    if (!items)
        return nullptr;
    auto menu = std::make_unique<Menu>();
    // stack[n] is the menu that takes items of level n. A pop-up at level 0 makes the size 2, so
    // level 1 items go into it; the next level 0 item cuts the size back to 1.
    std::vector<Menu*> stack{menu.get()};
    for (const MenuResourceItem& item : *items) {
        // This must come before the resize, which would otherwise grow the stack with null
        // pointers. Only a pop-up opens a deeper level, so a level 1 item right after a plain
        // level 0 item fails.
        if (item.level < 0 || static_cast<size_t>(item.level) >= stack.size())
            return nullptr; // a resource that skips a level is malformed
        stack.resize(item.level + 1);
        Menu* target = stack.back();
        if (!item.text) {
            target->AppendSeparator();
        } else if (item.id == 0) {
            stack.push_back(&target->AppendPopup(item.text));
        } else {
            target->AppendItem(item.text, item.id);
            target->m_items.back().grayed = item.grayed;
        }
    }
    return menu;
}

void Menu::AppendItem(const std::u16string& text, unsigned id) {
    MenuItem item;
    item.text = text;
    item.id = id;
    m_items.push_back(std::move(item));
    Changed(u"append " + text);
}

void Menu::AppendSeparator() {
    MenuItem item;
    item.separator = true;
    m_items.push_back(std::move(item));
}

// The new menu lives on the heap, so the returned reference stays good when m_items grows and
// moves its items. Load relies on this for the pointers in its stack.
Menu& Menu::AppendPopup(const std::u16string& text) {
    MenuItem item;
    item.text = text;
    item.popup = std::make_unique<Menu>();
    item.popup->m_owner = this;
    m_items.push_back(std::move(item));
    return *m_items.back().popup;
}

Menu* Menu::FindPopupContaining(unsigned id) {
    for (MenuItem& item : m_items) {
        if (item.popup) {
            if (Menu* found = item.popup->FindPopupContaining(id))
                return found;
        } else if (!item.separator && item.id == id) {
            return this;
        }
    }
    return nullptr;
}

// Walks in the same order and with the same tests as FindPopupContaining, so with duplicate ids
// both settle on the same item. The pointer lasts only until items are added to or removed from
// the menu holding it.
MenuItem* Menu::FindItem(unsigned id) {
    for (MenuItem& item : m_items) {
        if (item.popup) {
            if (MenuItem* found = item.popup->FindItem(id))
                return found;
        } else if (!item.separator && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

const MenuItem* Menu::FindItem(unsigned id) const {
    return const_cast<Menu*>(this)->FindItem(id);
}

Menu* Menu::FindPopupByText(const std::u16string& text) {
    for (MenuItem& item : m_items)
        if (item.popup && StripMnemonic(item.text) == StripMnemonic(text))
            return item.popup.get();
    return nullptr;
}

bool Menu::InsertBefore(unsigned beforeId, const std::u16string& text, unsigned id, bool grayed) {
    Menu* popup = FindPopupContaining(beforeId);
    if (!popup)
        return false;
    for (size_t i = 0; i < popup->m_items.size(); ++i) {
        MenuItem& item = popup->m_items[i];
        if (!item.popup && !item.separator && item.id == beforeId) {
            MenuItem added;
            added.text = text;
            added.id = id;
            added.grayed = grayed;
            // The insertion may move the items, leaving the reference `item` stale, so the loop
            // ends here without using it again.
            popup->m_items.insert(popup->m_items.begin() + i, std::move(added));
            popup->Changed(u"insert " + FormatWide(u"%u", id) + u" " + text);
            return true;
        }
    }
    return false;
}

bool Menu::Delete(unsigned id) {
    Menu* popup = FindPopupContaining(id);
    if (!popup)
        return false;
    for (size_t i = 0; i < popup->m_items.size(); ++i) {
        MenuItem& item = popup->m_items[i];
        if (!item.popup && !item.separator && item.id == id) {
            popup->m_items.erase(popup->m_items.begin() + i);
            popup->Changed(u"delete " + FormatWide(u"%u", id));
            return true;
        }
    }
    return false;
}

bool Menu::Enable(unsigned id, bool enabled) {
    MenuItem* item = FindItem(id);
    if (!item)
        return false;
    // True only when the state flips; asking for the present state still answers true but reports
    // nothing.
    if (item->grayed != !enabled) {
        item->grayed = !enabled;
        // Cannot be null here, since FindItem has just found the id by the same walk.
        FindPopupContaining(id)->Changed((enabled ? u"enable " : u"gray ") + FormatWide(u"%u", id));
    }
    return true;
}

bool Menu::Check(unsigned id, bool checked) {
    MenuItem* item = FindItem(id);
    if (!item)
        return false;
    if (item->checked != checked) {
        item->checked = checked;
        FindPopupContaining(id)->Changed((checked ? u"check " : u"uncheck ") +
                                         FormatWide(u"%u", id));
    }
    return true;
}

bool Menu::SetText(unsigned id, const std::u16string& text) {
    MenuItem* item = FindItem(id);
    if (!item)
        return false;
    if (item->text != text) {
        item->text = text;
        FindPopupContaining(id)->Changed(u"text " + FormatWide(u"%u", id) + u" " + text);
    }
    return true;
}

// An unknown id answers false, just like an item that is not grayed.
bool Menu::IsGrayed(unsigned id) const {
    const MenuItem* item = FindItem(id);
    return item && item->grayed;
}

bool Menu::IsChecked(unsigned id) const {
    const MenuItem* item = FindItem(id);
    return item && item->checked;
}

std::vector<unsigned> Menu::CommandIds() const {
    std::vector<unsigned> ids;
    for (const MenuItem& item : m_items) {
        if (item.popup) {
            auto below = item.popup->CommandIds();
            ids.insert(ids.end(), below.begin(), below.end());
        } else if (!item.separator) {
            ids.push_back(item.id);
        }
    }
    return ids;
}

// The listener gets the menu that was edited, not the top one. A listener set on a pop-up is not
// called, as only the top menu's is looked up.
void Menu::Changed(const std::u16string& what) {
    Menu* top = this;
    while (top->m_owner)
        top = top->m_owner;
    if (top->m_listener)
        top->m_listener(*this, what);
}
