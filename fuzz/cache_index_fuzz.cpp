// Fuzz target: the page cache index file. The entries read back must write out as the
// same bytes (with the count of the records read), and read back the same again.
#include "store/page_cache.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<CCacheEntry>> index;
    ParseCacheIndex(bytes, index);
    for (const auto& e : index)
        Check(e->m_strUrl.size() <= 1000 && e->m_strFile.size() <= 1000);
    std::string saved = SerializeCacheIndex(index);
    Check(saved.size() >= 2);
    if (!index.empty()) {
        Check(saved.size() <= size);
        Check(bytes.substr(2, saved.size() - 2) == std::string_view(saved).substr(2));
    }
    std::vector<std::unique_ptr<CCacheEntry>> again;
    ParseCacheIndex(saved, again);
    Check(again.size() == index.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        Check(again[i]->m_strUrl == index[i]->m_strUrl &&
              again[i]->m_strFile == index[i]->m_strFile &&
              again[i]->m_dwSize == index[i]->m_dwSize);
    return 0;
}
