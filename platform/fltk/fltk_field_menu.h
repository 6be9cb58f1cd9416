// The context menu of a text field on a page (Fl_Input has none of its own): Cut, Copy,
// Paste and Select All, each doing to the field what its key does. Cut and Copy need a
// selection and never take a password field's text; Cut and Paste need a field that
// can be written.
#pragma once

class Fl_Input_;

// Gives `field` the keyboard and shows its menu at (x, y) of the toolkit window; the
// picked item acts at once. Answers whether the menu was shown.
bool FltkFieldContextMenu(Fl_Input_& field, int x, int y);
