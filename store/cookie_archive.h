// The cookie store file: the class library's object archive of the cookie array.
//
// Layout: the element count (16-bit, or 0xFFFF and a 32-bit count), then each cookie as
// an object. The first object of the class opens with the new-class tag 0xFFFF, the
// schema (16-bit), the class name's length (16-bit) and the ASCII name "CCookie"; later
// objects name the class by its index in the archive's map, 0x8000 | index. Every
// class and every object takes the next map index, index 0 meaning none. A string is a
// length prefix and its characters: for UTF-16 text the marker byte 0xFF, then 0xFFFE,
// then the length as a byte, or 0xFF and a 16-bit length, or 0xFFFF after that and a
// 32-bit length; a string without the 0xFFFE marker holds 8-bit characters.
#pragma once
#include "store/store_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCookie;

inline constexpr char kCookieClassName[] = "CCookie";
inline constexpr uint16_t kCookieSchema = 1;

void WriteArchiveCount(CStoreWriter& writer, uint32_t count);
bool ReadArchiveCount(CStoreReader& reader, uint32_t& count);
void WriteArchiveString(CStoreWriter& writer, std::u16string_view text);
bool ReadArchiveString(CStoreReader& reader, std::u16string& text);

// The archive image of the cookie array, in array order.
std::string SerializeCookieArchive(const std::vector<std::unique_ptr<CCookie>>& cookies);
// Appends the cookies of an archive image, at most `maxCookies`; stops at the first
// record that is cut short or names an unknown class, another schema or no object.
// True when every cookie the count announces was read.
bool ParseCookieArchive(std::string_view bytes, std::vector<std::unique_ptr<CCookie>>& cookies,
                        std::size_t maxCookies);
