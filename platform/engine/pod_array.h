// A growable array of plain records (trivially copyable) for the engine's big per-page
// tables: document nodes, boxes, lines, fragments, words.
//
// It reads like std::vector, but a large store is a private mapping that grows in place
// (mremap): growing never holds the old and the new store at once, as a vector's
// doubling does (half again a table's size, at the moment the page is largest), and the
// room a doubling leaves is not resident until it is written. Small stores come from
// malloc, so a page of a few boxes costs no page of its own.
#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

namespace pod_store {
// A store of more bytes than this is mapped pages rather than malloc'd. A mapped store
// is whole pages, at least one page more than this, so the records it holds still
// take more than this when the page size is no multiple of the record's.
constexpr size_t kMappedBytes = 128 * 1024;
// Room for `want` bytes, keeping the first `used` of `old` (of `old_capacity` bytes,
// as an earlier call answered); `capacity` gets the bytes the new store holds. Throws
// std::bad_alloc when no memory is left.
void* Resize(void* old, size_t old_capacity, size_t used, size_t want, size_t& capacity);
void Free(void* store, size_t capacity);
} // namespace pod_store

template <class T> class PodArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "PodArray holds plain records only");
    static_assert(sizeof(T) <= 4096, "records smaller than a page");

  public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    PodArray() = default;
    explicit PodArray(size_t n) { resize(n); }
    PodArray(size_t n, const T& value) { resize(n, value); }
    PodArray(std::initializer_list<T> items) { assign(items.begin(), items.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    PodArray(It first, It last) {
        assign(first, last);
    }
    PodArray(const PodArray& o) { assign(o.begin(), o.end()); }
    PodArray(PodArray&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)) {}
    PodArray& operator=(const PodArray& o) {
        if (this != &o)
            assign(o.begin(), o.end());
        return *this;
    }
    PodArray& operator=(PodArray&& o) noexcept {
        if (this != &o) {
            Release();
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
            capacity_ = std::exchange(o.capacity_, 0);
        }
        return *this;
    }
    ~PodArray() { Release(); }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    const T* cbegin() const { return data_; }
    const T* cend() const { return data_ + size_; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity_)
            Grow(n);
    }
    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value; // `value` may lie in the store that moves
            Grow(size_ + 1);
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
    }
    template <class... Args> T& emplace_back(Args&&... args) {
        if (size_ == capacity_)
            Grow(size_ + 1);
        return *new (data_ + size_++) T{std::forward<Args>(args)...};
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void resize(size_t n) {
        reserve(n);
        for (size_t i = size_; i < n; ++i)
            new (data_ + i) T();
        size_ = n;
    }
    void resize(size_t n, const T& value) {
        const T copy = value;
        reserve(n);
        for (size_t i = size_; i < n; ++i)
            data_[i] = copy;
        size_ = n;
    }
    void shrink_to_fit() {
        if (capacity_ == size_)
            return;
        if (size_ == 0) {
            Release();
            return;
        }
        size_t capacity = 0;
        data_ = static_cast<T*>(pod_store::Resize(data_, capacity_ * sizeof(T), size_ * sizeof(T),
                                                  size_ * sizeof(T), capacity));
        capacity_ = capacity / sizeof(T);
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last) {
        clear();
        insert(end(), first, last);
    }
    void assign(size_t n, const T& value) {
        const T copy = value;
        clear();
        resize(n, copy);
    }

    T* erase(const T* first, const T* last) {
        T* at = data_ + (first - data_);
        const size_t n = size_t(last - first);
        if (n)
            std::memmove(static_cast<void*>(at), at + n,
                         (size_ - size_t(at - data_) - n) * sizeof(T));
        size_ -= n;
        return at;
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }
    T* insert(const T* pos, const T& value) {
        const T copy = value;
        T* at = Open(size_t(pos - data_), 1);
        *at = copy;
        return at;
    }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    T* insert(const T* pos, It first, It last) {
        const size_t index = size_t(pos - data_);
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            const size_t n = size_t(std::distance(first, last));
            if (n == 0)
                return data_ + index;
            // A source inside this store moves when it grows or the gap opens: copy it first.
            bool stage = size_ + n > capacity_;
            if constexpr (std::is_pointer_v<It>)
                stage = stage || (std::less_equal<const T*>()(data_, first) &&
                                  std::less<const T*>()(first, data_ + size_));
            if (stage) {
                PodArray copy;
                copy.Grow(n);
                for (; first != last; ++first)
                    copy.data_[copy.size_++] = *first;
                T* at = Open(index, n);
                std::memcpy(static_cast<void*>(at), copy.data_, n * sizeof(T));
                return at;
            }
            T* at = Open(index, n);
            for (T* p = at; first != last; ++first, ++p)
                *p = *first;
            return at;
        } else {
            for (size_t i = index; first != last; ++first, ++i)
                insert(data_ + i, *first);
            return data_ + index;
        }
    }

    bool operator==(const PodArray& o) const {
        if (size_ != o.size_)
            return false;
        for (size_t i = 0; i < size_; ++i)
            if (!(data_[i] == o.data_[i]))
                return false;
        return true;
    }

  private:
    // Room for at least `n` records, twice the present room when that is more.
    void Grow(size_t n) {
        size_t want = capacity_ * 2;
        if (want < n)
            want = n;
        if (want < 4)
            want = 4;
        size_t capacity = 0;
        data_ = static_cast<T*>(pod_store::Resize(data_, capacity_ * sizeof(T), size_ * sizeof(T),
                                                  want * sizeof(T), capacity));
        capacity_ = capacity / sizeof(T);
    }
    // Makes a gap of `n` records at `index`; answers its start.
    T* Open(size_t index, size_t n) {
        reserve(size_ + n);
        T* at = data_ + index;
        std::memmove(static_cast<void*>(at + n), at, (size_ - index) * sizeof(T));
        size_ += n;
        return at;
    }
    void Release() {
        if (data_)
            pod_store::Free(data_, capacity_ * sizeof(T));
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

} // namespace engine
