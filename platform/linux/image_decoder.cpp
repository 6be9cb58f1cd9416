// The image decoder's entry: checks the request, recognises the format by its first
// bytes, runs the format's reader and reduces the colours for 8-bit requests.
#include "platform/image_decoder.h"

#include "platform/linux/image_internal.h"

#include <cstring>
#include <new>

namespace {

enum class Format { Unknown, Gif, Jpeg, Png, Bmp, Svg };

// Each length test stands before its comparison, so a short head is never read past its end. SVG
// has no fixed signature and is tried after the formats that do.
Format Recognise(const uint8_t* p, std::size_t n) {
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 6 && (!std::memcmp(p, "GIF87a", 6) || !std::memcmp(p, "GIF89a", 6)))
        return Format::Gif;
    if (n >= 8 && !std::memcmp(p, kPng, 8))
        return Format::Png;
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return Format::Jpeg;
    if (n >= 2 && p[0] == 'B' && p[1] == 'M')
        return Format::Bmp;
    if (image::LooksLikeSvg(p, n))
        return Format::Svg;
    return Format::Unknown;
}

int Decode(const DecompressImageInfo& info, Bitmap& bitmap) {
    image::ByteSource src(info);
    const uint8_t* head = nullptr;
    std::size_t n = src.Peek(&head);
    if (n == 0)
        return kImageErrNoData;
    const Format format = Recognise(head, n);
    // SVG is drawn straight into the bitmap at its fitted size, so it bypasses the row sink.
    if (format == Format::Svg) {
        int result = image::DecodeSvg(src, info, bitmap);
        if (result == kImageOk && info.bitDepth == 8)
            image::ReduceToPalette(bitmap.pixels);
        return result;
    }
    image::RowSink sink(info);
    // Stays as the answer when no reader is chosen.
    int result = kImageErrFormat;
    switch (format) {
    case Format::Gif:
        result = image::DecodeGif(src, sink);
        break;
    case Format::Jpeg:
        result = image::DecodeJpeg(src, sink);
        break;
    case Format::Png:
        result = image::DecodePng(src, sink);
        break;
    case Format::Bmp:
        result = image::DecodeBmp(src, sink);
        break;
    case Format::Svg:
    case Format::Unknown:
        break;
    }
    if (result != kImageOk)
        return result;
    // A reader's success alone is not enough: rows that never arrived make the picture corrupt.
    if (!sink.Complete())
        return kImageErrCorrupt;
    // The palette is chosen after the fitting, because averaging rows and columns creates new
    // colours.
    sink.Finish(bitmap);
    if (info.bitDepth == 8)
        image::ReduceToPalette(bitmap.pixels);
    return kImageOk;
}

} // namespace

int DecompressImageIndirect(const DecompressImageInfo& info, Bitmap& bitmap) {
    // Cleared before the checks, so that even a refused request leaves no earlier picture behind.
    bitmap = Bitmap{};
    if (!info.getData || (info.bitDepth != 8 && info.bitDepth != 24))
        return kImageErrParam;
    int result;
    // No exception reaches the caller: a failed allocation becomes kImageErrNoMemory, any other
    // kImageErrCorrupt.
    try {
        result = Decode(info, bitmap);
    } catch (const std::bad_alloc&) {
        result = kImageErrNoMemory;
    } catch (...) {
        result = kImageErrCorrupt;
    }
    // Drops whatever a failing reader had already put into the bitmap.
    if (result != kImageOk)
        bitmap = Bitmap{};
    return result;
}
