// The history store: visited addresses grouped by host, kept in "vorna.his".
#pragma once
#include "store/url_entry.h"

#include <string>
#include <string_view>

inline constexpr char16_t kHistoryFileName[] = u"vorna.his";
// The host under which addresses without a host (local files) are grouped.
inline constexpr char16_t kLocalHost[] = u"Local";

// Appends the entries of CachePath + "vorna.his" (when MaintainHistory is on).
void LoadHistory(CUrlList& history);
// Replaces the file with the list (when MaintainHistory is on).
void SaveHistory(const CUrlList& history);
// Records a visit after the last entry of its host. Answers true when the list changed;
// the caller then tells the view (WM_USER+4) to rebuild the history page.
bool AddToHistory(CUrlList& history, const CUrlEntry& entry);
// Empties the history and the navigation list.
void ClearHistory(CUrlList& history, CUrlList& navigation);

// The file's records: appends every complete record, stopping at the first bad one.
void ParseHistory(std::string_view bytes, CUrlList& history);
std::string SerializeHistory(const CUrlList& history);
// The group host of an address: its host, or "Local" when it has none.
std::u16string HistoryHost(const std::u16string& url);
