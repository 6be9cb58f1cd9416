// Splitting an address into scheme, host, port and path, and building file addresses.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The platform's scheme numbers.
constexpr int kSchemeUnknown = -1;
constexpr int kSchemeDefault = 0;
constexpr int kSchemeFtp = 1;
constexpr int kSchemeGopher = 2;
constexpr int kSchemeHttp = 3;
constexpr int kSchemeHttps = 4;
constexpr int kSchemeFile = 5;
constexpr int kSchemeNews = 6;
constexpr int kSchemeMailto = 7;
constexpr int kSchemeSocks = 8;
constexpr int kSchemeJavascript = 9;
constexpr int kSchemeVbscript = 10;

enum class UrlPart { Scheme, Host, Path };

// Splits `url` and writes the asked-for component into `buffer` (capacity in UTF-16
// units, terminator included). Answers false when the text is no address (no
// "scheme:"), or when the component does not fit. `scheme` receives the scheme number
// (kSchemeUnknown for schemes the platform does not know). The host is given without
// its port and user; the path includes the query and is empty when there is none.
bool CrackUrl(std::u16string_view url, UrlPart part, char16_t* buffer, std::size_t capacity,
              int* scheme);

// The components at once, for the internet layer: false when the text is no address.
struct CrackedUrl {
    int scheme = kSchemeUnknown;
    std::u16string schemeName, user, password, host, path;
    int port = 0; // 0 when the address names none
};
bool CrackUrl(std::u16string_view url, CrackedUrl& parts);

// "file://" followed by a device path.
std::u16string CreateFileUrl(std::u16string_view devicePath);
