// Pieces shared by the format readers of the image decoder: the byte source that
// pulls through the data callback, the row sink that fits rows into the result, and
// the palette reduction for 8-bit requests.
#pragma once
#include "platform/image_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// Pulls bytes through the caller's callback into a working buffer. A callback that
// answers more than it was asked for is clamped; after kMaxInputBytes the data ends.
class ByteSource {
  public:
    static constexpr std::size_t kMaxInputBytes = 512u * 1024 * 1024;

    explicit ByteSource(const DecompressImageInfo& info);
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Copies up to `n` bytes into `dst`; fewer only when the data has ended.
    std::size_t Read(void* dst, std::size_t n);
    // Reads exactly `n` bytes or answers false.
    bool ReadExact(void* dst, std::size_t n) { return Read(dst, n) == n; }
    // Drops `n` bytes; false when the data ends first.
    bool Skip(std::size_t n);
    // Makes at least one byte available and exposes the buffered bytes without
    // consuming them; answers 0 at the end of the data.
    std::size_t Peek(const uint8_t** bytes);
    void Consume(std::size_t n) { m_pos += n; }
    std::size_t Consumed() const { return m_consumed + m_pos; }

  private:
    bool Fill();

    const DecompressImageInfo& m_info;
    std::vector<uint8_t> m_own;
    uint8_t* m_buf = nullptr;
    std::size_t m_size = 0;     // capacity of m_buf
    std::size_t m_pos = 0;      // next unread byte
    std::size_t m_end = 0;      // bytes valid in m_buf
    std::size_t m_consumed = 0; // bytes consumed before the current fill
    std::size_t m_total = 0;    // bytes pulled from the callback
    bool m_ended = false;
};

// The size an image of `w` x `h` gets when fitted into the maximum (never enlarged).
void FitSize(uint32_t w, uint32_t h, uint32_t maxW, uint32_t maxH, uint32_t* outW, uint32_t* outH);

// Receives the decoded rows (0xAARRGGBB) one after another and averages them down
// into the fitted result. Rows arrive top-down, or bottom-up when asked at Begin.
class RowSink {
  public:
    explicit RowSink(const DecompressImageInfo& info) : m_info(info) {}

    // Announces the source size; answers kImageOk or a failure result (too large).
    int Begin(uint32_t width, uint32_t height, bool bottomUp = false);
    // Adds the next source row of `Width()` pixels. Only pixels [from, to) are read;
    // the others count as transparent, at no cost per pixel.
    void AddRow(const uint32_t* row, uint32_t from = 0, uint32_t to = UINT32_MAX);
    void AddBlankRow() { AddRow(nullptr, 0, 0); }
    // True when every row has arrived.
    bool Complete() const { return m_rows == m_srcH; }
    uint32_t Width() const { return m_srcW; }
    uint32_t Height() const { return m_srcH; }
    uint32_t MaxWidth() const { return m_info.maxWidth; }
    uint32_t MaxHeight() const { return m_info.maxHeight; }
    // Hands the result over (call when Complete()).
    void Finish(Bitmap& bitmap);

  private:
    void EmitRow(uint32_t outY);
    uint32_t NextRow(); // source row index of the arriving row; emits a finished output row

    const DecompressImageInfo& m_info;
    uint32_t m_srcW = 0, m_srcH = 0, m_outW = 0, m_outH = 0;
    uint32_t m_rows = 0;
    bool m_bottomUp = false;
    uint32_t m_curOut = 0;            // output row being accumulated
    std::vector<uint64_t> m_acc;      // per output column: alpha-weighted R, G, B, alpha, count
    std::vector<uint32_t> m_colOf;    // output column of each source column
    std::vector<uint32_t> m_colCount; // source columns of each output column
    std::vector<uint32_t> m_pixels;
};

// Format readers: each answers kImageOk with every row delivered to the sink, or a
// failure result.
int DecodeGif(ByteSource& src, RowSink& sink);
int DecodeJpeg(ByteSource& src, RowSink& sink);
// The JPEG and GIF libraries are opened with the first picture of their format; true
// when open. A reader without its library answers kImageErrNoLibrary. The Set functions
// make the next picture open the library by this file name (null: the usual one), for
// the tests of a missing library.
bool JpegLibraryLoaded();
bool GifLibraryLoaded();
void SetJpegLibraryName(const char* name);
void SetGifLibraryName(const char* name);
int DecodePng(ByteSource& src, RowSink& sink);
int DecodeBmp(ByteSource& src, RowSink& sink);

// SVG documents (image_svg.cpp): recognised by how the text starts, read whole, drawn
// into `bitmap` at their own size fitted into the maximum, with the drawing kept in
// `bitmap.vector` for other sizes.
bool LooksLikeSvg(const uint8_t* bytes, std::size_t n);
int DecodeSvg(ByteSource& src, const DecompressImageInfo& info, Bitmap& bitmap);
// Makes the next SVG picture open the SVG library by this file name (null: the usual
// one), for the tests of a missing library; pictures already decoded keep drawing.
void SetSvgLibraryName(const char* name);

// Reduces the pixels to a palette of at most 256 colours (median cut); a pixel that
// is mostly transparent becomes fully transparent. Keeps the pixels as they are when
// they already use no more than 256 colours.
void ReduceToPalette(std::vector<uint32_t>& pixels);

} // namespace image
