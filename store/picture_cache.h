// Decoded pictures kept in memory for the run of the browser, by address: a picture
// shown once is handed to the next placeholder that names it without a request, as
// long as it stays within the byte bound (the least recently used go first).
#pragma once
#include "platform/bitmap.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

class CPictureCache {
  public:
    explicit CPictureCache(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // The picture stored for `address`, now the most recently used; null when none.
    std::shared_ptr<const Bitmap> Find(const std::u16string& address);
    // Keeps `picture` for `address` (replacing what was kept), making room by dropping
    // the least recently used. A picture larger than a quarter of the bound is not
    // kept: it would push out the many small ones.
    void Store(const std::u16string& address, std::shared_ptr<const Bitmap> picture);
    void Forget(const std::u16string& address);
    void Clear();

    std::size_t Bytes() const { return m_bytes; }
    std::size_t Count() const { return m_entries.size(); }
    std::size_t MaxBytes() const { return m_maxBytes; }
    void SetMaxBytes(std::size_t maxBytes);

    // What one entry counts against the bound.
    static std::size_t EntryBytes(const std::u16string& address, const Bitmap& picture);

  private:
    struct Entry {
        std::u16string address;
        std::shared_ptr<const Bitmap> picture;
        std::size_t bytes = 0;
    };
    using Order = std::list<Entry>; // most recently used first
    void Drop(Order::iterator at);
    void Trim(std::size_t room);

    std::size_t m_maxBytes;
    std::size_t m_bytes = 0;
    Order m_order;
    std::unordered_map<std::u16string, Order::iterator> m_entries;
};

// The browser's one picture cache (user-interface thread only).
constexpr std::size_t kPictureCacheBytes = 16u << 20;
CPictureCache& PictureCache();
