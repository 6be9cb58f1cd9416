// The resources of the user interface: menus, the tool bar, dialog templates and
// bitmaps. The data is in res/; the window systems build their widgets from it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"

// One item of a menu resource; `level` nests pop-ups (0 = the bar).
struct MenuResourceItem {
    int level = 0;
    const char16_t* text = nullptr; // nullptr: separator
    unsigned id = 0;                // 0 with a text: a pop-up, its items follow at level + 1
    bool grayed = false;
};

struct AcceleratorEntry {
    enum Modifier : unsigned { NoModifier = 0, Ctrl = 1, Alt = 2, Shift = 4 };
    unsigned modifiers = NoModifier;
    int key = 0; // ASCII letters upper case; the Key* values below for the rest
    unsigned command = 0;
};
constexpr int KeyBackspace = 0x08, KeyDelete = 0x2E, KeyInsert = 0x2D, KeyF6 = 0x75;
constexpr int KeyEscape = 0x1B, KeyLeft = 0x25, KeyRight = 0x27, KeyF5 = 0x74;
constexpr int KeyF3 = 0x72, KeyPlus = 0xBB, KeyMinus = 0xBD;        // the '=' / '+' key and '-'
constexpr int KeyAdd = 0x6B, KeySubtract = 0x6D, KeyNumpad0 = 0x60; // on the keypad
// The mouse's fourth and fifth side buttons (X buttons 8 and 9), as keys.
constexpr int KeyMouseBack = 0x05, KeyMouseForward = 0x06;

// One key of the desktop key table: the keys users know from other desktop browsers,
// besides accelerator table 128.
struct DesktopKeyEntry {
    unsigned modifiers = AcceleratorEntry::NoModifier;
    int key = 0;          // as in AcceleratorEntry
    unsigned command = 0; // kFocusUrlBoxKey: no command, the URL box takes the focus
    // A key whose command is disabled goes on to the widgets (Escape); others are used up.
    bool passWhenDisabled = false;
};
constexpr unsigned kFocusUrlBoxKey = 0;

struct ToolBarResource {
    int buttonWidth = 16, buttonHeight = 16;
    unsigned bitmapId = 0;
    std::vector<unsigned> commands; // one per position; the n-th image is position n
};

enum class ControlKind {
    Label, // static text
    Edit,  // single-line edit (see styles)
    CheckBox,
    RadioButton, // consecutive radio buttons form a group (groupStart begins one)
    Button,
    GroupBox,
    ComboBox, // drop-down list (styles: editable, sorted)
    ListBox,
    TreeView,
    Picture, // shows bitmap `bitmapId`
};

enum ControlStyle : unsigned {
    StyleNone = 0,
    StylePassword = 1,
    StyleReadOnly = 2,
    StyleMultiLine = 4,
    StyleVScroll = 8,
    StyleHidden = 16,
    StyleDefault = 32,   // default push button
    StyleSorted = 64,    // list / combo box keeps its items sorted
    StyleEditable = 128, // combo box with an edit field
    StyleGroupStart = 256,
    StyleAutoHScroll = 512,
    StyleNotify = 1024,
    StyleTreeLines = 2048, // tree view with buttons and lines
};

struct ControlTemplate {
    unsigned id = 0; // 0xFFFF: no id of its own
    ControlKind kind = ControlKind::Label;
    const char16_t* text = u"";
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    unsigned style = StyleNone;
    unsigned bitmapId = 0; // Picture
};

struct DialogTemplate {
    unsigned id = 0;
    const char16_t* caption = u"";
    int width = 0, height = 0; // dialog units
    int fontSize = 8;
    const char16_t* fontFace = u"Tahoma";
    std::vector<ControlTemplate> controls;
};

constexpr unsigned kNoControlId = 0xFFFF;

// Lookups; nullptr when the resource does not exist.
const std::vector<MenuResourceItem>* FindMenuResource(unsigned id);
const std::vector<AcceleratorEntry>* FindAcceleratorResource(unsigned id);
const std::vector<DesktopKeyEntry>& DesktopKeyTable();
const ToolBarResource* FindToolBarResource(unsigned id);
const DialogTemplate* FindDialogTemplate(unsigned id);
// XPM text of bitmap `id`, nullptr when none.
const char* const* FindBitmapXpm(unsigned id);
// Bitmap `id` decoded from its XPM text; nullopt when missing or unreadable.
std::optional<Bitmap> LoadBitmapResource(unsigned id);
// Decodes XPM text (one character per pixel or more, colours #RRGGBB or None).
std::optional<Bitmap> DecodeXpm(const char* const* xpm, size_t maxLines = 100000);

// Dialog units to pixels for the dialog font (12 pixels high).
inline int DialogUnitsX(int units) {
    return units * 7 / 4;
}
inline int DialogUnitsY(int units) {
    return units * 15 / 8;
}
