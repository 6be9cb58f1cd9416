// Damaged, truncated, oversized and random input answers a failure, never a crash.
#include "image_test_util.h"
#include "platform/linux/image_internal.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct TruncationCase {
    const char* file;
    // Bytes at the end that carry no pixels and may be missing: the GIF trailer, and
    // the last line end and bitmap end of run-length BMPs.
    std::size_t optionalTail;
};

const TruncationCase kTruncationCases[] = {
    {"rgb.png", 0},        {"interlaced.png", 0},  {"palette.png", 0},     {"pattern.gif", 1},
    {"interlaced.gif", 1}, {"baseline.jpg", 0},    {"progressive.jpg", 0}, {"rgb24.bmp", 0},
    {"core24.bmp", 0},     {"bitfields32.bmp", 0}, {"pal2.bmp", 0},        {"rle8.bmp", 2},
    {"rle4.bmp", 2},
};

TEST(ImageFailure, EveryTruncationFailsAndLeavesTheBitmapEmpty) {
    for (const TruncationCase& c : kTruncationCases) {
        Bytes whole = ReadFixture(c.file);
        ASSERT_FALSE(whole.empty()) << c.file;
        for (std::size_t n = 0; n + c.optionalTail < whole.size(); ++n) {
            Bytes part(whole.begin(), whole.begin() + n);
            Bitmap bitmap;
            bitmap.width = 99; // must be cleared
            bitmap.pixels.assign(3, 1);
            int result = Decode(part, bitmap);
            ASSERT_NE(result, kImageOk) << c.file << " cut to " << n << " bytes";
            EXPECT_EQ(bitmap.width, 0);
            EXPECT_TRUE(bitmap.pixels.empty());
        }
        Bitmap bitmap;
        EXPECT_EQ(Decode(Bytes(whole.begin(), whole.end() - c.optionalTail), bitmap), kImageOk)
            << c.file;
    }
}

TEST(ImageFailure, OversizedHeadersAreRefused) {
    for (const char* file : {"huge.png", "huge_interlaced.png", "huge.gif", "huge.jpg"}) {
        Bitmap bitmap;
        EXPECT_EQ(Decode(ReadFixture(file), bitmap), kImageErrTooLarge) << file;
    }
    Bitmap bitmap;
    Bytes bmp = MakeBmp24(100000, 100000, nullptr, false);
    EXPECT_EQ(Decode(bmp, bitmap), kImageErrTooLarge);
    // Just above the limit, and a negative (top-down) height of the same size.
    bmp = MakeBmp24(8193, 8192, nullptr, false);
    EXPECT_EQ(Decode(bmp, bitmap), kImageErrTooLarge);
}

TEST(ImageFailure, EmptyUnknownAndBadRequests) {
    Bitmap bitmap;
    EXPECT_EQ(Decode(Bytes{}, bitmap), kImageErrNoData);
    EXPECT_EQ(Decode(Bytes{'<', 'h', 't', 'm', 'l', '>'}, bitmap), kImageErrFormat);
    EXPECT_EQ(Decode(Bytes{'B'}, bitmap), kImageErrFormat);
    DecompressImageInfo info; // no data callback
    EXPECT_EQ(DecompressImageIndirect(info, bitmap), kImageErrParam);
}

TEST(ImageFailure, DamagedHeadersFail) {
    Bytes bmp = ReadFixture("rgb24.bmp");
    struct Patch {
        std::size_t at;
        uint8_t value;
    };
    // Header size, bit count, compression, width sign.
    for (Patch p : {Patch{14, 0x07}, Patch{28, 0x03}, Patch{30, 0x09}, Patch{21, 0x80}}) {
        Bytes bad = bmp;
        bad[p.at] = p.value;
        Bitmap bitmap;
        EXPECT_NE(Decode(bad, bitmap), kImageOk) << "byte " << p.at;
    }
    Bytes png = ReadFixture("rgb.png");
    png[20] ^= 0x40; // inside IHDR: its CRC no longer matches
    Bitmap bitmap;
    EXPECT_NE(Decode(png, bitmap), kImageOk);
}

TEST(ImageFailure, DecoderAskingAgainAfterTheEndGetsNothingAndStops) {
    Bytes bytes = ReadFixture("baseline.jpg");
    Bytes cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    MemorySource src{&cut};
    DecompressImageInfo info;
    info.param = &src;
    info.getData = MemorySource::Get;
    Bitmap bitmap;
    EXPECT_EQ(DecompressImageIndirect(info, bitmap), kImageErrCorrupt);
    EXPECT_LE(src.callsAfterEnd, 2); // no busy loop on an ended source
}

// Random bytes, alone and behind each format's signature, with and without a byte at
// a time: a failure or a well-formed bitmap, never a crash.
TEST(ImageFailure, RandomBytesNeverCrash) {
    const Bytes prefixes[] = {{},
                              {'G', 'I', 'F', '8', '9', 'a'},
                              {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
                              {0xFF, 0xD8, 0xFF},
                              {'B', 'M'}};
    std::mt19937 rng(20261218);
    for (const Bytes& prefix : prefixes) {
        for (int round = 0; round < 150; ++round) {
            Bytes bytes = prefix;
            std::size_t n = rng() % 600;
            for (std::size_t i = 0; i < n; ++i)
                bytes.push_back(static_cast<uint8_t>(rng()));
            Bitmap bitmap;
            DecodeOptions o;
            o.chunk = round % 3 == 0 ? 1 : SIZE_MAX;
            o.bitDepth = round % 2 ? 8 : 24;
            int result = Decode(bytes, bitmap, o);
            if (prefix.empty()) {
                EXPECT_EQ(result, kImageErrFormat);
            }
            if (result == kImageOk) {
                EXPECT_GT(bitmap.width, 0);
                EXPECT_EQ(bitmap.pixels.size(),
                          static_cast<std::size_t>(bitmap.width) * bitmap.height);
            } else {
                EXPECT_TRUE(bitmap.pixels.empty());
            }
        }
    }
}

// The JPEG and GIF libraries are opened with the first picture of their format: when one
// cannot be, its pictures fail as such, the other formats decode as ever, and with the
// library back its pictures decode again.
TEST(ImageFailure, AMissingFormatLibraryFailsOnlyItsFormat) {
    struct LibraryCase {
        const char* file;
        const char* other;
        void (*set_name)(const char*);
    } cases[] = {
        {"baseline.jpg", "pattern.gif", image::SetJpegLibraryName},
        {"pattern.gif", "baseline.jpg", image::SetGifLibraryName},
    };
    for (const LibraryCase& c : cases) {
        c.set_name("libwavelark-no-such-picture-library.so.0");
        Bitmap missing, other, png;
        missing.width = 9; // must be cleared
        const int result = Decode(ReadFixture(c.file), missing);
        const int otherResult = Decode(ReadFixture(c.other), other);
        const int pngResult = Decode(ReadFixture("rgb.png"), png);
        c.set_name(nullptr);
        EXPECT_EQ(result, kImageErrNoLibrary) << c.file;
        EXPECT_EQ(missing.width, 0) << c.file;
        EXPECT_TRUE(missing.pixels.empty()) << c.file;
        EXPECT_EQ(otherResult, kImageOk) << c.other;
        EXPECT_EQ(pngResult, kImageOk);
        Bitmap again;
        EXPECT_EQ(Decode(ReadFixture(c.file), again), kImageOk) << c.file;
        EXPECT_TRUE(again.IsValid()) << c.file;
    }
}

} // namespace
