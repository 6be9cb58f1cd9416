// Rebuilding the favorites items of the "Fav" menu.
#include "store/favorites_menu.h"

#include "platform/menu.h"

void RebuildFavoritesMenu(Menu* menuBar, const CUrlList& favorites, uint16_t& menuItems) {
    if (!menuBar)
        return;
    menuBar->Delete(kFavoritesEmptyCommand);
    for (unsigned k = 0; k < menuItems; ++k)
        menuBar->Delete(kFirstFavoriteCommand + k);
    menuItems = 0;

    if (favorites.empty()) {
        menuBar->InsertBefore(kFavoritesAddCommand, kFavoritesEmptyText, kFavoritesEmptyCommand,
                              true);
        return;
    }
    // Ids past 1021 would reach no handler, and 1022 is the id of "- Empty -": the menu
    // holds the first 21 favorites.
    const unsigned most = kLastFavoriteCommand - kFirstFavoriteCommand + 1;
    for (const auto& favorite : favorites) {
        if (menuItems == most)
            break;
        if (!menuBar->InsertBefore(kFavoritesAddCommand, favorite->m_strTitle,
                                   kFirstFavoriteCommand + menuItems))
            break;
        ++menuItems;
    }
}
