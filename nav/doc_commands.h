// The commands the document handles: the navigation commands of the Edit menu and the
// tool bar, Open File, the Fav menu and the four Clear commands of the Options menu.
#pragma once
#include <cstddef>
#include <string>

constexpr unsigned ID_FILE_NEW = 57600;
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_CACHE_CLEAR = 32804;
constexpr unsigned ID_FAVORITES_CLEAR = 32808;
constexpr unsigned ID_HISTORY_CLEAR = 32809;
constexpr unsigned ID_COOKIES_CLEAR = 32818;
constexpr unsigned ID_GOTO_URL = 32790;
constexpr unsigned ID_STOP = 32791;
constexpr unsigned ID_RELOAD = 32792;
constexpr unsigned ID_MOVE_BACK = 32793;
constexpr unsigned ID_MOVE_FORWARD = 32794;
constexpr unsigned ID_HOME = 32799;
constexpr unsigned ID_FAVORITE_FIRST = 1001;
constexpr unsigned ID_FAVORITE_LAST = 1021;

// The most characters Goto URL reads from the URL box, and the most an address it goes
// to may have (the address buffers hold 1000 characters with their terminator).
constexpr std::size_t kUrlBoxReadChars = 999;
constexpr std::size_t kMaxAddressChars = 999;
// The most characters of a Fav menu item's text that are compared.
constexpr std::size_t kMenuTextChars = 256;

// What Goto URL makes of the URL box text: blanks and control characters around it are
// dropped; a text that is no address ("example.org/x", "127.0.0.1:8080/") gets
// "http://" in front; the result is cut to kMaxAddressChars. Empty when nothing is left.
// `fileScheme` tells whether the address is a file: address.
std::u16string CompleteTypedAddress(const std::u16string& text, bool* fileScheme = nullptr);
