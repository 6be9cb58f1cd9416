// Writes a bitmap as a PNG file (stored, uncompressed deflate blocks): the display tests
// save their screenshots with it so that a person can look at them.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"

namespace png_writer {
// Bitwise remainders for the 256 byte values are worked out on the first call and kept for later
// ones; for 128, seven plain shifts leave 1 and the eighth step gives 0xEDB88320. The sum starts
// as all ones and is inverted at the end, as PNG demands.
inline uint32_t Crc(const std::string& bytes) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
// Appends the most significant byte first, the order PNG and the zlib trailer use: 13 becomes 00
// 00 00 0D.
inline void Put32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out += static_cast<char>((v >> s) & 0xFF);
}
// The length counts `data` alone, while the checksum covers the type and the data; an empty IEND
// still takes 12 bytes.
inline void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    out += body;
    Put32(out, Crc(body));
}
} // namespace png_writer

// The PNG bytes of `bitmap` (RGB, 8 bits per channel).
inline std::string EncodePng(const Bitmap& bitmap) {
    using namespace png_writer;
    // Each row takes 1 + 3 * width bytes, so a 120 x 60 picture gives 60 * 361 = 21660.
    std::string raw;
    for (int y = 0; y < bitmap.height; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < bitmap.width; ++x) {
            uint32_t p = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
            raw += static_cast<char>((p >> 16) & 0xFF);
            raw += static_cast<char>((p >> 8) & 0xFF);
            raw += static_cast<char>(p & 0xFF);
        }
    }
    std::string z = "\x78\x01";
    // A stored block has a 16-bit length, so 100000 bytes become blocks of 65535 and 34465. The
    // test for 0 gives an empty picture its one, final block.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        // The length is repeated with its bits inverted, which decoders check.
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        if (raw.empty())
            break;
    }
    // Adler-32 runs over the uncompressed rows, not over the block headers.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<uint32_t>(bitmap.width));
    Put32(ihdr, static_cast<uint32_t>(bitmap.height));
    // The explicit length keeps the zero bytes; a plain C string would end after the second byte.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", "");
    return out;
}

// Saves a screenshot as <WAVELARK_SHOTS or /tmp/wavelark-shots>/<name>.png; answers the path.
inline std::string SaveScreenshot(const Bitmap& bitmap, const std::string& name) {
    const char* dir = std::getenv("WAVELARK_SHOTS");
    // An empty variable counts as unset.
    std::string folder = dir && *dir ? dir : "/tmp/wavelark-shots";
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::string path = folder + "/" + name + ".png";
    std::ofstream(path, std::ios::binary) << EncodePng(bitmap);
    return path;
}
