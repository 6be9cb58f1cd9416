// A page's text before it is parsed: its bytes decoded to UTF-8, white space collapsed,
// element nesting capped.
#pragma once
#include <string>
#include <string_view>

// Page bytes to UTF-8: a <meta charset> (or http-equiv content type) naming a single-byte
// Western charset decodes as Windows-1252; otherwise valid UTF-8 stays, and text that is
// not valid UTF-8 falls back to Windows-1252. `wasWindows1252` tells which was used.
std::string DecodePageText(std::string_view bytes, bool* wasWindows1252 = nullptr);
// Runs of white space as one space, leading and trailing ones dropped.
std::string CollapseSpaces(std::string_view text);
// Caps the nesting of elements at `maxDepth` (deeper start tags become text) so parsing
// and layout never recurse without bound.
std::string LimitNesting(std::string_view html, int maxDepth);
