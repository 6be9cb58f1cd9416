/*
 * Compresses a whole body in one zlib call; the two public functions differ only in the wrapper
 * they ask for.
 */
#include "support/compress.h"

#include <zlib.h>

#include <stdexcept>

namespace {
// windowBits 15 + 16 writes the gzip wrapper, 15 alone the zlib one.
std::string Compress(std::string_view data, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so a single deflate with Z_FINISH has room to reach
    // the end.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // total_out must be read before deflateEnd, and the stream is freed before a failure throws.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}
} // namespace

std::string GzipBytes(std::string_view data) {
    return Compress(data, 15 + 16);
}
std::string DeflateBytes(std::string_view data) {
    return Compress(data, 15);
}
