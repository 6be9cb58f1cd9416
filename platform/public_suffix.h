// Public suffixes ("com", "co.uk", "github.io"): names under which unrelated parties
// register their own domains, so no cookie may be set for one of them.
#pragma once
#include <string_view>

// True when `domain` (a leading dot ignored, any letter case) is a public suffix of the
// system's Public Suffix List, or empty. Names the list does not know (an intranet's
// single-label name) are not counted as public suffixes.
bool IsPublicSuffix(std::u16string_view domain);
