// Standard Base64 with 4096-byte-step buffers that are reused between codings.
#include "nav/base64.h"

#include "platform/memory.h"
#include "platform/text.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// Turns bytes into Base64 text and back, through two buffers each coder owns. Both directions
// first copy the input into one buffer, then size the other and fill it block by block, advancing
// its length as they go. Encoding looks characters up in the alphabet; decoding uses a reverse
// table shared by all coders and built on first use. Each coding clears earlier results, so a
// pointer from GetText or GetPlain holds its contents only until the next one.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie above 63, so they cannot be mistaken for a 6-bit value.
constexpr uint8_t kNotAlphabet = 254;
constexpr uint8_t kPad = 255;

uint8_t g_decodeTable[256];
std::once_flag g_tableBuilt;

void BuildDecodeTable() {
    std::memset(g_decodeTable, kNotAlphabet, sizeof g_decodeTable);
    for (int i = 0; i < 64; ++i) {
        auto c = static_cast<unsigned char>(kAlphabet[i]);
        g_decodeTable[c] = static_cast<uint8_t>(i);
        // The top bit of a character is ignored: 65 ('A') and 193 both decode to 0.
        g_decodeTable[c + 128] = static_cast<uint8_t>(i);
    }
    g_decodeTable['='] = kPad;
    g_decodeTable['=' + 128] = kPad;
}

// The buffer rule: grow to the next multiple of 4096 above n when n exceeds the
// capacity; zero the whole buffer and forget its contents either way.
bool Reserve(uint8_t*& buffer, uint32_t& capacity, uint32_t& length, uint32_t n) {
    if (n > capacity) {
        FreeBlock(buffer);
        buffer = nullptr;
        capacity = 0;
        // Always a step above n, even for an exact multiple: 4096 gives 8192. The 64-bit sum keeps
        // the largest n from wrapping to a small size.
        uint64_t size = (static_cast<uint64_t>(n) / 4096) * 4096 + 4096;
        if (size > 0xFFFFFFFFu)
            return false;
        buffer = static_cast<uint8_t*>(AllocZeroedBlock(static_cast<std::size_t>(size)));
        if (!buffer)
            return false;
        capacity = static_cast<uint32_t>(size);
    }
    if (buffer)
        std::memset(buffer, 0, capacity);
    length = 0;
    return true;
}

} // namespace

CBase64::~CBase64() {
    FreeBlock(m_pPlain);
    FreeBlock(m_pText);
}

bool CBase64::AllocText(uint32_t n) {
    return Reserve(m_pText, m_nTextCapacity, m_nTextLength, n);
}

bool CBase64::AllocPlain(uint32_t n) {
    return Reserve(m_pPlain, m_nPlainCapacity, m_nPlainLength, n);
}

// The input must not lie in the plain buffer itself, which is cleared or freed before the copy.
bool CBase64::CopyPlainIn(const uint8_t* bytes, uint32_t n) {
    if (!AllocPlain(n))
        return false;
    if (n)
        std::memcpy(m_pPlain, bytes, n);
    m_nPlainLength = n;
    return true;
}

bool CBase64::CopyTextIn(const uint8_t* bytes, uint32_t n) {
    if (!AllocText(n))
        return false;
    // Blanks are dropped here, so Decode can take the characters in fours across line breaks; the
    // length counts only those kept.
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (!IsWhiteSpace(bytes[i]))
            m_pText[used++] = bytes[i];
    m_nTextLength = used;
    return true;
}

bool CBase64::IsWhiteSpace(uint8_t c) const {
    return (c >= 7 && c <= 13) || c == 32;
}

// Regroups 24 bits as four 6-bit values: 77, 97, 110 ("Man") become 19, 22, 5, 46, or "TWFu".
void CBase64::SplitBlock(const uint8_t* in, uint8_t* values) const {
    values[0] = in[0] >> 2;
    values[1] = ((in[0] << 4) | (in[1] >> 4)) & 63;
    values[2] = ((in[1] << 2) | (in[2] >> 6)) & 63;
    values[3] = in[2] & 63;
}

