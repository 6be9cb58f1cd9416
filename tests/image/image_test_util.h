// Helpers of the image decoder tests: fixtures, a memory data source and a BMP writer.
#pragma once
#include "platform/image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A file that can't be opened gives an empty vector, not an exception, so a test should check for
// that before it relies on the bytes.
inline Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/images/" + name,
                     std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Hands out `bytes` at most `chunk` bytes per call, and counts the calls.
struct MemorySource {
    // Not owned: the vector must outlive the source and keep its contents while a decode runs.
    const Bytes* bytes = nullptr;
    std::size_t pos = 0;
    std::size_t chunk = SIZE_MAX;
    int callsAfterEnd = 0;

    // Static, so that it can serve as a plain callback with the object passed through param. Ten
    // bytes with chunk 7 go out as 7, then 3, then 0. pos grows by at most what is left, so the
    // subtraction can't wrap.
    static std::size_t Get(void* buffer, std::size_t maxBytes, void* param) {
        auto* self = static_cast<MemorySource*>(param);
        std::size_t left = self->bytes->size() - self->pos;
        std::size_t n = std::min({maxBytes, left, self->chunk});
        if (n == 0)
            ++self->callsAfterEnd;
        std::copy_n(self->bytes->data() + self->pos, n, static_cast<uint8_t*>(buffer));
        self->pos += n;
        return n;
    }
};

struct DecodeOptions {
    uint16_t bitDepth = 24;
    uint32_t maxWidth = 1000, maxHeight = 1000;
    std::size_t chunk = SIZE_MAX;
    // A caller's buffer is only pointed to and must live until Decode returns.
    uint8_t* buffer = nullptr;
    std::size_t bufferSize = 0;
};

inline int Decode(const Bytes& bytes, Bitmap& bitmap, const DecodeOptions& o = {}) {
    // Filled in field order, so moving the members of MemorySource would break this. The source is
    // gone when Decode returns; a test that needs callsAfterEnd has to build its own.
    MemorySource src{&bytes, 0, o.chunk};
    DecompressImageInfo info;
    info.buffer = o.buffer;
    info.bufferSize = o.bufferSize;
    info.bitDepth = o.bitDepth;
    info.param = &src;
    info.maxWidth = o.maxWidth;
    info.maxHeight = o.maxHeight;
    info.getData = MemorySource::Get;
    return DecompressImageIndirect(info, bitmap);
}

// Rows run top-down without padding: (15, 11) at width 16 is index 191. The caller keeps x and y
// in range.
inline uint32_t PixelAt(const Bitmap& b, int x, int y) {
    return b.pixels[static_cast<std::size_t>(y) * b.width + x];
}

// Writes the lowest n bytes, low byte first: 54 in 4 bytes is 36 00 00 00 in hex. n must not
// exceed 4, the width of v.
inline void PutLe(Bytes& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bottom-up 24-bit BMP whose pixel (x, y) (top-down) is colour(x, y) as 0xRRGGBB.
inline Bytes MakeBmp24(int32_t w, int32_t h, const std::function<uint32_t(int, int)>& colour,
                       bool withPixels = true) {
    // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and get a stride of 12.
    uint32_t stride = ((static_cast<uint32_t>(w) * 24 + 31) / 32) * 4;
    Bytes out = {'B', 'M'};
    // Without pixels the height is not multiplied in, so a header for 100000 x 100000 can be made
    // without overflowing 32 bits.
    uint32_t pixelBytes = withPixels ? stride * static_cast<uint32_t>(h) : 0;
    PutLe(out, 54 + pixelBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, 54, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(w), 4);
    PutLe(out, static_cast<uint32_t>(h), 4);
    PutLe(out, 1, 2);
    PutLe(out, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(out, 0, 4);
    // Returning before the first call of colour is what lets callers pass nullptr for it.
    if (!withPixels)
        return out;
    for (int y = h - 1; y >= 0; --y) {
        std::size_t start = out.size();
        for (int x = 0; x < w; ++x) {
            uint32_t c = colour(x, y);
            out.push_back(c & 0xFF);
            out.push_back((c >> 8) & 0xFF);
            out.push_back((c >> 16) & 0xFF);
        }
        out.resize(start + stride, 0);
    }
    return out;
}

// An 8-bit run-length BMP (bottom-up) with the palette `colours` (0xRRGGBB) and the
// run-length `data` as it is stored.
inline Bytes MakeRle8(int32_t w, int32_t h, const std::vector<uint32_t>& colours,
                      const Bytes& data) {
    // The pixel data follows the 14 + 40 header bytes and 4 bytes per palette entry: 62 for two
    // colours.
    uint32_t offset = 54 + 4 * static_cast<uint32_t>(colours.size());
    Bytes out = {'B', 'M'};
    PutLe(out, offset + static_cast<uint32_t>(data.size()), 4);
    PutLe(out, 0, 4);
    PutLe(out, offset, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(w), 4);
    PutLe(out, static_cast<uint32_t>(h), 4);
    PutLe(out, 1, 2);
    PutLe(out, 8, 2);
    PutLe(out, 1, 4); // RLE8
    PutLe(out, static_cast<uint32_t>(data.size()), 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, static_cast<uint32_t>(colours.size()), 4);
    PutLe(out, 0, 4);
    // Low byte first turns 0xRRGGBB into blue, green, red and a zero, the order of a BMP palette
    // entry.
    for (uint32_t c : colours)
        PutLe(out, c, 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
