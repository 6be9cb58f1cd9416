// The favorites store and its file.
#include "store/favorites.h"

#include "store/store_file.h"
#include "store/store_sweep.h"

#include <algorithm>

void ParseFavorites(std::string_view bytes, CUrlList& favorites) {
    CStoreReader reader(bytes);
    uint16_t count = 0;
    if (!reader.ReadU16(count))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        std::u16string url, text;
        if (!reader.ReadString(url, kMaxStoredChars) || !reader.ReadString(text, kMaxStoredChars))
            return;
        favorites.push_back(std::make_unique<CUrlEntry>(std::move(url), std::move(text)));
    }
}

std::string SerializeFavorites(const CUrlList& favorites) {
    // A string longer than the loader takes would end every later load at that record
    // and lose the favorites behind it, so such a favorite is left out of the file.
    auto fits = [](const auto& e) {
        return e->m_strUrl.size() <= kMaxStoredChars && e->m_strTitle.size() <= kMaxStoredChars;
    };
    std::size_t count = std::count_if(favorites.begin(), favorites.end(), fits);
    count = std::min<std::size_t>(count, 0xFFFF);
    CStoreWriter writer;
    writer.WriteU16(static_cast<uint16_t>(count));
    for (const auto& entry : favorites) {
        if (count == 0)
            break;
        if (!fits(entry))
            continue;
        writer.WriteString(entry->m_strUrl);
        writer.WriteString(entry->m_strTitle);
        --count;
    }
    return writer.Bytes();
}

void LoadFavorites(CUrlList& favorites) {
    // What saves of killed runs were writing is of no use.
    SweepStoreFolder(StoreFileKind::None, {}, kFavoritesFileName);
    std::string bytes;
    if (!ReadStoreFile(StorePath(kFavoritesFileName), bytes))
        return;
    ParseFavorites(bytes, favorites);
}

void SaveFavorites(const CUrlList& favorites) {
    WriteStoreFile(StorePath(kFavoritesFileName), SerializeFavorites(favorites));
}

void ClearFavorites(CUrlList& favorites) {
    favorites.clear();
}
