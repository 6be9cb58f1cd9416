// BMP reader of the image decoder: 1, 2, 4 and 8 bits per pixel with a palette,
// 16 and 32 bits with or without bit fields, 24 bits, and RLE8/RLE4 compression.
#include "platform/linux/image_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace image {

namespace {

// Decodes a bitmap from a byte source and hands it row by row to a sink, as 32-bit pixels with
// alpha in the top byte. BmpReader::Read parses the headers and palette, announces the size to the
// sink, and then runs either the plain or the run-length reader. Both fill the same row buffer and
// pass it on through EmitRow, which tracks the span of pixels set. Rows go out in file order, and
// the sink is told whether that is bottom-up.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

uint32_t Le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}
uint32_t Le32(const uint8_t* p) {
    // The top byte is made unsigned before the shift, since an int would be shifted into its sign
    // bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0, shift = 0, bits = 0;
    // Finds the position and length of the mask's run of ones: 0x07E0 gives shift 5 and bits 6. A
    // zero mask returns early, because the search for its lowest set bit would not end.
    void Set(uint32_t m) {
        mask = m;
        shift = bits = 0;
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        // The bound keeps the shift count below 32 for masks that reach the top bit.
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    uint32_t Get(uint32_t px, uint32_t none) const {
        // A channel without a mask yields the caller's default: 0 for colours and 0xFF, fully
        // opaque, for alpha.
        if (!bits)
            return none;
        uint32_t v = (px & mask) >> shift;
        // Channels wider than 8 bits keep their top 8; narrower ones are stretched so that the
        // full value becomes 255. With 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
        if (bits >= 8)
            return (v >> (bits - 8)) & 0xFF;
        return v * 255 / ((1u << bits) - 1);
    }
};

// The fields as read from the file. A negative height means the rows are stored top-down, and a
// colour count of 0 means the full palette for the depth.
struct BmpHeader {
    int32_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kRgb, colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool core = false;                // 12-byte header: 3-byte palette entries
};

class BmpReader {
  public:
    BmpReader(ByteSource& src, RowSink& sink) : m_src(src), m_sink(sink) {}
    int Read();

  private:
    int ReadHeader();
    int ReadUncompressed();
    int ReadRle();
    void SetPixel(uint32_t x, uint32_t index) {
        // Runs may go past the right edge; the excess is dropped here, which keeps writes inside
        // the row. An index beyond the palette becomes opaque black.
        if (x >= m_width)
            return;
        m_row[x] = index < m_palette.size() ? m_palette[index] : 0xFF000000u;
        m_from = std::min(m_from, x);
        m_to = std::max(m_to, x + 1);
    }
    bool EmitRow();

    ByteSource& m_src;
    RowSink& m_sink;
    BmpHeader m_h;
    std::vector<uint32_t> m_palette;
    // Outside the span m_from..m_to this row is zero whenever EmitRow returns true, so runs need
    // to write only their own pixels.
    std::vector<uint32_t> m_row;
    uint32_t m_width = 0, m_height = 0;
    std::size_t m_offBits = 0;
    uint32_t m_from = UINT32_MAX, m_to = 0; // the pixels set since the row was last emitted
};

int BmpReader::ReadHeader() {
    uint8_t file[14], size[4];
    if (!m_src.ReadExact(file, 14) || file[0] != 'B' || file[1] != 'M')
        return kImageErrCorrupt;
    m_offBits = Le32(file + 10);
    if (!m_src.ReadExact(size, 4))
        return kImageErrCorrupt;
    uint32_t headerSize = Le32(size);
    // The upper limit matches the buffer below, and the lower one ensures that the fields up to
    // the bit depth were really read.
    if (headerSize != 12 && (headerSize < 16 || headerSize > 1024))
        return kImageErrCorrupt;
    uint8_t hdr[1024] = {};
    // The 4 size bytes are already consumed, so an offset into hdr is 4 less than the offset in
    // the header.
    if (!m_src.ReadExact(hdr, headerSize - 4))
        return kImageErrCorrupt;
    if (headerSize == 12) {
        m_h.core = true;
        m_h.width = static_cast<int32_t>(Le16(hdr));
        m_h.height = static_cast<int32_t>(Le16(hdr + 2));
        m_h.bpp = Le16(hdr + 6);
    } else {
        m_h.width = static_cast<int32_t>(Le32(hdr));
        m_h.height = static_cast<int32_t>(Le32(hdr + 4));
        m_h.bpp = Le16(hdr + 10);
        if (headerSize >= 20)
            m_h.compression = Le32(hdr + 12);
        if (headerSize >= 36)
            m_h.colours = Le32(hdr + 28);
        // Mask i ends at byte 44 + 4 * i of the header, so a 52-byte header supplies three masks
        // and a 56-byte one also alpha.
        for (uint32_t i = 0; i < 4; ++i) // bit fields of the longer headers
            if (headerSize >= 44 + 4 * i)
                m_h.masks[i] = Le32(hdr + 36 + 4 * i);
        // With a 40-byte header the masks follow it as separate data and must be read before the
        // palette or pixels.
        if (headerSize == 40 &&
            (m_h.compression == kBitFields || m_h.compression == kAlphaBitFields)) {
            int n = m_h.compression == kAlphaBitFields ? 4 : 3;
            uint8_t masks[16];
            if (!m_src.ReadExact(masks, 4 * n))
                return kImageErrCorrupt;
            for (int i = 0; i < n; ++i)
                m_h.masks[i] = Le32(masks + 4 * i);
        }
    }
    // INT32_MIN is refused because Read negates a negative height, and this value has no positive
    // counterpart.
    if (m_h.width <= 0 || m_h.height == 0 || m_h.height == INT32_MIN)
        return kImageErrCorrupt;
    switch (m_h.bpp) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return kImageErrCorrupt;
    }
    bool ok = m_h.compression == kRgb || (m_h.compression == kRle8 && m_h.bpp == 8) ||
              (m_h.compression == kRle4 && m_h.bpp == 4) ||
              ((m_h.compression == kBitFields || m_h.compression == kAlphaBitFields) &&
               (m_h.bpp == 16 || m_h.bpp == 32));
    // Numbers above the last known compression are reported as an unsupported format; other bad
    // pairings, such as RLE8 with 4 bits, count as corrupt.
    if (!ok)
        return m_h.compression > kAlphaBitFields ? kImageErrFormat : kImageErrCorrupt;
    if (m_h.height < 0 && (m_h.compression == kRle8 || m_h.compression == kRle4))
        return kImageErrCorrupt;

    if (m_h.bpp <= 8) {
        // A count of 0 means all the colours of the depth, so 4 bits give 16. The limit of 256
        // keeps the read within the bytes buffer.
        uint32_t count = m_h.colours ? m_h.colours : 1u << m_h.bpp;
        if (count > 256)
            return kImageErrCorrupt;
        std::size_t entry = m_h.core ? 3 : 4;
        uint8_t bytes[256 * 4];
        if (!m_src.ReadExact(bytes, count * entry))
            return kImageErrCorrupt;
        m_palette.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = bytes + i * entry;
            // Entries are stored blue, green, red. The fourth byte, where there is one, is ignored
            // and the colour made opaque.
            m_palette[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
    // Pixels start at the offset the file header names; an offset that points back
    // into the headers is ignored.
    std::size_t at = m_src.Consumed();
    if (m_offBits > at && !m_src.Skip(m_offBits - at))
        return kImageErrCorrupt;
    return kImageOk;
}

// Only the pixels runs have set are handed on and cleared, so a small file claiming a
// huge size stays cheap.
bool BmpReader::EmitRow() {
    // False means the sink wants no more rows, and the loops in ReadRle rely on it to stop.
    if (m_sink.Complete())
        return false;
    if (m_from < m_to) {
        m_sink.AddRow(m_row.data(), m_from, m_to);
        std::fill(m_row.begin() + m_from, m_row.begin() + m_to, 0u);
    } else {
        m_sink.AddBlankRow();
    }
    m_from = UINT32_MAX;
    m_to = 0;
    return true;
}

int BmpReader::ReadUncompressed() {
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, 32
    // bytes. Widening first keeps the product from wrapping at 32 bits.
    std::size_t stride = ((static_cast<std::size_t>(m_width) * m_h.bpp + 31) / 32) * 4;
    std::vector<uint8_t> bytes(stride);
    Channel ch[4];
    bool fields = m_h.compression == kBitFields || m_h.compression == kAlphaBitFields;
    // Without bit fields, 16-bit pixels are 5-5-5. The alpha channel stays unset here and for
    // plain 32-bit pixels, so both come out opaque.
    if (m_h.bpp == 16 && !fields) {
        ch[0].Set(0x7C00);
        ch[1].Set(0x03E0);
        ch[2].Set(0x001F);
    } else if (m_h.bpp == 32 && !fields) {
        ch[0].Set(0x00FF0000);
        ch[1].Set(0x0000FF00);
        ch[2].Set(0x000000FF);
    } else {
        for (int i = 0; i < 4; ++i)
            ch[i].Set(m_h.masks[i]);
    }
    for (uint32_t y = 0; y < m_height; ++y) {
        if (!m_src.ReadExact(bytes.data(), stride))
            return kImageErrCorrupt;
        const uint8_t* b = bytes.data();
        for (uint32_t x = 0; x < m_width; ++x) {
            switch (m_h.bpp) {
            case 1:
            case 2:
            case 4:
            case 8: {
                std::size_t bit = static_cast<std::size_t>(x) * m_h.bpp;
                // The leftmost pixel sits in the highest bits. With 4 bits, pixel 0 is shifted by
                // 4 and pixel 1 by 8 - 4 - 4 = 0.
                uint32_t v = b[bit / 8] >> (8 - m_h.bpp - bit % 8) & ((1u << m_h.bpp) - 1);
                SetPixel(x, v);
                break;
            }
            case 24:
                m_row[x] = 0xFF000000u | uint32_t(b[3 * x + 2]) << 16 |
                           uint32_t(b[3 * x + 1]) << 8 | b[3 * x];
                break;
            default: {
                uint32_t px = m_h.bpp == 16 ? Le16(b + 2 * x) : Le32(b + 4 * x);
                m_row[x] = ch[3].Get(px, 0xFF) << 24 | ch[0].Get(px, 0) << 16 |
                           ch[1].Get(px, 0) << 8 | ch[2].Get(px, 0);
            }
            }
        }
        // The 16, 24 and 32-bit cases write the row without SetPixel, so the span has to be set
        // here or EmitRow would send a blank row.
        m_from = 0;
        m_to = m_width;
        EmitRow();
    }
    return kImageOk;
}

// Run-length data: runs, absolute runs, line ends, deltas and the bitmap end, rows in
// file order (bottom-up). Pixels a delta skips stay transparent.
int BmpReader::ReadRle() {
    bool rle4 = m_h.compression == kRle4;
    uint32_t x = 0;
    uint8_t pair[2], data[256];
    std::fill(m_row.begin(), m_row.end(), 0u);
    while (!m_sink.Complete()) {
        if (!m_src.ReadExact(pair, 2))
            return kImageErrCorrupt;
        if (pair[0] > 0) {
            // With RLE4 the two nibbles alternate, high one first: the bytes 05 12 give 1 2 1 2 1.
            for (uint32_t i = 0; i < pair[0]; ++i, ++x)
                SetPixel(x, rle4 ? ((i & 1) ? pair[1] & 0x0F : pair[1] >> 4) : pair[1]);
            continue;
        }
        switch (pair[1]) {
        case 0: // end of line
            EmitRow();
            x = 0;
            break;
        case 1: // end of bitmap: the rest stays transparent
            // Runs until the sink is complete, which also ends the outer loop.
            while (EmitRow()) {
            }
            break;
        case 2: { // delta
            uint8_t d[2];
            if (!m_src.ReadExact(d, 2))
                return kImageErrCorrupt;
            x += d[0];
            // The first step emits the current row with what it holds, the following ones emit
            // blank rows. x is kept, because a delta moves relative to the current position.
            for (uint32_t i = 0; i < d[1] && EmitRow(); ++i) {
            }
            break;
        }
        default: { // absolute run, padded to a 16-bit boundary
            uint32_t n = pair[1];
            // Five RLE4 pixels take 3 bytes and 1 of padding. The longest case, 255 RLE8 pixels,
            // takes 255 + 1 = 256 bytes and just fills data.
            std::size_t bytes = rle4 ? (n + 1) / 2 : n;
            if (!m_src.ReadExact(data, bytes + (bytes & 1)))
                return kImageErrCorrupt;
            for (uint32_t i = 0; i < n; ++i, ++x)
                SetPixel(x, rle4 ? ((i & 1) ? data[i / 2] & 0x0F : data[i / 2] >> 4) : data[i]);
        }
        }
    }
    return kImageOk;
}

int BmpReader::Read() {
    int result = ReadHeader();
    if (result != kImageOk)
        return result;
    m_width = static_cast<uint32_t>(m_h.width);
    bool bottomUp = m_h.height > 0;
    m_height = static_cast<uint32_t>(bottomUp ? m_h.height : -m_h.height);
    result = m_sink.Begin(m_width, m_height, bottomUp);
    if (result != kImageOk)
        return result;
    // Allocated only after the sink has accepted the size, so a refused width costs no memory.
    m_row.assign(m_width, 0);
    if (m_h.compression == kRle8 || m_h.compression == kRle4)
        return ReadRle();
    return ReadUncompressed();
}

} // namespace

int DecodeBmp(ByteSource& src, RowSink& sink) {
    // The reader holds references to both arguments and parsing state for one image, so each call
    // makes a fresh one.
    BmpReader reader(src, sink);
    return reader.Read();
}

} // namespace image
