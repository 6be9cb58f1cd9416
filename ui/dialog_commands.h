// The commands that open the option dialogs, the favorites editor and the source
// editor, with what each applies after OK.
#pragma once
#include <string>

class CWavelarkDoc;
class CWavelarkView;

constexpr unsigned ID_FAV_ADD = 1000;
constexpr unsigned ID_EDIT_SOURCE = 32800;
constexpr unsigned ID_OPTIONS_CACHE = 32805;
constexpr unsigned ID_OPTIONS_HISTORY = 32810;
constexpr unsigned ID_OPTIONS_FAVORITES = 32811;
constexpr unsigned ID_OPTIONS_GENERAL = 32812;
constexpr unsigned ID_OPTIONS_AUTOLOAD = 32817;
constexpr unsigned ID_OPTIONS_COOKIES = 32819;

// The document gets the option and favorites commands, the view the source editor.
void RegisterDialogCommands(CWavelarkDoc& doc, CWavelarkView& view);

// The commands themselves (also run by the tests).
void OnOptionsGeneral(CWavelarkDoc& doc);
void OnOptionsCache(CWavelarkDoc& doc);
void OnOptionsHistory(CWavelarkDoc& doc);
void OnOptionsAutoLoad();
void OnOptionsCookies();
// Opens the favorites editor with `addUrl` offered for adding (empty: none); after OK
// the favorites page and the Fav menu are rebuilt from the store.
void EditFavorites(CWavelarkDoc& doc, const std::u16string& addUrl);
void OnEditSource(CWavelarkView& view);
