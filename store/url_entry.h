// One address record: the element of the navigation list, the history and the favorites.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CUrlEntry {
  public:
    CUrlEntry() = default;
    CUrlEntry(std::u16string url, std::u16string title)
        : m_strUrl(std::move(url)), m_strTitle(std::move(title)) {}
    virtual ~CUrlEntry() = default;

    // History and navigation list: the URL. Favorites: the target URL.
    std::u16string m_strUrl;
    // History and navigation list: the URL again. Favorites: the menu entry text.
    std::u16string m_strTitle;
    // Navigation list: 1 when the entry's page was shown as a frameset. Else 0.
    uint32_t m_dwValue = 0;
};

// An ordered list that owns its entries. Positions (iterators) stay valid while other
// entries are inserted or removed, as the navigation list's current position needs.
using CUrlList = std::list<std::unique_ptr<CUrlEntry>>;
using CUrlListPosition = CUrlList::iterator;
