// The META refresh scanner: finds <meta http-equiv="refresh" content="..."> in a page's
// text. The head section is searched as if it were lower case, but the text itself is
// never changed, and the address is taken as the page wrote it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct MetaRefresh {
    bool found = false;
    uint16_t seconds = 0; // the delay, 0 when the content starts with no number
    std::string url;      // the address the tag names, or empty
};

MetaRefresh FindMetaRefresh(const char* text, std::size_t length);

// The steps, for the tests: the number at the start of a content value (clamped to
// 0 .. 65535), and the address after "url" and '=' (with its case as written).
uint16_t GetRefreshSeconds(const std::string& content);
std::string GetRefreshUrl(const std::string& scanContent, const std::string& content);
