// The history store and its file.
#include "store/history.h"

#include "app/settings.h"
#include "nav/url.h"
#include "platform/text.h"
#include "platform/url_crack.h"
#include "store/store_file.h"
#include "store/store_sweep.h"

#include <algorithm>

// Keeps visited addresses in a list where a new visit goes in behind the last entry of its host,
// and moves that list to and from its file. The file is a 16-bit count followed by one URL per
// entry; titles are not saved, so a loaded entry carries its URL as title too. MaintainHistory
// governs loading and saving, while AddToHistory looks at the local and remote settings instead.
void ParseHistory(std::string_view bytes, CUrlList& history) {
    CStoreReader reader(bytes);
    uint16_t count = 0;
    if (!reader.ReadU16(count))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        std::u16string url;
        if (!reader.ReadString(url, kMaxStoredChars))
            return;
        history.push_back(std::make_unique<CUrlEntry>(url, url));
    }
}

std::string SerializeHistory(const CUrlList& history) {
    // A URL longer than the loader takes would end every later load at that record and
    // lose the entries behind it, so such an entry is left out of the file.
    auto fits = [](const auto& e) { return e->m_strUrl.size() <= kMaxStoredChars; };
    std::size_t count = std::count_if(history.begin(), history.end(), fits);
    // The count field is 16 bits wide: of 70000 fitting entries the first 65535 are written and
    // the tail is left out.
    count = std::min<std::size_t>(count, 0xFFFF);
    CStoreWriter writer;
    writer.WriteU16(static_cast<uint16_t>(count));
    for (const auto& entry : history) {
        if (count == 0)
            break;
        if (!fits(entry))
            continue;
        writer.WriteString(entry->m_strUrl);
        --count;
    }
    return writer.Bytes();
}

void LoadHistory(CUrlList& history) {
    // What saves of killed runs were writing is of no use.
    SweepStoreFolder(StoreFileKind::None, {}, kHistoryFileName);
    // Tested after the sweep, so leftovers go even with history turned off.
    if (!g_settings.MaintainHistory)
        return;
    std::string bytes;
    if (!ReadStoreFile(StorePath(kHistoryFileName), bytes))
        return;
    ParseHistory(bytes, history);
}

void SaveHistory(const CUrlList& history) {
    // With history off, an existing file stays as it is.
    if (!g_settings.MaintainHistory)
        return;
    WriteStoreFile(StorePath(kHistoryFileName), SerializeHistory(history));
}

std::u16string HistoryHost(const std::u16string& url) {
    std::u16string host = GetUrlHost(url, kHostChars);
    return host.empty() ? std::u16string(kLocalHost) : host;
}

bool AddToHistory(CUrlList& history, const CUrlEntry& entry) {
    const std::u16string& url = entry.m_strUrl;
    int scheme = GetUrlScheme(url);
    if (!g_settings.MaintainLocal && scheme == kSchemeFile)
        return false;
    if (!g_settings.MaintainRemote && scheme == kSchemeHttp)
        return false;
    std::u16string host = HistoryHost(url);

    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if ((*it)->m_strUrl == entry.m_strUrl && (*it)->m_strTitle == entry.m_strTitle)
            return false;

    // The empty test keeps pop_front off an empty list when MaxHistory is 0.
    if (!history.empty() && history.size() >= g_settings.MaxHistory)
        history.pop_front();

    auto added = std::make_unique<CUrlEntry>(url, url);
    // Searching from the back finds the host's last entry: for hosts a, a, b, a new visit to a
    // lands at index 2, before b.
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (EqualsNoCase(HistoryHost((*it)->m_strUrl), host)) {
            // it.base() is the position after the found entry.
            history.insert(it.base(), std::move(added));
            return true;
        }
    }
    history.push_back(std::move(added));
    return true;
}

// Changes memory only; the file keeps its entries until the next SaveHistory that writes.
void ClearHistory(CUrlList& history, CUrlList& navigation) {
    history.clear();
    navigation.clear();
}
