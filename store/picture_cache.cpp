// The memory cache of decoded pictures.
#include "store/picture_cache.h"

std::size_t CPictureCache::EntryBytes(const std::u16string& address, const Bitmap& picture) {
    // The pixels, the address twice (list and index) and the bookkeeping around them.
    return picture.pixels.size() * sizeof(uint32_t) + 2 * address.size() * sizeof(char16_t) +
           sizeof(Entry) + sizeof(Bitmap) + 64;
}

// A hit relinks the existing list node at the front. splice copies nothing and leaves iterators
// valid, so the iterator held in m_entries needs no update.
std::shared_ptr<const Bitmap> CPictureCache::Find(const std::u16string& address) {
    auto found = m_entries.find(address);
    if (found == m_entries.end())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->picture;
}

void CPictureCache::Store(const std::u16string& address, std::shared_ptr<const Bitmap> picture) {
    // The old entry goes first, even when the new picture is then refused, so a stale picture is
    // never served. It also matters for the emplace below, which would leave an existing key
    // pointing at the old node.
    Forget(address);
    if (!picture || !picture->IsValid())
        return;
    std::size_t bytes = EntryBytes(address, *picture);
    // With the 16 MiB bound, an entry counting more than 4 MiB is refused.
    if (bytes > m_maxBytes / 4)
        return;
    Trim(bytes);
    m_order.push_front(Entry{address, std::move(picture), bytes});
    m_entries.emplace(address, m_order.begin());
    m_bytes += bytes;
}

void CPictureCache::Forget(const std::u16string& address) {
    auto found = m_entries.find(address);
    if (found != m_entries.end())
        Drop(found->second);
}

void CPictureCache::Clear() {
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

void CPictureCache::SetMaxBytes(std::size_t maxBytes) {
    m_maxBytes = maxBytes;
    Trim(0);
}

// The map entry is erased before the list node, because the key is read from that node.
void CPictureCache::Drop(Order::iterator at) {
    m_bytes -= at->bytes;
    m_entries.erase(at->address);
    m_order.erase(at);
}

void CPictureCache::Trim(std::size_t room) {
    while (!m_order.empty() && m_bytes + room > m_maxBytes)
        Drop(std::prev(m_order.end()));
}

CPictureCache& PictureCache() {
    static CPictureCache cache(kPictureCacheBytes);
    return cache;
}
