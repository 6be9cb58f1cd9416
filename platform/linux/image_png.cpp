// PNG reader of the image decoder, on libpng. libpng reports errors by longjmp, so
// everything it may jump over lives in a context the caller owns, and the function
// holding setjmp keeps no state of its own.
#include "platform/linux/image_internal.h"

#include <csetjmp>
#include <png.h>
#include <vector>

namespace image {

namespace {

constexpr uint64_t kMaxInterlacedPixels = 16ull * 1024 * 1024;

struct PngContext {
    ByteSource* src = nullptr;
    RowSink* sink = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> bytes;   // one row of RGBA, or the whole image when interlaced
    std::vector<uint32_t> pixels; // one converted row
    int result = kImageErrCorrupt;
};

void ReadBytes(png_structp png, png_bytep data, size_t n) {
    auto* src = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (src->Read(data, n) != n)
        png_error(png, "image data ends early");
}

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

void DeliverRow(PngContext* c, const uint8_t* rgba, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = rgba + 4 * static_cast<std::size_t>(x);
        c->pixels[x] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                       static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    c->sink->AddRow(c->pixels.data());
}

void ReadImage(PngContext* c) {
    if (setjmp(png_jmpbuf(c->png)))
        return; // c->result says why
    png_structp png = c->png;
    png_infop info = c->info;
    png_set_read_fn(png, c->src, ReadBytes);
    png_set_user_limits(png, 1u << 20, 1u << 20);
    // Bounds for ancillary chunks: their count and the memory one may take when inflated.
    png_set_chunk_cache_max(png, 1000);
    png_set_chunk_malloc_max(png, 8u * 1024 * 1024);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    int begun = c->sink->Begin(width, height);
    if (begun != kImageOk) {
        c->result = begun;
        return;
    }
    png_set_expand(png);
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
        return;

    std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    c->pixels.resize(width);
    if (passes <= 1) {
        c->bytes.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, c->bytes.data(), nullptr);
            DeliverRow(c, c->bytes.data(), width);
        }
    } else {
        // Interlaced rows need the whole image at hand: bound what that may take.
        if (static_cast<uint64_t>(width) * height > kMaxInterlacedPixels) {
            c->result = kImageErrTooLarge;
            return;
        }
        c->bytes.assign(rowBytes * height, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, c->bytes.data() + rowBytes * y, nullptr);
        for (png_uint_32 y = 0; y < height; ++y)
            DeliverRow(c, c->bytes.data() + rowBytes * y, width);
    }
    png_read_end(png, nullptr);
    c->result = kImageOk;
}

} // namespace

int DecodePng(ByteSource& src, RowSink& sink) {
    PngContext c;
    c.src = &src;
    c.sink = &sink;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!c.png)
        return kImageErrNoMemory;
    c.info = png_create_info_struct(c.png);
    if (!c.info) {
        png_destroy_read_struct(&c.png, nullptr, nullptr);
        return kImageErrNoMemory;
    }
    try {
        ReadImage(&c);
    } catch (...) {
        png_destroy_read_struct(&c.png, &c.info, nullptr);
        throw;
    }
    png_destroy_read_struct(&c.png, &c.info, nullptr);
    return c.result;
}

} // namespace image
