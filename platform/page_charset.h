// How a page's bytes are read: the charset its <meta> tags name, and the rule the HTML
// pane and the source editor share for choosing Windows-1252 over UTF-8.
#pragma once
#include <string>
#include <string_view>

// The charset named by the page's <meta> tags in its first 4 KB, lower case; "" when none.
std::string FindMetaCharset(std::string_view bytes);
// True when the bytes are read as Windows-1252: a <meta> names a single-byte Western
// charset, or the bytes are not valid UTF-8. Otherwise they are UTF-8.
bool PageReadsAsWindows1252(std::string_view bytes);
// Whether the page's <meta> names a single-byte Western charset (read as Windows-1252).
bool MetaNamesWindows1252(std::string_view bytes);
// Windows-1252 bytes as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);
