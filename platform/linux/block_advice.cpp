// Large-page advice for transfer blocks.
#include "platform/block_advice.h"

#include <cstdint>
#include <sys/mman.h>

// Asks the kernel to back the whole, aligned 2 MiB pages inside a block with huge pages, leaving
// partial pages at both ends alone.
void AdviseLargeBlock(void* block, std::size_t size) {
    constexpr std::uintptr_t kLargePage = 2u << 20;
    // Two pages' worth guarantees one whole aligned page wherever the block starts.
    if (!block || size < 2 * kLargePage)
        return;
    auto start = (reinterpret_cast<std::uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kLargePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}
