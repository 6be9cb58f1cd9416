// The favorites in the "Fav" pop-up of the menu bar: items 1001, 1002, ... in list order
// above "Add..." (1000), or the grayed "- Empty -" (1022) when there are none.
#pragma once
#include "store/url_entry.h"

#include <cstdint>

class Menu;

inline constexpr unsigned kFavoritesAddCommand = 1000;
inline constexpr unsigned kFirstFavoriteCommand = 1001;
inline constexpr unsigned kLastFavoriteCommand = 1021; // the last id the open handler takes
inline constexpr unsigned kFavoritesEmptyCommand = 1022;
inline constexpr char16_t kFavoritesEmptyText[] = u"- Empty -";

// Replaces the favorite items of `menuBar` (nothing when there is none) with one item per
// favorite, at most 21 (the ids the open handler takes; later favorites are reached
// through the favorites page). `menuItems` is the document's favorites menu count: the
// number of items inserted last time, updated here.
void RebuildFavoritesMenu(Menu* menuBar, const CUrlList& favorites, uint16_t& menuItems);
