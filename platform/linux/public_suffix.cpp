// Public suffixes from libpsl: the newest of the list built into the library and the
// system's copy of the Public Suffix List.
#include "platform/public_suffix.h"

#include "platform/text.h"

#include <libpsl.h>
#include <mutex>

namespace {
const psl_ctx_t* SuffixList() {
    static std::once_flag once;
    static const psl_ctx_t* list = nullptr;
    std::call_once(once, [] {
        list = psl_latest(nullptr);
        if (!list)
            list = psl_builtin();
    });
    return list;
}
} // namespace

bool IsPublicSuffix(std::u16string_view domain) {
    while (!domain.empty() && domain.front() == u'.')
        domain.remove_prefix(1);
    if (domain.empty())
        return true;
    std::u16string lower;
    for (char16_t c : domain)
        lower += FoldCase(c);
    std::string name = WideToValidUtf8(lower);
    const psl_ctx_t* list = SuffixList();
    // Without any list, fall back to the rule every list starts from: a single label is
    // a top-level domain.
    if (!list)
        return name.find('.') == std::string::npos;
    return psl_is_public_suffix2(list, name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}
