// The HTML pane: a child window that takes page text in pieces until end of source,
// lays it out and reports inline images and link activations to its parent. It never
// fetches anything itself: the parent hands it decoded images by cookie.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/window.h"

// Messages to a pane (wParam 0).
constexpr unsigned DTM_ADDTEXT = 1125;      // lParam: const char*, zero-terminated 8-bit text
constexpr unsigned DTM_ADDTEXTW = 1126;     // lParam: const char16_t*, zero-terminated
constexpr unsigned DTM_SETIMAGE = 1127;     // lParam: InlineImageInfo*
constexpr unsigned DTM_ENDOFSOURCE = 1128;  // lParam: 0
constexpr unsigned DTM_ANCHOR = 1129;       // lParam: const char*, anchor name
constexpr unsigned DTM_ANCHORW = 1130;      // lParam: const char16_t*, anchor name
constexpr unsigned DTM_ENABLESHRINK = 1131; // lParam: 0 or 1 (shrink images to fit)
constexpr unsigned DTM_IMAGEFAIL = 1133;    // lParam: the image's cookie
// Style sheets: a page's linked and imported sheets that are not local files are
// reported to the parent (NM_STYLESHEET, absolute address and a cookie) while end of
// source runs or when a restyled page imports more; the parent answers each cookie with
// its text or a failure. The page is shown at once and restyled when the last sheet
// asked for has been answered.
constexpr unsigned DTM_SETBASEURL = 1134;     // lParam: const char16_t*, the page's address
constexpr unsigned DTM_SETSTYLESHEET = 1135;  // lParam: StyleSheetInfo*
constexpr unsigned DTM_STYLESHEETFAIL = 1136; // lParam: the sheet's cookie
// WM_SETTEXT (12) with lParam 0 clears the pane.
// Find in page and text zoom, messages of our own:
// DTM_FINDBAR opens the pane's find bar (or focuses it, its text selected); lParam 0.
// DTM_FINDSTEP goes to the next match (wParam 0) or the previous one (wParam 1), wrapping;
// lParam: const char*, the UTF-8 find text, or 0 for the find bar's. A text other than the
// last one searches the page afresh. Returns the 1-based number of the match, 0 for none.
// DTM_SETZOOM sets the text size in percent (wParam, bounded 30..300) and lays the page
// out again keeping the reading place; returns the percent used.
constexpr unsigned DTM_FINDBAR = 1150;
constexpr unsigned DTM_FINDSTEP = 1151;
constexpr unsigned DTM_SETZOOM = 1152;
// The pane's text selection: DTM_HASSELECTION answers 1 when text is selected; DTM_COPY
// puts it on the clipboard and answers 1, or 0 when nothing is selected. lParam 0.
constexpr unsigned DTM_HASSELECTION = 1153;
constexpr unsigned DTM_COPY = 1154;

// Notification codes (WM_NOTIFY to the parent, the record is NmHtmlView).
constexpr unsigned NM_HOTSPOT = 1125;
constexpr unsigned NM_INLINE_IMAGE = 1126;
constexpr unsigned NM_STYLESHEET = 1127; // target: the sheet's absolute address; cookie

// The context menu: a press of the right button on the page asks the parent for its items
// with NM_CONTEXTMENU and an NmPaneContext naming the link and the picture under the pointer
// (absolute addresses, nullptr where there is none). The parent appends its commands to
// `menu`; the pane runs their enabling rules through the command chain of its top window,
// shows the menu at the pointer and posts the picked command to that window (WM_COMMAND).
constexpr unsigned NM_CONTEXTMENU = 1128;

class Menu;
struct NmPaneContext {
    NotifyHeader hdr;
    const char* link = nullptr;
    const char* image = nullptr;
    Menu* menu = nullptr;
};

struct InlineImageInfo {
    uint32_t cookie = 0;
    int height = 0;
    int width = 0;
    // The decoded picture. With ownBitmap the pane takes it over and deletes it (it
    // must come from new); otherwise the pane copies it.
    Bitmap* bitmap = nullptr;
    bool ownBitmap = false;
    // Instead of `bitmap`: a picture the sender keeps as well (a cache of pictures). The
    // pane shares it without a copy and never changes it.
    std::shared_ptr<const Bitmap> shared;
};

struct StyleSheetInfo {
    uint32_t cookie = 0;
    const char* text = nullptr; // the sheet's bytes (need not be zero-terminated)
    size_t length = 0;
};

struct NmHtmlView {
    NotifyHeader hdr;
    const char* target = nullptr; // link or image address, 8-bit
    const char* data = nullptr;   // urlencoded form data of a POST form, or nullptr
    uint32_t cookie = 0;          // the image placeholder (NM_INLINE_IMAGE)
};

// Creates a visible pane as a child of `parent` (window name e.g. "HTML1").
std::unique_ptr<Window> CreateHtmlPane(Window& parent, unsigned id, const std::u16string& name,
                                       const Rect& rect);
