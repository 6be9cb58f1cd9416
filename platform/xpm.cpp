// XPM text to bitmaps: the format of the browser's own pictures in res/.
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "platform/ui_resources.h"

namespace {
// Turns XPM text into a bitmap of 32-bit ARGB pixels. DecodeXpm reads the header line, builds a
// table from pixel keys to colours with ParseColour, then looks up each pixel of each row in it.
// Malformed input gives no bitmap at all rather than a partial one. LoadBitmapResource finds the
// text by number and counts its lines for the decoder.
bool ParseColour(const std::string& colour, uint32_t& argb) {
    if (colour == "None" || colour == "none") {
        argb = 0x00000000u;
        return true;
    }
    if (colour == "black") {
        argb = 0xFF000000u;
        return true;
    }
    if (colour == "white") {
        argb = 0xFFFFFFFFu;
        return true;
    }
    if (colour.size() == 7 && colour[0] == '#') {
        unsigned value = 0;
        for (size_t i = 1; i < 7; ++i) {
            char c = colour[i];
            int digit = (c >= '0' && c <= '9')   ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        // Hex colours are opaque: #FF8000 becomes 0xFFFF8000.
        argb = 0xFF000000u | value;
        return true;
    }
    return false;
}
} // namespace

std::optional<Bitmap> DecodeXpm(const char* const* xpm, size_t maxLines) {
    if (!xpm || !xpm[0] || maxLines == 0)
        return std::nullopt;
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4)
        return std::nullopt;
    // These limits also keep the int sums and products below from overflowing; the largest line
    // count is 1 + 65536 + 4096 = 69633.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || colours <= 0 ||
        colours > 65536 || perPixel <= 0 || perPixel > 4)
        return std::nullopt;
    if (static_cast<size_t>(1 + colours + height) > maxLines)
        return std::nullopt;
    std::map<std::string, uint32_t> table;
    for (int i = 0; i < colours; ++i) {
        const char* line = xpm[1 + i];
        if (!line || std::strlen(line) < static_cast<size_t>(perPixel))
            return std::nullopt;
        // Cut by length, not read from the stream, because a space is a valid key character and
        // the stream would skip it.
        std::string key(line, perPixel);
        std::istringstream rest(line + perPixel);
        std::string kind, colour;
        rest >> kind >> colour;
        uint32_t argb = 0;
        // Only the first pair after the key is read, and it must be of kind c.
        if (kind != "c" || !ParseColour(colour, argb))
            return std::nullopt;
        table[key] = argb;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        // A row may be longer than needed, and the rest is ignored; a shorter one fails.
        if (!row || std::strlen(row) < static_cast<size_t>(width) * perPixel)
            return std::nullopt;
        for (int x = 0; x < width; ++x) {
            auto it = table.find(std::string(row + x * perPixel, perPixel));
            if (it == table.end())
                return std::nullopt;
            // Rows are stored top to bottom without padding: with width 16, x 3 and y 2 is pixel
            // 35.
            bitmap.pixels[static_cast<size_t>(y) * width + x] = it->second;
        }
    }
    return bitmap;
}

std::optional<Bitmap> LoadBitmapResource(unsigned id) {
    const char* const* xpm = FindBitmapXpm(id);
    if (!xpm)
        return std::nullopt;
    size_t lines = 0;
    // The array must end with a null pointer, which is not counted.
    while (xpm[lines])
        ++lines;
    return DecodeXpm(xpm, lines);
}
