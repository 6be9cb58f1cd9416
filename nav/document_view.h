// What the document needs of its first view: the window that receives the transfer and
// store messages, and the one entry for every navigation.
#pragma once
#include "platform/window.h"

#include <string>

// Messages from the document and the transfer worker to the view.
constexpr unsigned WM_TRANSFER_DONE = WM_USER + 1;     // data read into memory
constexpr unsigned WM_TRANSFER_FAILED = WM_USER + 2;   // ended without data
constexpr unsigned WM_DOWNLOAD_DONE = WM_USER + 3;     // written to a local file
constexpr unsigned WM_HISTORY_CHANGED = WM_USER + 4;   // lParam: the history list
constexpr unsigned WM_SHOW_DOCUMENT = WM_USER + 5;     // show the document pane
constexpr unsigned WM_FAVORITES_CHANGED = WM_USER + 6; // lParam: the favorites list
// Of our own: more of a page has arrived while it is read (lParam: the TransferRecord).
constexpr unsigned WM_TRANSFER_PIECE = WM_USER + 7;

// The view's timers.
constexpr unsigned kAutoLoadTimer = 1;
constexpr unsigned kStartPageTimer = 2;
constexpr unsigned kStartPageDelay = 2000;

class CDocumentView : public Window {
  public:
    // Navigates to `url`: about: addresses are answered by the view, others fetched.
    virtual void Navigate(const std::u16string& url, bool bNoCache, bool bFromHistory,
                          const char* postData) = 0;
    // How long after the start the first page is loaded: the start page waits
    // kStartPageDelay, a page the user named at launch comes as soon as the loop runs.
    virtual unsigned StartPageDelay() const { return kStartPageDelay; }
};
