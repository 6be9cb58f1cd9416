// The favorites store: target URLs with their "Fav" menu texts, kept in "vorna.fav".
#pragma once
#include "store/url_entry.h"

#include <string>
#include <string_view>

inline constexpr char16_t kFavoritesFileName[] = u"vorna.fav";

// Appends the favorites of CachePath + "vorna.fav"; no limit or uniqueness is checked.
void LoadFavorites(CUrlList& favorites);
// Replaces the file with the list.
void SaveFavorites(const CUrlList& favorites);
void ClearFavorites(CUrlList& favorites);

// The file's records: appends every complete record, stopping at the first bad one.
void ParseFavorites(std::string_view bytes, CUrlList& favorites);
std::string SerializeFavorites(const CUrlList& favorites);