void CBase64::JoinBlock(const uint8_t* v, uint8_t* out) const {
    out[0] = static_cast<uint8_t>((v[0] << 2) | ((v[1] >> 4) & 3));
    out[1] = static_cast<uint8_t>((v[1] << 4) | ((v[2] >> 2) & 15));
    out[2] = static_cast<uint8_t>((v[2] << 6) | (v[3] & 63));
}

void CBase64::EncodeBlock(const Block& block, uint8_t* out) const {
    uint8_t values[4];
    SplitBlock(block.data, values);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(kAlphabet[values[i]]);
    // Unused block bytes are zero, so "M" alone gives 19, 16, 0, 0; the last two become padding:
    // "TQ==".
    if (block.count == 1)
        out[2] = out[3] = '=';
    else if (block.count == 2)
        out[3] = '=';
}

void CBase64::DecodeBlock(const Block& block, uint8_t* out) const {
    uint8_t bytes[3];
    JoinBlock(block.data, bytes);
    std::memcpy(out, bytes, 3);
}

bool CBase64::Encode(const uint8_t* bytes, uint32_t n) {
    if (!CopyPlainIn(bytes, n))
        return false;
    // Twice n covers four characters per three bytes; for tiny inputs the rounding up to 4096
    // makes the room, and the zeroed remainder terminates the text. The 64-bit product catches a
    // doubling that would overflow.
    if (static_cast<uint64_t>(n) * 2 > 0xFFFFFFFFu || !AllocText(n * 2))
        return false;
    uint32_t i = 0;
    for (; i + 3 <= n; i += 3) {
        Block block;
        std::memcpy(block.data, m_pPlain + i, 3);
        block.count = 3;
        EncodeBlock(block, m_pText + m_nTextLength);
        m_nTextLength += 4;
    }
    if (i < n) {
        Block block;
        block.count = n - i;
        std::memcpy(block.data, m_pPlain + i, block.count);
        EncodeBlock(block, m_pText + m_nTextLength);
        m_nTextLength += 4;
    }
    return true;
}

bool CBase64::Decode(const uint8_t* bytes, uint32_t n) {
    std::call_once(g_tableBuilt, BuildDecodeTable);
    // Decoded bytes never outnumber the characters, so n is room enough for the plain buffer.
    if (!CopyTextIn(bytes, n) || !AllocPlain(n))
        return false;
    uint32_t i = 0;
    for (; i + 4 <= m_nTextLength; i += 4) {
        Block block;
        for (int k = 0; k < 4; ++k)
            block.data[k] = g_decodeTable[m_pText[i + k]];
        // Counted before the padding is replaced by zeros below: "TWFu" carries 3 bytes, "TWE=" 2
        // and "TQ==" 1.
        uint32_t carried = 3;
        if (block.data[3] == kPad)
            carried = (block.data[2] == kPad) ? 1 : 2;
        if (block.data[2] == kPad)
            block.data[2] = 0;
        if (block.data[3] == kPad)
            block.data[3] = 0;
        block.count = 4;
        // Three bytes are written whatever the padding; the length advances only by those carried.
        DecodeBlock(block, m_pPlain + m_nPlainLength);
        m_nPlainLength += carried;
    }
    // Text that lacks its padding still decodes: two characters left give one byte, three give
    // two, and a single one gives none.
    uint32_t remaining = m_nTextLength - i;
    if (remaining > 0) {
        Block block;
        for (uint32_t k = 0; k < remaining; ++k) {
            uint8_t v = g_decodeTable[m_pText[i + k]];
            block.data[k] = v == kPad ? 0 : v;
        }
        block.count = remaining;
        DecodeBlock(block, m_pPlain + m_nPlainLength);
        m_nPlainLength += remaining - 1;
    }
    return true;
}

// A null text is coded as an empty one.
bool CBase64::EncodeText(const char16_t* text) {
    std::string bytes = WideToAnsi(text ? text : u"");
    return Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                  static_cast<uint32_t>(bytes.size()));
}

bool CBase64::DecodeText(const char16_t* text) {
    std::string bytes = WideToAnsi(text ? text : u"");
    return Decode(reinterpret_cast<const uint8_t*>(bytes.data()),
                  static_cast<uint32_t>(bytes.size()));
}
