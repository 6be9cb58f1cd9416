// Small helpers for reading tags out of page text (frameset and META scanning).
#pragma once
#include <string>
#include <string_view>

// `text` with ASCII letters turned to lower case.
std::string Lowercased(std::string_view text);

// Finds attribute `name` in `scan` (a tag, perhaps lowercased) and answers its value
// taken from `original` at the same place (the same tag as written). The name must
// stand as an attribute name: after a blank or a quote, followed by '=' (blanks
// allowed around it). A value in double or single quotes runs to the matching quote
// (or the end of the tag); an unquoted one to the next blank or '>'. `doubleQuoted`
// tells whether the value was in double quotes.
bool FindAttributeValue(std::string_view scan, std::string_view original, std::string_view name,
                        std::string& value, bool* doubleQuoted = nullptr);
