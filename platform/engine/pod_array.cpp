// The stores of PodArray: malloc for small ones, private anonymous mappings that grow
// and shrink in place for large ones.
#include "platform/engine/pod_array.h"

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace engine::pod_store {

namespace {

size_t PageBytes() {
    static const size_t page = [] {
        const long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? size_t(p) : size_t(4096);
    }();
    return page;
}

bool Mapped(size_t capacity) {
    return capacity > kMappedBytes;
}

void* Map(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    return p;
}

} // namespace

// Each failing path throws before the old store is freed or unmapped, so the caller's records stay
// valid after std::bad_alloc.
void* Resize(void* old, size_t old_capacity, size_t used, size_t want, size_t& capacity) {
    if (!Mapped(want)) {
        if (old && Mapped(old_capacity)) { // back from pages to the heap
            // A size of 0 asks for 1 byte, because malloc(0) may answer null and that would read
            // as out of memory.
            void* p = std::malloc(want ? want : 1);
            if (!p)
                throw std::bad_alloc();
            std::memcpy(p, old, used < want ? used : want);
            munmap(old, old_capacity);
            capacity = want;
            return p;
        }
        void* p = std::realloc(old, want ? want : 1);
        if (!p)
            throw std::bad_alloc();
        capacity = want;
        return p;
    }
    const size_t page = PageBytes();
    // Rounds up to whole pages: with 4096-byte pages, 131073 bytes become 33 pages, or 135168
    // bytes.
    const size_t bytes = (want + page - 1) / page * page;
    capacity = bytes;
    if (!old)
        return Map(bytes);
    if (Mapped(old_capacity)) {
        // PodArray passes whole records times their size, which can fall short of the mapping:
        // 135168 bytes hold 3379 records of 40 bytes, or 135160. Rounding up finds the mapped
        // length again.
        const size_t old_bytes = (old_capacity + page - 1) / page * page;
        if (old_bytes == bytes)
            return old;
        void* p = mremap(old, old_bytes, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        return p;
    }
    // A malloc'd store can't be remapped, so crossing the threshold upwards takes one copy.
    void* p = Map(bytes);
    std::memcpy(p, old, used);
    std::free(old);
    return p;
}

void Free(void* store, size_t capacity) {
    if (Mapped(capacity))
        munmap(store, (capacity + PageBytes() - 1) / PageBytes() * PageBytes());
    else
        std::free(store);
}

} // namespace engine::pod_store
