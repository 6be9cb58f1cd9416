// Libraries opened when first needed rather than at program start: each library linked
// at start is mapped, relocated and searched for symbols in every session, whether or
// not the session uses it. A loader defines the library's functions the program calls
// and forwards them to the copy opened here.
#pragma once
#include <dlfcn.h>

#include <atomic>
#include <forward_list>
#include <mutex>
#include <string>

namespace lazylib {

// Opens `file` (RTLD_NOW, its symbols kept to itself); on failure says so on the error
// output, naming `what` it is for, and answers null. The library stays open.
void* Open(const char* file, const char* what);

// Looks up `name` in `lib` (and the libraries it needs) into `slot`; false when missing.
template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// A library's table of functions, opened on the first Get from the file named at the
// start (or since by SetFile, which the tests of a missing library use). Get is cheap
// once the library is open or known missing; a table once handed out stays valid for the
// rest of the program.
template <typename Api> class Table {
  public:
    using Binder = bool (*)(void* lib, Api& api);
    Table(const char* file, const char* what, Binder bind)
        : m_default(file), m_what(what), m_bind(bind), m_file(file) {}

    const Api* Get() {
        if (const Api* api = m_api.load(std::memory_order_acquire))
            return api;
        if (m_tried.load(std::memory_order_acquire))
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_tried.load(std::memory_order_relaxed)) {
            m_api.store(Open(), std::memory_order_release);
            m_tried.store(true, std::memory_order_release);
        }
        return m_api.load(std::memory_order_acquire);
    }

    void SetFile(const char* file) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_file = file ? file : m_default;
        m_api.store(nullptr, std::memory_order_release);
        m_tried.store(false, std::memory_order_release);
    }

  private:
    const Api* Open() {
        void* lib = lazylib::Open(m_file.c_str(), m_what);
        if (!lib)
            return nullptr;
        Api& api = m_tables.emplace_front();
        if (m_bind(lib, api))
            return &api;
        m_tables.pop_front();
        dlclose(lib);
        return nullptr;
    }

    const char* m_default;
    const char* m_what;
    Binder m_bind;
    std::mutex m_mutex; // guards the file name, the tables and the opening
    std::string m_file;
    std::forward_list<Api> m_tables;
    std::atomic<bool> m_tried{false};
    std::atomic<const Api*> m_api{nullptr};
};

} // namespace lazylib
