// The image decoder: GIF (first frame), JPEG, PNG, BMP (1, 2, 4, 8, 16, 24 and 32 bits
// per pixel) and SVG pulled through a data callback and fitted into a maximum size. An
// SVG picture also keeps its drawing (Bitmap::vector) to be drawn again at other sizes;
// it never loads anything the document refers to.
// Needs no display; bad bytes answer a failure result, never a crash.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

// Results of DecompressImageIndirect.
constexpr int kImageOk = 0;
constexpr int kImageErrParam = 1;    // no data callback, or a bit depth other than 8 or 24
constexpr int kImageErrNoData = 2;   // the callback delivered nothing
constexpr int kImageErrFormat = 3;   // not a GIF, JPEG, PNG, BMP or SVG image
constexpr int kImageErrCorrupt = 4;  // damaged or truncated image data
constexpr int kImageErrTooLarge = 5; // more pixels than the decoder accepts
constexpr int kImageErrNoMemory = 6;
constexpr int kImageErrNoLibrary = 7; // the library that reads the format could not be loaded

// The largest image (in source pixels) the decoder accepts; an interlaced PNG, which
// has to be held whole while it decodes, at most a quarter of that.
constexpr uint64_t kImageMaxPixels = 64ull * 1024 * 1024;

// Delivers up to `maxBytes` bytes into `buffer` and answers how many; 0 ends the data.
using ImageGetDataProc = std::size_t (*)(void* buffer, std::size_t maxBytes, void* param);
// Called as decoded rows arrive (`rowsDone` of `rowsTotal` source rows).
using ImageProgressProc = void (*)(uint32_t rowsDone, uint32_t rowsTotal, void* param);

struct DecompressImageInfo {
    // Working buffer the data is pulled into; null lets the decoder use its own.
    uint8_t* buffer = nullptr;
    std::size_t bufferSize = 0;
    // 24 for true colour; 8 reduces the image to a palette of at most 256 colours
    // (the bitmap still holds 0xAARRGGBB pixels, all taken from that palette).
    uint16_t bitDepth = 24;
    void* param = nullptr; // handed to both callbacks
    // The result is shrunk to fit, keeping its aspect ratio; 0 means no limit.
    uint32_t maxWidth = 1000;
    uint32_t maxHeight = 1000;
    ImageGetDataProc getData = nullptr;
    ImageProgressProc progress = nullptr; // may be null
};

// Decodes the image the callback delivers. Answers kImageOk with `bitmap` filled, or
// a failure result with `bitmap` emptied.
int DecompressImageIndirect(const DecompressImageInfo& info, Bitmap& bitmap);
