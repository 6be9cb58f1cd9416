// The byte source of the image decoder: pulls the caller's data through its callback.
#include "platform/linux/image_internal.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {
// Serves the decoder a forward byte stream over a pull callback, through one buffer whose unread
// part lies between m_pos and m_end. Read and Skip call Fill when that part is empty, and Peek
// also when it is short. Once m_ended is set, by a pull of zero bytes or by the input limit, no
// further pull is made.
constexpr std::size_t kOwnBufferSize = 64 * 1024;
constexpr std::size_t kMinCallerBuffer = 64;
} // namespace

ByteSource::ByteSource(const DecompressImageInfo& info) : m_info(info) {
    if (info.buffer && info.bufferSize >= kMinCallerBuffer) {
        m_buf = info.buffer;
        m_size = info.bufferSize;
    } else {
        m_own.resize(kOwnBufferSize);
        m_buf = m_own.data();
        m_size = m_own.size();
    }
}

// Moves what is left to the front and pulls until the buffer is full or the data ends.
bool ByteSource::Fill() {
    if (m_pos > 0) {
        std::memmove(m_buf, m_buf + m_pos, m_end - m_pos);
        // Keeps m_consumed + m_pos, the offset in the stream, unchanged by the move.
        m_consumed += m_pos;
        m_end -= m_pos;
        m_pos = 0;
    }
    while (!m_ended && m_end < m_size) {
        std::size_t want = std::min(m_size - m_end, kMaxInputBytes - m_total);
        if (want == 0) {
            m_ended = true;
            break;
        }
        std::size_t got = m_info.getData(m_buf + m_end, want, m_info.param);
        if (got == 0) {
            m_ended = true;
            break;
        }
        // A callback that reports more than it was asked for is cut down, so m_end stays within
        // m_size.
        got = std::min(got, want);
        m_end += got;
        m_total += got;
    }
    return m_end > m_pos;
}

std::size_t ByteSource::Read(void* dst, std::size_t n) {
    auto* out = static_cast<uint8_t*>(dst);
    std::size_t done = 0;
    while (done < n) {
        if (m_pos == m_end && !Fill())
            break;
        std::size_t k = std::min(n - done, m_end - m_pos);
        std::memcpy(out + done, m_buf + m_pos, k);
        m_pos += k;
        done += k;
    }
    return done;
}

bool ByteSource::Skip(std::size_t n) {
    while (n > 0) {
        if (m_pos == m_end && !Fill())
            return false;
        std::size_t k = std::min(n, m_end - m_pos);
        m_pos += k;
        n -= k;
    }
    return true;
}

std::size_t ByteSource::Peek(const uint8_t** bytes) {
    // With 10 unread bytes a refill is tried first, but near the end fewer than 16 may come back.
    if (m_pos == m_end || (m_end - m_pos < 16 && !m_ended))
        Fill();
    *bytes = m_buf + m_pos;
    return m_end - m_pos;
}

} // namespace image
