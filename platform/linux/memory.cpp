// Zero-filled data blocks, with failure injection for tests.
//
// Large blocks are mappings of their own: their pages come from the system already
// zero and are only touched when data is written into them, a grown block keeps its
// pages where they are (mremap moves the page tables, not the bytes), and a freed block
// goes back to the system at once instead of raising the heap's high-water mark. Small
// blocks come from the heap. A header in front of each block says which it is.
#include "platform/memory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_failActive{false};
std::atomic<std::size_t> g_failMinSize{0};
std::atomic<int> g_failAllow{0};

bool ShouldFail(std::size_t size) {
    if (!g_failActive.load() || size < g_failMinSize.load())
        return false;
    return g_failAllow.fetch_sub(1) <= 0;
}

// In front of every block; 16 bytes keep the data as aligned as malloc's.
struct alignas(16) BlockHeader {
    std::size_t mapped; // length of the mapping, header included; 0 for a heap block
    std::size_t unused;
};
constexpr std::size_t kHeader = sizeof(BlockHeader);

// From this size on a block is a mapping of its own. Under AddressSanitizer every
// block stays on the heap, where reads and writes past its end are caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMapThreshold = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kMapThreshold = SIZE_MAX;
#else
constexpr std::size_t kMapThreshold = 256u << 10;
#endif
#else
constexpr std::size_t kMapThreshold = 256u << 10;
#endif
// From this size on a mapping asks for large pages: far fewer page faults to fill it.
constexpr std::size_t kLargePageThreshold = 4u << 20;

BlockHeader* HeaderOf(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kHeader);
}
void* DataOf(void* base) {
    return static_cast<char*>(base) + kHeader;
}

// `size` data bytes plus the header, rounded up to whole pages; 0 when that overflows.
std::size_t MappingLength(std::size_t size) {
    static const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - kHeader - page)
        return 0;
    return (size + kHeader + page - 1) / page * page;
}

void Advise(void* base, std::size_t length) {
    if (length >= kLargePageThreshold)
        madvise(base, length, MADV_HUGEPAGE); // a hint: declined quietly
}

void* MapBlock(std::size_t size) {
    std::size_t length = MappingLength(size);
    if (length == 0)
        return nullptr;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    Advise(base, length);
    static_cast<BlockHeader*>(base)->mapped = length;
    return DataOf(base);
}

void* HeapBlock(std::size_t size) {
    if (size > SIZE_MAX - kHeader)
        return nullptr;
    void* base = std::calloc(size + kHeader, 1);
    if (!base)
        return nullptr;
    static_cast<BlockHeader*>(base)->mapped = 0;
    return DataOf(base);
}
} // namespace

void* AllocZeroedBlock(std::size_t size) {
    if (ShouldFail(size))
        return nullptr;
    if (size == 0)
        size = 1;
    return size >= kMapThreshold ? MapBlock(size) : HeapBlock(size);
}

void* GrowZeroedBlock(void* block, std::size_t oldSize, std::size_t newSize) {
    if (newSize <= oldSize)
        return block;
    if (ShouldFail(newSize))
        return nullptr;
    if (!block)
        return newSize >= kMapThreshold ? MapBlock(newSize) : HeapBlock(newSize);
    BlockHeader* header = HeaderOf(block);
    if (header->mapped) {
        // Only the bytes past `oldSize` inside the present mapping are cleared (a
        // caller may have used them); the pages mremap adds are fresh zero pages.
        std::size_t held = header->mapped - kHeader;
        if (newSize <= held) {
            std::memset(static_cast<char*>(block) + oldSize, 0, newSize - oldSize);
            return block;
        }
        std::size_t length = MappingLength(newSize);
        if (length == 0)
            return nullptr;
        void* base = mremap(header, header->mapped, length, MREMAP_MAYMOVE);
        if (base == MAP_FAILED)
            return nullptr;
        Advise(base, length);
        static_cast<BlockHeader*>(base)->mapped = length;
        char* data = static_cast<char*>(DataOf(base));
        if (oldSize < held)
            std::memset(data + oldSize, 0, held - oldSize);
        return data;
    }
    if (newSize >= kMapThreshold) {
        void* grown = MapBlock(newSize);
        if (!grown)
            return nullptr;
        std::memcpy(grown, block, oldSize);
        std::free(header);
        return grown;
    }
    if (newSize > SIZE_MAX - kHeader)
        return nullptr;
    void* base = std::realloc(header, newSize + kHeader);
    if (!base)
        return nullptr;
    std::memset(static_cast<char*>(DataOf(base)) + oldSize, 0, newSize - oldSize);
    return DataOf(base);
}

void FreeBlock(void* block) {
    if (!block)
        return;
    BlockHeader* header = HeaderOf(block);
    if (header->mapped)
        munmap(header, header->mapped);
    else
        std::free(header);
}

ScopedAllocFailure::ScopedAllocFailure(std::size_t minSize, int allowFirst) {
    g_failMinSize = minSize;
    g_failAllow = allowFirst;
    g_failActive = true;
}

ScopedAllocFailure::~ScopedAllocFailure() {
    g_failActive = false;
}
