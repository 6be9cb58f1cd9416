// Menu 128 (the menu bar) and accelerator table 128.
#include "platform/ui_resources.h"

namespace {
using M = MenuResourceItem;
// A flat list in display order whose nesting comes from the level alone, so moving a line can move
// it into another pop-up. "Cache" (level 2, id 0) owns the level 3 items 32804 and 32805 after it,
// and "Connection", back at level 2, ends that pop-up.
const std::vector<MenuResourceItem> kMenu128 = {
    M{0, u"File", 0},
    M{1, u"Open File...", 57601},
    M{1, nullptr, 0},
    M{1, u"Options", 0},
    M{2, u"General...", 32812},
    M{2, u"Auto Load...", 32817},
    M{2, u"Cache", 0},
    M{3, u"Clear...", 32804},
    M{3, u"Configure...", 32805},
    M{2, u"Connection", 0},
    M{3, u"Configure...", 32814},
    M{2, u"Cookies", 0},
    M{3, u"Clear...", 32818},
    M{3, u"Configure...", 32819},
    M{2, u"Favorites", 0},
    M{3, u"Clear...", 32808},
    M{3, u"Edit...", 32811},
    M{2, u"History", 0},
    M{3, u"Clear...", 32809},
    M{3, u"Configure...", 32810},
    M{1, u"E&xit", 57665},
    M{0, u"Edit", 0},
    M{1, u"Source Code...", 32800},
    M{1, nullptr, 0},
    M{1, u"Goto URL", 32790},
    M{1, u"Stop", 32791},
    M{1, u"Reload", 32792},
    M{1, u"Move Back", 32793},
    M{1, u"Move Forward", 32794},
    M{1, u"Home", 32799},
    M{1, nullptr, 0},
    M{1, u"Copy", 57634}, // of our own: the URL box's or the page's selected text
    M{0, u"View", 0},
    M{1, u"Menu Bar", 32771},
    M{1, u"Tool Bar", 59392},
    M{1, nullptr, 0},
    M{1, u"Favorites", 32786},
    M{1, u"Document", 32787},
    M{1, u"History", 32788},
    M{1, nullptr, 0},
    M{1, u"Load Images", 32789},
    M{1, u"Auto Load", 32816},
    M{0, u"Fav", 0},
    M{1, u"Add...", 1000},
    M{0, u"Help", 0},
    M{1, u"&About Wavelark...", 57664},
};

using A = AcceleratorEntry;
// Two keys may share a command: Ctrl+C and Ctrl+Insert both give 57634, the id of the menu's Copy.
// Others, such as 57643 or 57680, have no item in menu 128.
const std::vector<AcceleratorEntry> kAccelerators128 = {
    A{A::Ctrl, 'N', 57600},       A{A::Ctrl, 'O', 57601},         A{A::Ctrl, 'S', 57603},
    A{A::Ctrl, 'Z', 57643},       A{A::Ctrl, 'X', 57635},         A{A::Ctrl, 'C', 57634},
    A{A::Ctrl, 'V', 57637},       A{A::Alt, KeyBackspace, 57643}, A{A::Shift, KeyDelete, 57635},
    A{A::Ctrl, KeyInsert, 57634}, A{A::Shift, KeyInsert, 57637},  A{A::NoModifier, KeyF6, 57680},
    A{A::Shift, KeyF6, 57681},
};
} // namespace

// The pointer refers to the table itself, which lives as long as the program, so callers must not
// delete it.
const std::vector<MenuResourceItem>* FindMenuResource(unsigned id) {
    return id == 128 ? &kMenu128 : nullptr;
}

// Menu and accelerator table share the number 128; the function called decides which one is meant.
const std::vector<AcceleratorEntry>* FindAcceleratorResource(unsigned id) {
    return id == 128 ? &kAccelerators128 : nullptr;
}
