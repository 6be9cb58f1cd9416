// Dialog templates: controls with id, kind, text and geometry in dialog units.
#include "platform/ui_resources.h"

namespace {
using K = ControlKind;
using C = ControlTemplate;
// Every label, group box and picture in the table takes this number, often several in one
// template, so it cannot be used to find one of them. In the "Cache" dialog three labels and the
// group box share it, while the check box and the two edits have 1003, 1004 and 1005. A control
// that code must reach needs a number of its own.
constexpr unsigned N = kNoControlId;

// Built on the first call and kept until the program ends, so it is ready even for a caller that
// runs while other globals are being set up. A row gives number, caption, width, height, font
// size, font name and controls; a control gives number, kind, text, x, y, width and height, then
// optional style flags and a bitmap number. In template 130 the file name box starts at x 46 and
// is 100 wide, so it ends at 146 of 150. Control numbers are unique within one template only: 1002
// is an edit in 130 but the Remove button in 139.
const std::vector<DialogTemplate>& Templates() {
    static const std::vector<DialogTemplate> templates = {
        // The URL bar: the URL box.
        {128,
         u"",
         146,
         14,
         8,
         u"Tahoma",
         {C{1001, K::ComboBox, u"", 0, 1, 145, 70,
            StyleEditable | StyleSorted | StyleAutoHScroll}}},
        // About box: bitmap 102 over the whole dialog.
        {100,
         u"About Wavelark",
         140,
         105,
         8,
         u"Tahoma",
         {C{N, K::Picture, u"", 0, 0, 140, 105, StyleNone, 102}}},
        // File browser.
        {130,
         u"Title",
         150,
         160,
         8,
         u"Tahoma",
         {C{N, K::Label, u"File Name:", 4, 4, 40, 10},
          C{1002, K::Edit, u"", 46, 3, 100, 12, StyleAutoHScroll},
          C{N, K::Label, u"File Type:", 4, 19, 40, 10}, C{1001, K::ComboBox, u"", 46, 18, 100, 60},
          C{1005, K::Edit, u"", 4, 33, 142, 12, StyleReadOnly | StyleAutoHScroll},
          C{1000, K::TreeView, u"", 4, 48, 142, 108, StyleTreeLines},
          C{1003, K::ListBox, u"", 4, 48, 10, 10, StyleSorted | StyleHidden}}},
        // Cache options.
        {137,
         u"Cache",
         140,
         70,
         8,
         u"Tahoma",
         {C{1003, K::CheckBox, u"Enable Caching", 6, 4, 120, 10},
          C{N, K::GroupBox, u" Settings ", 4, 18, 132, 48},
          C{N, K::Label, u"Size:", 10, 31, 34, 10}, C{1004, K::Edit, u"", 46, 30, 40, 12},
          C{N, K::Label, u"kBytes", 90, 31, 40, 10}, C{N, K::Label, u"Location:", 10, 49, 34, 10},
          C{1005, K::Edit, u"", 46, 48, 84, 12, StyleAutoHScroll}}},
        // History options.
        {138,
         u"History",
         140,
         96,
         8,
         u"Tahoma",
         {C{1006, K::CheckBox, u"Maintain across sessions", 6, 4, 120, 10},
          C{N, K::GroupBox, u" Settings ", 4, 18, 132, 74},
          C{1009, K::RadioButton, u"Collect all pages", 10, 30, 110, 10, StyleGroupStart},
          C{1010, K::RadioButton, u"Collect remote pages", 10, 42, 110, 10},
          C{1011, K::RadioButton, u"Collect local pages", 10, 54, 110, 10},
          C{N, K::Label, u"Hold up to", 10, 73, 40, 10}, C{1012, K::Edit, u"", 52, 72, 36, 12},
          C{N, K::Label, u"URL's", 92, 73, 30, 10}}},
        // Favorites editor.
        {139,
         u"Favorites",
         150,
         150,
         8,
         u"Tahoma",
         {C{1013, K::ListBox, u"", 4, 4, 142, 70, StyleNotify},
          C{1015, K::Button, u"Add", 4, 78, 44, 14}, C{1016, K::Button, u"Replace", 53, 78, 44, 14},
          C{1002, K::Button, u"Remove", 102, 78, 44, 14},
          C{N, K::Label, u"Entry in \"Fav\"-Menu: (no '<' or '>' !)", 4, 96, 142, 10},
          C{1018, K::Edit, u"", 4, 107, 142, 12, StyleAutoHScroll},
          C{N, K::Label, u"Target URL:", 4, 122, 142, 10},
          C{1014, K::Edit, u"", 4, 133, 142, 12, StyleAutoHScroll}}},
        // General options.
        {140,
         u"General Options",
         150,
         100,
         8,
         u"Tahoma",
         {C{1017, K::CheckBox, u"Show splash screen on startup", 6, 4, 140, 10},
          C{1011, K::CheckBox, u"Confirm deletion of cache / history", 6, 17, 140, 10},
          C{1012, K::CheckBox, u"Show verbose status messages", 6, 30, 140, 10},
          C{N, K::GroupBox, u" Startpage ", 4, 44, 142, 52},
          C{1001, K::Edit, u"", 10, 57, 130, 12, StyleAutoHScroll},
          C{1002, K::Button, u"Current", 10, 75, 60, 14},
          C{1023, K::Button, u"Blank", 80, 75, 60, 14}}},
        // Connection (proxy).
        {141,
         u"Connection",
         150,
         112,
         8,
         u"Tahoma",
         {C{1026, K::CheckBox, u"Use Proxy", 6, 4, 80, 10},
          C{N, K::Label, u"Numeric proxy address:", 6, 19, 90, 10},
          C{1027, K::Edit, u"", 6, 30, 100, 12, StyleAutoHScroll},
          C{N, K::Label, u"Port:", 110, 19, 34, 10}, C{1042, K::Edit, u"", 110, 30, 34, 12},
          C{N, K::Label, u"User Name:", 6, 47, 50, 10},
          C{1030, K::Edit, u"", 60, 46, 84, 12, StyleAutoHScroll},
          C{N, K::Label, u"Password:", 6, 63, 50, 10},
          C{1035, K::Edit, u"", 60, 62, 84, 12, StylePassword | StyleAutoHScroll},
          C{N, K::Label, u"Stop trying after", 6, 85, 60, 10},
          C{1025, K::Edit, u"", 70, 84, 30, 12}, C{N, K::Label, u"seconds", 104, 85, 40, 10}}},
        // Source editor.
        {142,
         u"Edit HTML Source Code",
         200,
         150,
         8,
         u"Tahoma",
         {C{1029, K::Edit, u"", 0, 0, 200, 150, StyleMultiLine | StyleVScroll},
          C{1002, K::Button, u"", 0, 0, 1, 1, StyleDefault | StyleHidden}}},
        // Authentication.
        {143,
         u"Authentication",
         123,
         111,
         8,
         u"MS Sans Serif",
         {C{N, K::Label, u"Realm:", 4, 6, 40, 10},
          C{1032, K::Edit, u"", 4, 17, 115, 12, StyleReadOnly | StyleAutoHScroll},
          C{N, K::Label, u"Username:", 4, 34, 40, 10},
          C{1030, K::Edit, u"", 4, 45, 115, 12, StyleAutoHScroll},
          C{N, K::Label, u"Password:", 4, 62, 40, 10},
          C{1031, K::Edit, u"", 4, 73, 115, 12, StylePassword | StyleAutoHScroll},
          C{1033, K::CheckBox, u"Save Username / Password", 4, 92, 115, 10}}},
        // Auto load.
        {144,
         u"Auto Load",
         140,
         76,
         8,
         u"Tahoma",
         {C{1036, K::CheckBox, u"Use META Refresh Tag", 6, 4, 120, 10},
          C{N, K::GroupBox, u" Auto load ", 4, 18, 132, 54},
          C{N, K::Label, u"Refresh period:", 10, 31, 56, 10}, C{1037, K::Edit, u"", 68, 30, 30, 12},
          C{N, K::Label, u"Seconds", 102, 31, 32, 10},
          C{1038, K::CheckBox, u"Notify acoustically", 10, 52, 110, 10}}},
        // Cookies.
        {145,
         u"Cookies",
         140,
         76,
         8,
         u"Tahoma",
         {C{1039, K::CheckBox, u"Enable Cookies", 6, 4, 120, 10},
          C{N, K::GroupBox, u" Settings ", 4, 18, 132, 54},
          C{1041, K::CheckBox, u"Confirm each cookie", 10, 31, 110, 10},
          C{N, K::Label, u"Hold up to:", 10, 50, 44, 10}, C{1040, K::Edit, u"", 56, 49, 36, 12},
          C{N, K::Label, u"cookies", 96, 50, 36, 10}}},
    };
    // The caller gets the table itself, not a copy. FindDialogTemplate hands out addresses of its
    // elements, and these would dangle if the vector were returned by value. The table is const,
    // so it never grows and its elements never move.
    return templates;
}
} // namespace

// Turns a dialog number into its template by walking the table from the top. The result points
// into the table, stays valid until the program ends and must not be deleted. Number 139 gives the
// favorites editor; 101 matches no row and gives null. Were a number entered twice, the first row
// would win and the second would never be found.
const DialogTemplate* FindDialogTemplate(unsigned id) {
    // The rows are not in numeric order (128 stands before 100), so the search has to be linear.
    // The loop variable must remain a reference: with a copy, the address returned below would be
    // that of a local that is gone after the return.
    for (const DialogTemplate& t : Templates())
        if (t.id == id)
            return &t;
    // An unknown number is an ordinary outcome here, reported as null, so a caller has to test the
    // result before using it.
    return nullptr;
}
