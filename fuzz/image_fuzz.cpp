// Fuzz target: the image decoder. The first byte picks the request (bit depth, how
// many bytes the data callback hands out per call, the maximum size); the rest is
// the image. A decoded bitmap must be well formed and fit the maximum.
#include "platform/image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

struct Source {
    const uint8_t* data;
    std::size_t size, pos, chunk;
};

std::size_t GetData(void* buffer, std::size_t maxBytes, void* param) {
    auto* s = static_cast<Source*>(param);
    std::size_t n = std::min({maxBytes, s->size - s->pos, s->chunk});
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return n;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const std::size_t kChunks[4] = {SIZE_MAX, 1, 7, 4096};
    static const uint32_t kMax[4] = {1000, 16, 4096, 3};
    uint8_t options = data[0];
    Source src{data + 1, size - 1, 0, kChunks[(options >> 1) & 3]};
    DecompressImageInfo info;
    info.bitDepth = (options & 1) ? 8 : 24;
    info.maxWidth = kMax[(options >> 3) & 3];
    info.maxHeight = kMax[(options >> 5) & 3];
    info.param = &src;
    info.getData = GetData;
    uint8_t buffer[100];
    if (options & 0x80) {
        info.buffer = buffer;
        info.bufferSize = sizeof buffer;
    }
    Bitmap bitmap;
    int result = DecompressImageIndirect(info, bitmap);
    if (result != kImageOk) {
        Check(bitmap.width == 0 && bitmap.height == 0 && bitmap.pixels.empty());
        return 0;
    }
    Check(bitmap.width > 0 && bitmap.height > 0);
    Check(bitmap.pixels.size() == static_cast<std::size_t>(bitmap.width) * bitmap.height);
    Check(info.maxWidth == 0 || static_cast<uint32_t>(bitmap.width) <= info.maxWidth);
    Check(info.maxHeight == 0 || static_cast<uint32_t>(bitmap.height) <= info.maxHeight);
    if (info.bitDepth == 8) {
        std::unordered_set<uint32_t> colours(bitmap.pixels.begin(), bitmap.pixels.end());
        Check(colours.size() <= 256);
    }
    return 0;
}
