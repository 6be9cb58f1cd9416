// Every supported format decodes the test pattern: red, green, blue and white
// quarters, the right way up, with transparency where the file has it.
#include "image_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Pixels are 0xAARRGGBB, so the opaque colours have 0xFF in the top byte, while kClear is zero in
// alpha and colour alike.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kClear = 0;

struct PatternCase {
    const char* file;
    int tolerance; // per channel, for lossy formats
    uint32_t topLeft, topRight, bottomLeft, bottomRight;
};

// The file names also become test names, so they must stay distinct once punctuation is replaced.
// pal1.bmp has one bit per pixel and so two colours: its left and right quarters are the same.
const PatternCase kPatternCases[] = {
    {"rgb.png", 0, kRed, kGreen, kBlue, kWhite},
    {"interlaced.png", 0, kRed, kGreen, kBlue, kWhite},
    {"rgba.png", 0, kClear, kGreen, kClear, kWhite},
    {"palette.png", 0, kRed, kClear, kBlue, kWhite},
    {"pattern.gif", 0, kRed, kGreen, kBlue, kWhite},
    {"interlaced.gif", 0, kRed, kGreen, kBlue, kWhite},
    {"animated.gif", 0, kRed, kClear, kBlue, kWhite},
    {"baseline.jpg", 12, kRed, kGreen, kBlue, kWhite},
    {"progressive.jpg", 12, kRed, kGreen, kBlue, kWhite},
    {"rgb24.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"core24.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"bitfields32.bmp", 0, kClear, kGreen, kClear, kWhite},
    {"rgb565.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"pal8.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"pal4.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"pal2.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"pal1.bmp", 0, kRed, kRed, kBlue, kBlue},
    {"rle8.bmp", 0, kRed, kGreen, kBlue, kWhite},
    {"rle4.bmp", 0, kRed, kGreen, kBlue, kWhite},
};

// Compares the pixels byte by byte. With tolerance 12, 0xFFF50A00 passes for kRed (off by 10, 10
// and 0), while 0xFFF00000 is off by 15 in red and fails. Two fully transparent pixels match
// whatever their colour bits, which can't be seen.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    if ((a >> 24) == 0 && (b >> 24) == 0)
        return true; // both transparent
    for (int shift = 0; shift < 32; shift += 8) {
        // The values must be signed: as uint32_t, 0 - 255 would wrap to a huge number. Shift 24
        // takes in alpha, so a clear pixel against an opaque one is off by 255 and fails.
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance)
            return false;
    }
    return true;
}

class PatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, DecodesQuartersInPlace) {
    const PatternCase& c = GetParam();
    Bytes bytes = ReadFixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    Bitmap bitmap;
    ASSERT_EQ(Decode(bytes, bitmap), kImageOk);
    // The size must be right before the loops run, as PixelAt indexes without a check.
    ASSERT_EQ(bitmap.width, 16);
    ASSERT_EQ(bitmap.height, 12);
    ASSERT_EQ(bitmap.pixels.size(), 16u * 12u);
    // Every pixel of a quarter, not only one sample, so a shifted row shows.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            bool top = y < 6, left = x < 8;
            uint32_t want =
                top ? (left ? c.topLeft : c.topRight) : (left ? c.bottomLeft : c.bottomRight);
            // JPEG blurs the edges between quarters; look only inside them.
            bool edge = c.tolerance && (x == 7 || x == 8 || y == 5 || y == 6);
            // For a JPEG this leaves 14 x 10 = 140 of the 192 pixels to check; with tolerance 0
            // all of them are checked.
            if (!edge) {
                ASSERT_TRUE(Near(PixelAt(bitmap, x, y), want, c.tolerance))
                    << c.file << " at " << x << "," << y << std::hex << ": 0x"
                    << PixelAt(bitmap, x, y) << " wanted 0x" << want;
            }
        }
}

