// Reading and writing the cookie array in the object archive format.
#include "store/cookie_archive.h"

#include "platform/text.h"
#include "store/cookies.h"

#include <cstring>

namespace {
// The two reserved tags overlap the class bit from both sides: 0xFFFF has bit 0x8000 set and
// 0x7FFF lacks it, so a reader has to compare with both before it tests that bit.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kUnicodeMarker = 0xFFFE;

// What each map index of a loading archive stands for.
enum class MapItem { None, CookieClass, Object };

// Reads the tag in front of an object; true when it names the cookie class (a newly
// described class takes the next map index).
bool ReadCookieClass(CStoreReader& reader, std::vector<MapItem>& map) {
    uint16_t tag = 0;
    if (!reader.ReadU16(tag))
        return false;
    uint32_t classIndex = 0;
    // Tested first because 0xFFFF also carries the class bit and would otherwise pass for a
    // reference to class index 0x7FFF.
    if (tag == kNewClassTag) {
        uint16_t schema = 0, length = 0;
        std::string name;
        if (!reader.ReadU16(schema) || !reader.ReadU16(length) || !reader.ReadBytes(length, name))
            return false;
        if (name != kCookieClassName || schema != kCookieSchema)
            return false;
        // The class takes its index before the object it introduces: in a fresh map it gets 1, and
        // ParseCookieArchive then gives the cookie 2.
        map.push_back(MapItem::CookieClass);
        return true;
    }
    // The escape for an index too large for 15 bits: the 32-bit value that follows has its own
    // class bit on top, so 0x80008000 means class index 0x8000.
    if (tag == kBigObjectTag) {
        uint32_t big = 0;
        if (!reader.ReadU32(big) || !(big & kBigClassTag))
            return false;
        classIndex = big & ~kBigClassTag;
    } else if (tag & kClassTag) {
        classIndex = tag & ~kClassTag;
    } else {
        // The null tag 0 or a reference to an object read before: neither is a new cookie.
        return false;
    }
    // The bounds test guards the lookup, as the index comes straight from the file. After one
    // cookie the map is none, class, object: tag 0x8001 passes, while 0x8000 and 0x8002 fail.
    return classIndex < map.size() && map[classIndex] == MapItem::CookieClass;
}

// The order must match the writes in SerializeCookieArchive, since no field carries a label. The
// first failed read ends the chain and may leave the cookie half filled; the caller then discards
// it.
bool ReadCookieFields(CStoreReader& reader, CCookie& cookie) {
    return ReadArchiveString(reader, cookie.m_strFile) &&
           ReadArchiveString(reader, cookie.m_strPath) &&
           ReadArchiveString(reader, cookie.m_strDomain) &&
           ReadArchiveString(reader, cookie.m_strName) && reader.ReadU32(cookie.m_bPersistent);
}
} // namespace

void WriteArchiveCount(CStoreWriter& writer, uint32_t count) {
    // 65535 itself takes the long form, because 0xFFFF in the short one announces a 32-bit count:
    // 65534 needs two bytes, 65535 needs six.
    if (count < 0xFFFF) {
        writer.WriteU16(static_cast<uint16_t>(count));
    } else {
        writer.WriteU16(0xFFFF);
        writer.WriteU32(count);
    }
}

bool ReadArchiveCount(CStoreReader& reader, uint32_t& count) {
    uint16_t small = 0;
    if (!reader.ReadU16(small))
        return false;
    if (small != 0xFFFF) {
        count = small;
        return true;
    }
    return reader.ReadU32(count);
}

void WriteArchiveString(CStoreWriter& writer, std::u16string_view text) {
    // Counted in UTF-16 units, not bytes. A length of 3 is written as the byte 3 after the marker,
    // 300 as 0xFF and then the 16-bit 300.
    const std::size_t length = text.size();
    writer.WriteU8(0xFF);
    writer.WriteU16(kUnicodeMarker);
    if (length < 0xFF) {
        writer.WriteU8(static_cast<uint8_t>(length));
    } else {
        writer.WriteU8(0xFF);
        // 0xFFFE goes to the 32-bit form as well, so a 16-bit length is never equal to the marker.
        if (length < 0xFFFE) {
            writer.WriteU16(static_cast<uint16_t>(length));
        } else {
            writer.WriteU16(0xFFFF);
            writer.WriteU32(static_cast<uint32_t>(length));
        }
    }
    writer.WriteUnits(text);
}

