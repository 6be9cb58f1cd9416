// The public suffix library (and the international domain name and Unicode libraries it
// needs, about a quarter of a megabyte resident) is opened with the first cookie or
// domain check, not at program start. Without it the public suffix functions answer no
// list, and the caller falls back to taking a single label for a top-level domain.
#include <libpsl.h>

#include <mutex>

#include "platform/linux/lazy_library.h"

namespace {

struct PslApi {
    bool loaded = false;
    const psl_ctx_t* (*builtin)();
    psl_ctx_t* (*latest)(const char*);
    int (*is_public_suffix2)(const psl_ctx_t*, const char*, int);
};

const PslApi& Api() {
    static PslApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = lazylib::Open("libpsl.so.5", "public suffixes");
        api.loaded = lib && lazylib::Bind(lib, "psl_builtin", api.builtin) &&
                     lazylib::Bind(lib, "psl_latest", api.latest) &&
                     lazylib::Bind(lib, "psl_is_public_suffix2", api.is_public_suffix2);
    });
    return api;
}

} // namespace

extern "C" {

const psl_ctx_t* psl_builtin(void) {
    return Api().loaded ? Api().builtin() : nullptr;
}

psl_ctx_t* psl_latest(const char* fname) {
    return Api().loaded ? Api().latest(fname) : nullptr;
}

int psl_is_public_suffix2(const psl_ctx_t* psl, const char* domain, int type) {
    return Api().loaded && psl ? Api().is_public_suffix2(psl, domain, type) : 0;
}

} // extern "C"
