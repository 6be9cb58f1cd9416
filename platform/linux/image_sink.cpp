// The row sink of the image decoder: fits the decoded rows into the maximum size by
// averaging every source pixel into the output pixel it falls on.
#include "platform/linux/image_internal.h"

#include <algorithm>
#include <cstring>

namespace image {

// Shrinks a stream of source rows to the fitted size without holding the full image. Begin fixes
// the sizes and, when they differ, maps source columns to output columns; AddRow then adds pixels
// into per-column sums, and EmitRow turns these into one output row. At equal sizes AddRow copies
// straight into the result. Begin must come first, then the rows in order, then Finish.
void FitSize(uint32_t w, uint32_t h, uint32_t maxW, uint32_t maxH, uint32_t* outW, uint32_t* outH) {
    // A maximum of 0 means no limit on that side.
    uint64_t limW = maxW ? maxW : w, limH = maxH ? maxH : h;
    uint64_t ow = w, oh = h;
    if (ow > limW || oh > limH) {
        // Compares w / limW with h / limH by cross-multiplying, which avoids division. For 300 x
        // 200 into 100 x 100 the width limits, and the height becomes (20000 + 150) / 300 = 67.
        if (ow * limH >= oh * limW) { // the width limits
            oh = (oh * limW + ow / 2) / ow;
            ow = limW;
        } else {
            ow = (ow * limH + oh / 2) / oh;
            oh = limH;
        }
    }
    *outW = static_cast<uint32_t>(std::max<uint64_t>(ow, 1));
    *outH = static_cast<uint32_t>(std::max<uint64_t>(oh, 1));
}

int RowSink::Begin(uint32_t width, uint32_t height, bool bottomUp) {
    if (width == 0 || height == 0)
        return kImageErrCorrupt;
    if (static_cast<uint64_t>(width) * height > kImageMaxPixels)
        return kImageErrTooLarge;
    m_srcW = width;
    m_srcH = height;
    m_bottomUp = bottomUp;
    m_rows = 0;
    FitSize(width, height, m_info.maxWidth, m_info.maxHeight, &m_outW, &m_outH);
    m_pixels.assign(static_cast<std::size_t>(m_outW) * m_outH, 0);
    if (m_outW != m_srcW || m_outH != m_srcH) {
        m_colOf.resize(m_srcW);
        m_colCount.assign(m_outW, 0);
        for (uint32_t x = 0; x < m_srcW; ++x) {
            // Five columns fitted into two map to 0, 0, 0, 1, 1, so the counts are 3 and 2.
            m_colOf[x] = static_cast<uint32_t>(static_cast<uint64_t>(x) * m_outW / m_srcW);
            ++m_colCount[m_colOf[x]];
        }
        // A filled m_acc also marks averaging mode: NextRow and AddRow test it for emptiness.
        m_acc.assign(static_cast<std::size_t>(m_outW) * 5, 0);
        m_curOut = bottomUp ? m_outH - 1 : 0;
    }
    return kImageOk;
}

uint32_t RowSink::NextRow() {
    uint32_t y = m_bottomUp ? m_srcH - 1 - m_rows : m_rows;
    ++m_rows;
    if (!m_acc.empty()) {
        uint32_t outY = static_cast<uint32_t>(static_cast<uint64_t>(y) * m_outH / m_srcH);
        // Rows arrive in order, so a new output index means the previous row is complete; it must
        // be emitted before the new pixels are added.
        if (outY != m_curOut) {
            EmitRow(m_curOut);
            m_curOut = outY;
        }
    }
    return y;
}

void RowSink::AddRow(const uint32_t* row, uint32_t from, uint32_t to) {
    if (m_rows >= m_srcH)
        return;
    to = std::min(to, m_srcW);
    // A blank row ends with both limits at 0, so its null pointer is never read.
    from = std::min(from, to);
    uint32_t y = NextRow();
    if (m_acc.empty()) { // the result starts out transparent
        if (to > from)
            std::memcpy(&m_pixels[static_cast<std::size_t>(y) * m_outW + from], row + from,
                        (to - from) * sizeof(uint32_t));
    } else {
        // For a partial row the counts are added per output column up front, and the pixel loop
        // then adds no counts, so a blank row costs only the output width.
        bool whole = from == 0 && to == m_srcW;
        if (!whole) // the columns outside the span count as transparent pixels
            for (uint32_t x = 0; x < m_outW; ++x)
                m_acc[static_cast<std::size_t>(x) * 5 + 4] += m_colCount[x];
        for (uint32_t x = from; x < to; ++x) {
            uint32_t p = row[x];
            uint64_t a = p >> 24;
            uint64_t* acc = &m_acc[static_cast<std::size_t>(m_colOf[x]) * 5];
            // Weighting by alpha keeps the hidden colour of transparent pixels out of the average.
            acc[0] += a * ((p >> 16) & 0xFF);
            acc[1] += a * ((p >> 8) & 0xFF);
            acc[2] += a * (p & 0xFF);
            acc[3] += a;
            acc[4] += whole ? 1 : 0;
        }
        // No later row will trigger NextRow to emit the last output row.
        if (m_rows == m_srcH)
            EmitRow(m_curOut);
    }
    if (m_info.progress)
        m_info.progress(m_rows, m_srcH, m_info.param);
}

void RowSink::EmitRow(uint32_t outY) {
    uint32_t* out = &m_pixels[static_cast<std::size_t>(outY) * m_outW];
    for (uint32_t x = 0; x < m_outW; ++x) {
        uint64_t* acc = &m_acc[static_cast<std::size_t>(x) * 5];
        uint32_t px = 0;
        if (acc[4] != 0 && acc[3] != 0) {
            // Alpha is averaged over all pixels, colour over alpha alone. One opaque pixel with
            // red 255 and one transparent pixel give alpha 256 / 2 = 128 and red 65152 / 255 =
            // 255.
            uint64_t a = (acc[3] + acc[4] / 2) / acc[4];
            uint64_t r = (acc[0] + acc[3] / 2) / acc[3];
            uint64_t g = (acc[1] + acc[3] / 2) / acc[3];
            uint64_t b = (acc[2] + acc[3] / 2) / acc[3];
            px = static_cast<uint32_t>(a << 24 | r << 16 | g << 8 | b);
        }
        out[x] = px;
        acc[0] = acc[1] = acc[2] = acc[3] = acc[4] = 0;
    }
}

void RowSink::Finish(Bitmap& bitmap) {
    bitmap.width = static_cast<int>(m_outW);
    bitmap.height = static_cast<int>(m_outH);
    // Moves the pixels out, so a second call would hand over an empty result.
    bitmap.pixels = std::move(m_pixels);
    m_pixels.clear();
}

} // namespace image