bool ReadArchiveString(CStoreReader& reader, std::u16string& text) {
    bool wide = false;
    uint32_t length = 0;
    uint8_t byteLength = 0;
    uint16_t wordLength = 0;
    if (!reader.ReadU8(byteLength))
        return false;
    if (byteLength < 0xFF) {
        length = byteLength;
    } else {
        if (!reader.ReadU16(wordLength))
            return false;
        if (wordLength == kUnicodeMarker) {
            // UTF-16 text: the length starts over as a byte.
            wide = true;
            if (!reader.ReadU8(byteLength))
                return false;
            if (byteLength < 0xFF) {
                length = byteLength;
                wordLength = 0;
            } else if (!reader.ReadU16(wordLength)) {
                return false;
            } else {
                length = wordLength;
            }
        } else {
            length = wordLength;
        }
        // Serves both kinds of string: 0xFFFF as the 16-bit length, with or without the marker
        // before it, is replaced by the 32-bit length that follows.
        if (wordLength == 0xFFFF && !reader.ReadU32(length))
            return false;
    }
    // From here the length means UTF-16 units for marked text and bytes for the rest.
    // WriteArchiveString always writes the marker, so the 8-bit path serves only archives written
    // by other means.
    if (wide)
        return reader.ReadUnits(length, text);
    std::string bytes;
    if (!reader.ReadBytes(length, bytes))
        return false;
    text = AnsiToWide(bytes);
    return true;
}

std::string SerializeCookieArchive(const std::vector<std::unique_ptr<CCookie>>& cookies) {
    CStoreWriter writer;
    WriteArchiveCount(writer, static_cast<uint32_t>(cookies.size()));
    // The map: index 0 is none, 1 the cookie class (described before the first object),
    // then one index per object; later objects refer to the class by index 1.
    bool classWritten = false;
    // An empty array leaves just the count 0, with no class description.
    for (const auto& cookie : cookies) {
        if (!classWritten) {
            const uint16_t nameLength = static_cast<uint16_t>(std::strlen(kCookieClassName));
            writer.WriteU16(kNewClassTag);
            writer.WriteU16(kCookieSchema);
            writer.WriteU16(nameLength);
            writer.WriteBytes(kCookieClassName, nameLength);
            classWritten = true;
        } else {
            // The tag is 0x8001 for every later cookie: objects use up indexes 2, 3 and so on, but
            // none is ever referred to, so no long tag is needed however many there are.
            writer.WriteU16(kClassTag | 1);
        }
        WriteArchiveString(writer, cookie->m_strFile);
        WriteArchiveString(writer, cookie->m_strPath);
        WriteArchiveString(writer, cookie->m_strDomain);
        WriteArchiveString(writer, cookie->m_strName);
        writer.WriteU32(cookie->m_bPersistent);
    }
    return writer.Bytes();
}

bool ParseCookieArchive(std::string_view bytes, std::vector<std::unique_ptr<CCookie>>& cookies,
                        std::size_t maxCookies) {
    CStoreReader reader(bytes);
    uint32_t count = 0;
    if (!ReadArchiveCount(reader, count))
        return false;
    std::vector<MapItem> map{MapItem::None};
    // The count is only a loop bound and reserves nothing, so a damaged, huge one ends at the
    // first failed read. Cookies appended before a failure stay in the array.
    for (uint32_t i = 0; i < count; ++i) {
        // Cookies already in the array count towards the limit. Exactly `maxCookies` records still
        // succeed; one more announced gives false with the earlier ones kept.
        if (cookies.size() >= maxCookies)
            return false;
        if (!ReadCookieClass(reader, map))
            return false;
        auto cookie = std::make_unique<CCookie>();
        if (!ReadCookieFields(reader, *cookie))
            return false;
        // Nothing looks this entry up as a cookie, but it must be there: without it a class
        // described later would get a lower index than the archive's own numbering.
        map.push_back(MapItem::Object);
        cookies.push_back(std::move(cookie));
    }
    return true;
}
