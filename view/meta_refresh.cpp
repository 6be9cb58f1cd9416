// META refresh scanning on a lowercased-head copy of the page text.
#include "view/meta_refresh.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "view/tag_text.h"

namespace {
// The first of the spellings found in `text`, or npos.
std::size_t FindFirstOf(std::string_view text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        std::size_t p = text.find(w);
        if (p != std::string_view::npos)
            return p;
    }
    return std::string_view::npos;
}

// The head section in lower case, as the tag search sees it.
void LowercaseHead(std::string& scan) {
    std::size_t start = FindFirstOf(scan, {"<head>", "<HEAD>", "<Head>"});
    std::size_t end = FindFirstOf(scan, {"</head>", "</HEAD>", "</Head>"});
    if (start == std::string::npos || end == std::string::npos || end < start)
        return;
    for (std::size_t i = start; i < end; ++i)
        if (scan[i] >= 'A' && scan[i] <= 'Z')
            scan[i] = static_cast<char>(scan[i] - 'A' + 'a');
}

// The value after the first '"' following `keyword` in the tag, up to the next '"' or
// the end of the tag: its offset and length within the tag. False when the tag has no
// keyword; an empty value when no '"' follows it.
bool AttributeSpan(std::string_view tag, std::string_view keyword, std::size_t& offset,
                   std::size_t& length) {
    offset = length = 0;
    std::size_t k = tag.find(keyword);
    if (k == std::string_view::npos)
        return false;
    std::size_t q = tag.find('"', k + keyword.size());
    if (q == std::string_view::npos)
        return true;
    offset = q + 1;
    std::size_t e = tag.find('"', offset);
    if (e == std::string_view::npos)
        e = tag.size();
    length = e - offset;
    return true;
}
} // namespace

uint16_t GetRefreshSeconds(const std::string& content) {
    const char* begin = content.c_str();
    char* end = nullptr;
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin || v <= 0)
        return 0;
    return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

std::string GetRefreshUrl(const std::string& scanContent, const std::string& content) {
    std::size_t u = scanContent.find("url");
    if (u == std::string::npos)
        return {};
    std::size_t eq = scanContent.find('=', u + 3);
    if (eq == std::string::npos)
        return {};
    std::string rest = content.substr(eq + 1);
    std::size_t cut = rest.find('"');
    if (cut == std::string::npos)
        cut = rest.find(' ');
    return cut == std::string::npos ? rest : rest.substr(0, cut);
}

MetaRefresh FindMetaRefresh(const char* text, std::size_t length) {
    MetaRefresh result;
    if (!text)
        return result;
    std::string_view original(text, strnlen(text, length));
    std::string scan(original);
    LowercaseHead(scan);
    std::size_t pos = 0;
    while (true) {
        std::size_t start = scan.find("<meta", pos);
        if (start == std::string::npos)
            return result;
        std::size_t end = scan.find('>', start);
        if (end == std::string::npos)
            return result;
        std::string_view tag(scan.data() + start, end - start + 1);
        std::size_t off = 0, len = 0;
        if (AttributeSpan(tag, "equiv", off, len) && tag.substr(off, len) == "refresh") {
            std::string content, scanContent;
            if (AttributeSpan(tag, "content", off, len)) {
                scanContent.assign(tag.substr(off, len));
                content.assign(original.substr(start + off, len));
            }
            result.found = true;
            result.seconds = GetRefreshSeconds(content);
            result.url = GetRefreshUrl(scanContent, content);
            return result;
        }
        pos = end + 1;
    }
}
