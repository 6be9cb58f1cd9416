// Zero-filled data blocks, with failure injection for tests.
#include "platform/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<bool> g_failActive{false};
std::atomic<std::size_t> g_failMinSize{0};
std::atomic<int> g_failAllow{0};

bool ShouldFail(std::size_t size) {
    if (!g_failActive.load() || size < g_failMinSize.load())
        return false;
    return g_failAllow.fetch_sub(1) <= 0;
}
} // namespace

void* AllocZeroedBlock(std::size_t size) {
    if (ShouldFail(size))
        return nullptr;
    return std::calloc(size ? size : 1, 1);
}

void* GrowZeroedBlock(void* block, std::size_t oldSize, std::size_t newSize) {
    if (newSize <= oldSize)
        return block;
    if (ShouldFail(newSize))
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown)
        return nullptr;
    std::memset(static_cast<char*>(grown) + oldSize, 0, newSize - oldSize);
    return grown;
}

void FreeBlock(void* block) {
    std::free(block);
}

ScopedAllocFailure::ScopedAllocFailure(std::size_t minSize, int allowFirst) {
    g_failMinSize = minSize;
    g_failAllow = allowFirst;
    g_failActive = true;
}

ScopedAllocFailure::~ScopedAllocFailure() {
    g_failActive = false;
}
