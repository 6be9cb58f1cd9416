// The frameset layout: rows and columns from the rows and cols values (fixed sizes,
// percentages, weights), cells placed row by row inside the frameset's rectangle.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "view/frameset_parser.h"
#include "view/tag_text.h"

namespace {
struct Track {
    enum class Kind { None, Fixed, Weight } kind = Kind::None;
    int64_t value = 0; // pixels for Fixed, the weight for Weight
};

std::string Trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A leading decimal number; false when the token starts with none.
bool LeadingNumber(const std::string& token, int64_t& n) {
    const char* begin = token.c_str();
    char* end = nullptr;
    long long v = std::strtoll(begin, &end, 10);
    if (end == begin)
        return false;
    n = std::clamp<long long>(v, 0, 100000);
    return true;
}

// One token of a rows or cols value against the frameset's extent.
Track ParseTrack(const std::string& raw, int64_t extent) {
    std::string token = Trimmed(raw);
    Track t;
    int64_t n = 0;
    if (!token.empty() && token[0] == '*') {
        t.kind = Track::Kind::Weight;
        t.value = 1;
    } else if (token.find('*') != std::string::npos) {
        if (LeadingNumber(token, n))
            t = {Track::Kind::Weight, n};
    } else if (token.find('%') != std::string::npos) {
        if (LeadingNumber(token, n))
            t = {Track::Kind::Fixed, n * extent / 100};
    } else if (LeadingNumber(token, n)) {
        t = {Track::Kind::Fixed, n};
    }
    return t;
}

// The sizes of the tracks of one direction. A token that does not parse keeps the whole
// extent. Fixed sizes and percentages that add up to more than the extent are scaled
// down to fill it, leaving nothing for the weighted tracks.
std::vector<int64_t> TrackSizes(const std::string& tag, const char* name, int64_t extent) {
    std::string value;
    if (!FindAttributeValue(tag, tag, name, value))
        value = "100%";
    std::vector<Track> tracks;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = value.find(',', start);
        tracks.push_back(ParseTrack(value.substr(start, comma - start), extent));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    int64_t fixed = 0, weights = 0;
    for (const Track& t : tracks) {
        if (t.kind == Track::Kind::Fixed)
            fixed += t.value;
        if (t.kind == Track::Kind::Weight)
            weights += t.value;
    }
    int64_t remaining = std::max<int64_t>(0, extent - fixed);
    int64_t unit = remaining / (weights > 0 ? weights : 1);
    std::vector<int64_t> sizes;
    for (const Track& t : tracks) {
        if (t.kind == Track::Kind::Fixed)
            sizes.push_back(fixed > extent ? t.value * extent / fixed : t.value);
        else if (t.kind == Track::Kind::Weight)
            sizes.push_back(t.value * unit);
        else
            sizes.push_back(extent);
    }
    return sizes;
}
} // namespace

void LayoutFrameset(FrameNodeList& nodes, std::size_t index) {
    if (index >= nodes.size() || !nodes[index].isFrameset)
        return;
    const FrameNode& fs = nodes[index];
    const int64_t W = fs.width, H = fs.height, X0 = fs.x, Y0 = fs.y;
    std::vector<int64_t> heights = TrackSizes(fs.text, "rows", H);
    std::vector<int64_t> widths = TrackSizes(fs.text, "cols", W);
    const std::size_t columns = widths.size();
    const uint32_t cells = fs.cellCount;
    const std::size_t end = index + 1 + fs.nodesInside;

    // One node per cell, row by row; a nested frameset's own nodes are skipped.
    std::size_t node = index + 1;
    int64_t y = Y0;
    for (std::size_t k = 0; k < cells && node < end; ++k) {
        std::size_t r = k / columns, c = k % columns;
        if (r >= heights.size())
            break;
        if (c == 0 && r > 0)
            y += heights[r - 1];
        int64_t x = X0;
        for (std::size_t i = 0; i < c; ++i)
            x += widths[i];
        // Every rectangle stays inside its frameset's.
        int64_t cx = std::min(x, X0 + W), cy = std::min(y, Y0 + H);
        int64_t cw = std::clamp<int64_t>(widths[c], 0, X0 + W - cx);
        int64_t ch = std::clamp<int64_t>(heights[r], 0, Y0 + H - cy);
        FrameNode& n = nodes[node];
        n.x = static_cast<uint16_t>(cx);
        n.y = static_cast<uint16_t>(cy);
        n.width = static_cast<uint16_t>(cw);
        n.height = static_cast<uint16_t>(ch);
        node += 1 + (n.isFrameset ? n.nodesInside : 0);
    }
}
