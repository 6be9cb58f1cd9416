// The zero-filled data blocks: heap blocks and blocks that are mappings of their own,
// grown across that line, keep their data and are zero everywhere else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/memory.h"

namespace {

bool AllZero(const void* block, std::size_t from, std::size_t to) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (std::size_t i = from; i < to; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

void Fill(void* block, std::size_t size, uint8_t seed) {
    auto* p = static_cast<uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = static_cast<uint8_t>(seed + i * 7 + 1) | 1;
}

bool Holds(const void* block, std::size_t size, uint8_t seed) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != (static_cast<uint8_t>(seed + i * 7 + 1) | 1))
            return false;
    return true;
}

TEST(MemoryTest, NewBlocksAreZeroAndWritableToTheLastByte) {
    for (std::size_t size : {0u, 1u, 10000u, (256u << 10) - 1, 256u << 10, 5u << 20}) {
        auto* block = static_cast<uint8_t*>(AllocZeroedBlock(size));
        ASSERT_TRUE(block) << size;
        std::size_t usable = size ? size : 1;
        EXPECT_TRUE(AllZero(block, 0, usable)) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        Fill(block, usable, 3);
        EXPECT_TRUE(Holds(block, usable, 3)) << size;
        FreeBlock(block);
    }
    FreeBlock(nullptr);
}

TEST(MemoryTest, GrownBlocksKeepTheDataAndAreZeroBeyondIt) {
    struct Case {
        std::size_t first, kept, grown; // allocated, handed to the growth as used, asked
    } cases[] = {
        {10000, 10000, 20000},          // heap to heap
        {200000, 200000, 400000},       // heap to a mapping
        {300000, 300000, 300001},       // inside the mapping's last page
        {1u << 20, 1u << 20, 8u << 20}, // a mapping grown by mremap
        {1u << 20, 1000, 3u << 20},     // bytes past the kept part are cleared
        {10000, 5000, 9000},            // heap block inside its own size
        {600000, 400000, 500000},       // mapping inside its own size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.kept << " " << c.grown);
        void* block = AllocZeroedBlock(c.first);
        ASSERT_TRUE(block);
        Fill(block, c.first, 9); // the caller wrote past what it hands over as kept
        Fill(block, c.kept, 5);
        auto* grown = static_cast<uint8_t*>(GrowZeroedBlock(block, c.kept, c.grown));
        ASSERT_TRUE(grown);
        EXPECT_TRUE(Holds(grown, c.kept, 5));
        EXPECT_TRUE(AllZero(grown, c.kept, c.grown));
        grown[c.grown - 1] = 1;
        FreeBlock(grown);
    }
    // Smaller or equal sizes answer the block as it is.
    void* block = AllocZeroedBlock(500000);
    EXPECT_EQ(GrowZeroedBlock(block, 500000, 100), block);
    FreeBlock(block);
}

TEST(MemoryTest, AFailedGrowthLeavesTheBlockAlone) {
    for (std::size_t size : {10000u, 1u << 20}) {
        void* block = AllocZeroedBlock(size);
        ASSERT_TRUE(block);
        Fill(block, size, 1);
        {
            ScopedAllocFailure failure(size + 1);
            EXPECT_EQ(GrowZeroedBlock(block, size, size * 4), nullptr);
            EXPECT_EQ(AllocZeroedBlock(size * 2), nullptr);
            // Below the size that fails, blocks are still had.
            void* small = AllocZeroedBlock(size);
            EXPECT_TRUE(small);
            FreeBlock(small);
        }
        EXPECT_TRUE(Holds(block, size, 1));
        // A size no system can give fails cleanly.
        EXPECT_EQ(GrowZeroedBlock(block, size, SIZE_MAX - 8), nullptr);
        EXPECT_EQ(AllocZeroedBlock(SIZE_MAX - 8), nullptr);
        EXPECT_TRUE(Holds(block, size, 1));
        FreeBlock(block);
    }
}

} // namespace
