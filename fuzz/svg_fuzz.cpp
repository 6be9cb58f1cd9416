// Fuzz target: the SVG loader. The first byte picks the maximum size and a second size
// to draw the picture at again; the rest is the document (given an <svg start when it
// lacks one, so that every input reaches the SVG reader). A decoded picture must be
// well formed, fit the maximum and keep its drawing; a drawing again must give exactly
// the size asked for or nothing.
#include "platform/image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Source {
    const uint8_t* data;
    std::size_t size, pos;
};

std::size_t GetData(void* buffer, std::size_t maxBytes, void* param) {
    auto* s = static_cast<Source*>(param);
    std::size_t n = std::min(maxBytes, s->size - s->pos);
    std::memcpy(buffer, s->data + s->pos, n);
    s->pos += n;
    return n;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

// Text in a drawing brings up the font library, whose caches live as long as the
// process: they are made here, once, so that they are not taken for a leak of the
// first input that has text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const char kText[] = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                                "<text x='1' y='15' font-size='12'>Warm</text>"
                                "<text x='1' y='9' font-family='monospace' font-weight='bold' "
                                "font-style='italic' font-size='7'>up</text></svg>";
    Source src{reinterpret_cast<const uint8_t*>(kText), sizeof kText - 1, 0};
    DecompressImageInfo info;
    info.param = &src;
    info.getData = GetData;
    Bitmap bitmap;
    DecompressImageIndirect(info, bitmap);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    static const uint32_t kMax[4] = {64, 1, 300, 17};
    static const int kAgain[4] = {1, 33, 128, 7};
    const uint8_t options = data[0];
    std::string doc(reinterpret_cast<const char*>(data + 1), size - 1);
    if (doc.rfind("<svg", 0) != 0 && doc.rfind("<?xml", 0) != 0)
        doc = "<svg xmlns='http://www.w3.org/2000/svg'>" + doc;
    Source src{reinterpret_cast<const uint8_t*>(doc.data()), doc.size(), 0};
    DecompressImageInfo info;
    info.bitDepth = (options & 1) ? 8 : 24;
    info.maxWidth = kMax[(options >> 1) & 3];
    info.maxHeight = kMax[(options >> 3) & 3];
    info.param = &src;
    info.getData = GetData;
    Bitmap bitmap;
    if (DecompressImageIndirect(info, bitmap) != kImageOk) {
        Check(bitmap.width == 0 && bitmap.height == 0 && bitmap.pixels.empty() && !bitmap.vector);
        return 0;
    }
    Check(bitmap.IsValid());
    Check(static_cast<uint32_t>(bitmap.width) <= info.maxWidth);
    Check(static_cast<uint32_t>(bitmap.height) <= info.maxHeight);
    Check(bitmap.vector != nullptr);
    const int w = kAgain[(options >> 5) & 3], h = kAgain[((options >> 5) + 1) & 3];
    Bitmap again;
    if (bitmap.vector->Render(w, h, again))
        Check(again.width == w && again.height == h && again.IsValid());
    else
        Check(!again.IsValid());
    return 0;
}
