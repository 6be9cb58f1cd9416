// Palette reduction for 8-bit requests: median cut over a 15-bit colour histogram.
#include "platform/linux/image_internal.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace image {

namespace {

// Reduces an image to at most 256 colours, counting full transparency as one of them.
// ReduceToPalette first makes alpha all or nothing and stops there if the colours are already few
// enough. Otherwise it counts the opaque pixels in a histogram of bins, starts with one Box around
// them and keeps splitting the most crowded box that spans several bins. Each final box becomes
// one average colour, and a table from bin to colour rewrites the pixels.
constexpr int kLevels = 32; // 5 bits per channel
constexpr int kBins = kLevels * kLevels * kLevels;

// The sums keep the full 8-bit channel values, so a box's average is finer than the 5-bit bins.
struct Bin {
    uint64_t count = 0, r = 0, g = 0, b = 0;
};

// Keeps the top five bits of each channel and ignores alpha: 0xFFFF8000 has levels 31, 16 and 0,
// which gives bin 31 * 1024 + 16 * 32 = 32256.
int BinOf(uint32_t px) {
    return static_cast<int>(((px >> 19) & 0x1F) << 10 | ((px >> 11) & 0x1F) << 5 |
                            ((px >> 3) & 0x1F));
}

struct Box {
    // Both ends are inclusive, and a new box covers the whole colour cube.
    std::array<int, 3> lo{0, 0, 0}, hi{kLevels - 1, kLevels - 1, kLevels - 1};
    uint64_t count = 0;
};

template <typename F> void ForEachBin(const Box& box, F f) {
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                f(r << 10 | g << 5 | b, r, g, b);
}

// Shrinks the box to the bins it really holds and counts its pixels.
void Tighten(Box& box, const std::vector<Bin>& bins) {
    std::array<int, 3> lo{kLevels, kLevels, kLevels}, hi{-1, -1, -1};
    uint64_t count = 0;
    ForEachBin(box, [&](int i, int r, int g, int b) {
        if (!bins[i].count)
            return;
        count += bins[i].count;
        int c[3] = {r, g, b};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    });
    box.count = count;
    if (count) {
        box.lo = lo;
        box.hi = hi;
    }
}

// Splits the box on its longest side where half of its pixels lie on either side.
bool Split(Box& box, Box& other, const std::vector<Bin>& bins) {
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis])
            axis = k;
    if (box.hi[axis] == box.lo[axis])
        return false;
    std::array<uint64_t, kLevels> slice{};
    ForEachBin(box, [&](int i, int r, int g, int b) {
        int c[3] = {r, g, b};
        slice[c[axis]] += bins[i].count;
    });
    uint64_t seen = 0;
    int cut = box.lo[axis];
    // Stopping at hi - 1 leaves the upper part at least one slice. Counts 60, 20, 20 cut after the
    // first slice; counts 10, 5, 85 cut after the second, giving 15 and 85.
    for (; cut < box.hi[axis] - 1; ++cut) {
        seen += slice[cut];
        if (seen * 2 >= box.count)
            break;
    }
    // Copied before the box is narrowed, so both parts keep its limits on the other two axes.
    other = box;
    box.hi[axis] = cut;
    other.lo[axis] = cut + 1;
    Tighten(box, bins);
    Tighten(other, bins);
    return true;
}

} // namespace

void ReduceToPalette(std::vector<uint32_t>& pixels) {
    // Transparency becomes all or nothing, as a palette image has it.
    bool transparent = false;
    for (uint32_t& px : pixels) {
        if ((px >> 24) < 0x80) {
            px = 0;
            transparent = true;
        } else {
            px |= 0xFF000000u;
        }
    }
    std::unordered_set<uint32_t> distinct;
    for (uint32_t px : pixels) {
        // All transparent pixels are 0 by now and count as one colour. The loop ends at the 257th,
        // which keeps the set small.
        distinct.insert(px);
        if (distinct.size() > 256)
            break;
    }
    if (distinct.size() <= 256)
        return;

    std::vector<Bin> bins(kBins);
    for (uint32_t px : pixels) {
        // Transparent pixels would otherwise count as black and pull that bin's share of the
        // palette.
        if (!(px >> 24))
            continue;
        Bin& bin = bins[BinOf(px)];
        ++bin.count;
        bin.r += (px >> 16) & 0xFF;
        bin.g += (px >> 8) & 0xFF;
        bin.b += px & 0xFF;
    }
    // One entry is kept back for the transparent colour when it occurs.
    std::size_t maxColours = transparent ? 255 : 256;
    std::vector<Box> boxes(1);
    Tighten(boxes[0], bins);
    while (boxes.size() < maxColours) {
        // The most crowded box that can still be split.
        std::size_t pick = boxes.size();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            if (b.lo == b.hi)
                continue;
            if (pick == boxes.size() || b.count > boxes[pick].count)
                pick = i;
        }
        // Every box is down to a single bin, so the palette stays smaller: 300 colours lying in
        // three bins end as three.
        if (pick == boxes.size())
            break;
        Box other;
        if (!Split(boxes[pick], other, bins))
            break;
        boxes.push_back(other);
    }

    std::vector<uint32_t> colourOfBin(kBins, 0xFF000000u);
    for (const Box& box : boxes) {
        uint64_t n = 0, r = 0, g = 0, b = 0;
        ForEachBin(box, [&](int i, int, int, int) {
            n += bins[i].count;
            r += bins[i].r;
            g += bins[i].g;
            b += bins[i].b;
        });
        if (!n)
            continue;
        // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 = 3.
        uint32_t colour = 0xFF000000u | uint32_t((r + n / 2) / n) << 16 |
                          uint32_t((g + n / 2) / n) << 8 | uint32_t((b + n / 2) / n);
        ForEachBin(box, [&](int i, int, int, int) { colourOfBin[i] = colour; });
    }
    for (uint32_t& px : pixels)
        if (px >> 24)
            px = colourOfBin[BinOf(px)];
}

} // namespace image
