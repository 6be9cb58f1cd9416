// GIF reader of the image decoder, on giflib: the first frame, placed on the logical
// screen, with its transparent colour.
#include "platform/linux/image_internal.h"

#include <algorithm>
#include <gif_lib.h>
#include <vector>

namespace image {

namespace {

// giflib's input callback. A negative count would turn into a huge size in the cast, hence the
// early answer; a short count tells giflib that the data has ended.
int ReadBytes(GifFileType* gif, GifByteType* buffer, int n) {
    if (n <= 0)
        return 0;
    auto* src = static_cast<ByteSource*>(gif->UserData);
    return static_cast<int>(src->Read(buffer, static_cast<std::size_t>(n)));
}

// Closes the file on every way out of DecodeGif, also when an exception passes; a failed opening
// leaves null and nothing to close.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

// The transparent index a graphic control extension names, or -1.
int TransparentIndex(const GifByteType* ext) {
    // giflib puts the block's length in front, so the data starts at ext[1]. The bytes 4, 1, 10,
    // 0, 7 have the flag bit set in ext[1] and give index 7.
    if (!ext || ext[0] < 4)
        return -1;
    return (ext[1] & 1) ? ext[4] : -1;
}

int ReadFrame(GifFileType* gif, RowSink& sink, int transparent) {
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
        return kImageErrCorrupt;
    uint32_t frameW = static_cast<uint32_t>(desc.Width),
             frameH = static_cast<uint32_t>(desc.Height);
    uint32_t left = static_cast<uint32_t>(desc.Left), top = static_cast<uint32_t>(desc.Top);
    // A frame that does not fit the logical screen widens it.
    uint32_t canvasW = std::max<uint32_t>(gif->SWidth > 0 ? gif->SWidth : 0, left + frameW);
    // A screen 100 high with a frame 20 high at top 90 gives a canvas 110 high.
    uint32_t canvasH = std::max<uint32_t>(gif->SHeight > 0 ? gif->SHeight : 0, top + frameH);
    // Checked before the index buffer is allocated. The canvas can be larger than the frame and is
    // left to Begin to judge.
    if (static_cast<uint64_t>(frameW) * frameH > kImageMaxPixels)
        return kImageErrTooLarge;
    int begun = sink.Begin(canvasW, canvasH);
    if (begun != kImageOk)
        return begun;

    // The whole frame is held because interlaced rows arrive out of order, while the sink takes
    // them from the top down.
    std::vector<GifPixelType> indices(static_cast<std::size_t>(frameW) * frameH);
    if (desc.Interlace) {
        // With 10 rows the passes fill 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9: each
        // row once.
        static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (uint32_t y = kStart[pass]; y < frameH; y += kStep[pass])
                if (DGifGetLine(gif, &indices[y * static_cast<std::size_t>(frameW)], desc.Width) !=
                    GIF_OK)
                    return kImageErrCorrupt;
    } else {
        for (uint32_t y = 0; y < frameH; ++y)
            if (DGifGetLine(gif, &indices[y * static_cast<std::size_t>(frameW)], desc.Width) !=
                GIF_OK)
                return kImageErrCorrupt;
    }

    // Colours of the map; indices beyond it and the transparent one stay transparent.
    uint32_t colours[256] = {};
    // The frame's own map goes before the one shared by the whole file.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (map && map->Colors) {
        int count = std::min(map->ColorCount, 256);
        for (int i = 0; i < count; ++i)
            colours[i] = 0xFF000000u | uint32_t(map->Colors[i].Red) << 16 |
                         uint32_t(map->Colors[i].Green) << 8 | map->Colors[i].Blue;
    } else { // no colour map at all: a grey ramp
        // The multiplication copies the index into red, green and blue: 0x80 becomes 0xFF808080.
        for (int i = 0; i < 256; ++i)
            colours[i] = 0xFF000000u | uint32_t(i) * 0x010101u;
    }
    // Must follow the filling above, which would make the entry opaque again. The index comes from
    // one byte, so it fits the table.
    if (transparent >= 0)
        colours[transparent] = 0;

    std::vector<uint32_t> row(canvasW, 0u); // outside the frame stays transparent
    for (uint32_t y = 0; y < canvasH; ++y) {
        if (y < top || y >= top + frameH) {
            sink.AddBlankRow();
            continue;
        }
        const GifPixelType* in = &indices[(y - top) * static_cast<std::size_t>(frameW)];
        // Overwrites the same columns for each frame row, so one row buffer serves them all. A
        // pixel is one byte and can't index past the 256 colours.
        for (uint32_t x = 0; x < frameW; ++x)
            row[left + x] = colours[in[x]];
        sink.AddRow(row.data());
    }
    return kImageOk;
}

} // namespace

int DecodeGif(ByteSource& src, RowSink& sink) {
    // Asked first so that a missing library gets its own result and isn't taken for a damaged
    // file.
    if (!GifLibraryLoaded())
        return kImageErrNoLibrary;
    int error = 0;
    GifCloser closer{DGifOpen(&src, ReadBytes, &error)};
    GifFileType* gif = closer.gif;
    if (!gif)
        return error == D_GIF_ERR_NOT_ENOUGH_MEM ? kImageErrNoMemory : kImageErrCorrupt;

    // Kept across records, because the graphic control extension comes before the image it applies
    // to; a later one replaces it.
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return kImageErrCorrupt;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE:
            if (DGifGetImageDesc(gif) != GIF_OK)
                return kImageErrCorrupt;
            return ReadFrame(gif, sink, transparent);
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
                return kImageErrCorrupt;
            if (code == GRAPHICS_EXT_FUNC_CODE)
                transparent = TransparentIndex(ext);
            // The remaining sub-blocks must be read before the next record can be. giflib sets the
            // pointer to null at the end of the extension.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) != GIF_OK)
                    return kImageErrCorrupt;
            }
            break;
        }
        default: // the trailer, or anything else before the first frame
            return kImageErrCorrupt;
        }
    }
}

} // namespace image
