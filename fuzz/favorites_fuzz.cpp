// Fuzz target: the favorites file. The favorites read back must write out as the same
// bytes (with the count of the records read), and read back the same again.
#include "store/favorites.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool Same(const CUrlList& a, const CUrlList& b) {
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if ((*i)->m_strUrl != (*j)->m_strUrl || (*i)->m_strTitle != (*j)->m_strTitle)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CUrlList favorites;
    ParseFavorites(bytes, favorites);
    for (const auto& e : favorites)
        Check(e->m_strUrl.size() <= 1000 && e->m_strTitle.size() <= 1000);
    std::string saved = SerializeFavorites(favorites);
    Check(saved.size() >= 2);
    if (!favorites.empty()) {
        Check(saved.size() <= size);
        Check(bytes.substr(2, saved.size() - 2) == std::string_view(saved).substr(2));
    }
    CUrlList again;
    ParseFavorites(saved, again);
    Check(Same(favorites, again));
    return 0;
}