// The same pixels whether the data comes at once, a byte per call or through a
// small caller buffer.
TEST_P(PatternTest, SameResultForEveryDelivery) {
    Bytes bytes = ReadFixture(GetParam().file);
    Bitmap whole, single, buffered;
    ASSERT_EQ(Decode(bytes, whole), kImageOk);
    DecodeOptions oneByte;
    // Each call then returns one byte however much is asked for, so a short read must not be taken
    // for the end of the data.
    oneByte.chunk = 1;
    ASSERT_EQ(Decode(bytes, single, oneByte), kImageOk);
    uint8_t small[64];
    DecodeOptions caller;
    caller.buffer = small;
    caller.bufferSize = sizeof small;
    // Seven bytes per call leave the 64-byte buffer partly filled, so the decoder must go by the
    // returned count and not by the buffer size.
    caller.chunk = 7;
    ASSERT_EQ(Decode(bytes, buffered, caller), kImageOk);
    // Equality holds for JPEG too: the tolerance is for the distance from the ideal pattern, not
    // for differences between two decodes of the same bytes.
    EXPECT_EQ(single.pixels, whole.pixels);
    EXPECT_EQ(buffered.pixels, whole.pixels);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PatternTest, testing::ValuesIn(kPatternCases),
                         [](const testing::TestParamInfo<PatternCase>& info) {
                             // gtest accepts only letters, digits and underscores here, so rgb.png
                             // runs as rgb_png.
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(ImageFormats, SixteenBitGreyRampRunsBlackToWhite) {
    Bitmap bitmap;
    ASSERT_EQ(Decode(ReadFixture("grey16.png"), bitmap), kImageOk);
    EXPECT_EQ(PixelAt(bitmap, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(bitmap, 15, 11), 0xFFFFFFFFu);
    // In mid-ramp a range will do, 0x61 to 0x9F, so the rounding from 16 to 8 bits doesn't matter.
    uint32_t mid = PixelAt(bitmap, 8, 3);
    EXPECT_EQ(mid & 0xFF, (mid >> 8) & 0xFF); // grey stays grey
    EXPECT_GT(mid & 0xFF, 0x60u);
    EXPECT_LT(mid & 0xFF, 0xA0u);
}

TEST(ImageFormats, GreyJpegComesOutGrey) {
    Bitmap bitmap;
    ASSERT_EQ(Decode(ReadFixture("grey.jpg"), bitmap), kImageOk);
    ASSERT_EQ(bitmap.width, 16);
    for (uint32_t px : bitmap.pixels) {
        ASSERT_EQ(px >> 24, 0xFFu);
        ASSERT_EQ(px & 0xFF, (px >> 16) & 0xFF);
    }
    EXPECT_GT(PixelAt(bitmap, 15, 11) & 0xFF, 0xF0u); // white stays white
}

TEST(ImageFormats, GifFrameIsPlacedOnItsScreen) {
    Bitmap bitmap;
    ASSERT_EQ(Decode(ReadFixture("offset.gif"), bitmap), kImageOk);
    ASSERT_EQ(bitmap.width, 8);
    ASSERT_EQ(bitmap.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The frame covers 4 x 4 pixels at (2, 3). The bitmap has the size of the 8 x 8
            // screen, and what the frame doesn't cover stays clear.
            bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(PixelAt(bitmap, x, y), inside ? kBlue : kClear) << x << "," << y;
        }
}

TEST(ImageFormats, RunLengthDeltasAndBitmapEndLeaveTransparentPixels) {
    // Bottom row: two pixels of colour 1; a delta one right and one up; one pixel of
    // colour 0 at x = 3; the bitmap ends, so the top row stays empty.
    Bytes bmp = MakeRle8(4, 3, {0xFF0000, 0x0000FF}, {2, 1, 0, 2, 1, 1, 1, 0, 0, 1});
    Bitmap bitmap;
    ASSERT_EQ(Decode(bmp, bitmap), kImageOk);
    // Top row first, while the data starts with the bottom row, so the run {2, 1} lands in the
    // last line here. Colour 0 is red, so a skipped pixel filled from palette entry 0 by mistake
    // would show.
    const uint32_t want[3][4] = {{kClear, kClear, kClear, kClear},
                                 {kClear, kClear, kClear, kRed},
                                 {kBlue, kBlue, kClear, kClear}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(bitmap, x, y), want[y][x]) << x << "," << y;
}

TEST(ImageFormats, ProgressReportsEverySourceRow) {
    Bytes bytes = ReadFixture("rgb24.bmp");
    MemorySource src{&bytes};
    struct Seen {
        uint32_t last = 0, total = 0, calls = 0;
    } seen;
    DecompressImageInfo info;
    info.getData = [](void* b, std::size_t n, void* p) {
        // The progress callback shares the parameter: reach the source through it.
        return MemorySource::Get(b, n, static_cast<std::pair<MemorySource*, Seen*>*>(p)->first);
    };
    // Both callbacks cast param back from void*, so this type must match their casts exactly, and
    // the pair must live until the decode returns.
    std::pair<MemorySource*, Seen*> both{&src, &seen};
    info.param = &both;
    info.progress = [](uint32_t done, uint32_t total, void* p) {
        Seen* s = static_cast<std::pair<MemorySource*, Seen*>*>(p)->second;
        EXPECT_GT(done, s->last);
        s->last = done;
        s->total = total;
        ++s->calls;
    };
    Bitmap bitmap;
    ASSERT_EQ(DecompressImageIndirect(info, bitmap), kImageOk);
    EXPECT_EQ(seen.total, 12u);
    EXPECT_EQ(seen.last, 12u);
    // Twelve calls, each higher than the one before, that start above 0 and end at 12 can only be
    // 1 to 12: no row is left out or reported twice.
    EXPECT_EQ(seen.calls, 12u);
}

} // namespace
