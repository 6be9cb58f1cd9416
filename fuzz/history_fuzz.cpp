// Fuzz target: the history file. The records read back must write out as the same
// bytes (with the count of the records read), and read back the same again.
#include "store/history.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

bool SameUrls(const CUrlList& a, const CUrlList& b) {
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
    CUrlList history;
    ParseHistory(bytes, history);
    for (const auto& e : history)
        Check(e->m_strUrl.size() <= 1000 && e->m_strUrl == e->m_strTitle);
    std::string saved = SerializeHistory(history);
    // Everything after the count is the input's own records, as they stood.
    Check(saved.size() >= 2 && saved.size() <= size + (size < 2 ? 2 : 0));
    if (!history.empty())
        Check(bytes.substr(2, saved.size() - 2) == std::string_view(saved).substr(2));
    CUrlList again;
    ParseHistory(saved, again);
    Check(SameUrls(history, again));
    return 0;
}
