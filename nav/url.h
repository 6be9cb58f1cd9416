// Address operations: scheme classification, host and path extraction, resolution
// against the current base and committing an address as the new base.
#pragma once
#include <cstddef>
#include <string>

constexpr std::size_t kUrlChars = 1000; // address and path buffers
constexpr std::size_t kHostChars = 260; // host buffers
constexpr int kSchemeAbout = 100;       // the program's code for about: addresses

int GetUrlScheme(const char16_t* url);
void GetUrlHost(const char16_t* url, char16_t* host, std::size_t capacity);
void GetUrlPath(const char16_t* url, char16_t* path, std::size_t capacity);

// The host followed by ":port" when the address names a port: what an address must
// keep of its authority to reach the same server.
std::u16string GetUrlHostAndPort(const std::u16string& url);

// Convenience forms on strings.
int GetUrlScheme(const std::u16string& url);
std::u16string GetUrlHost(const std::u16string& url, std::size_t capacity = kHostChars);
std::u16string GetUrlPath(const std::u16string& url, std::size_t capacity = kUrlChars);
// The path as the address writes it: GetUrlPath without the '/' it adds to a last part
// that has no dot. Where a form sends its data is the action exactly as written.
std::u16string GetUrlPathAsWritten(const std::u16string& url, std::size_t capacity = kUrlChars);

// The base of the current address; the document holds one.
struct CUrlBase {
    std::u16string m_strBaseScheme;
    std::u16string m_strBaseHost; // with ":port" when the address named one
    std::u16string m_strBaseDir;
    std::u16string m_strUrl;
    int m_nBaseScheme = 0;

    // Rewrites the address in `url` (a buffer of `capacity` units, normally kUrlChars)
    // into a complete address; always succeeds, cutting what does not fit. With
    // `bAsWritten` (a form's action) the path gets no added directory '/'.
    bool ResolveUrl(char16_t* url, std::size_t capacity, bool bAsWritten = false);
    std::u16string ResolveUrl(const std::u16string& url, bool bAsWritten = false);
    void CommitUrl(const std::u16string& url);
};
