// Zero-filled memory blocks for transfer data. Tests can make allocations fail.
#pragma once
#include <cstddef>

// A zero-filled block of `size` bytes, or null when none can be had.
void* AllocZeroedBlock(std::size_t size);
// A block grown to `newSize` bytes keeping the first `oldSize`, the rest zero; null
// (and the old block left alone) when none can be had.
void* GrowZeroedBlock(void* block, std::size_t oldSize, std::size_t newSize);
void FreeBlock(void* block);

// While alive, every allocation whose size is at least `minSize` fails (after
// `allowFirst` allocations of that size succeeded).
class ScopedAllocFailure {
  public:
    explicit ScopedAllocFailure(std::size_t minSize = 0, int allowFirst = 0);
    ~ScopedAllocFailure();
};
