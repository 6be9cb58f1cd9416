// Helpers of the headless backend: event text formatting.
#pragma once
#include <string>
#include <string_view>

// One line of event text: UTF-8, with backslash, CR and LF escaped (\\, \r, \n).
std::string EscapeEventText(std::string_view text);
std::string EscapeEventText(std::u16string_view text);
