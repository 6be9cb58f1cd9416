// libcurl is loaded when the first HTTP request is made, not at program start: linked
// at start it brings its TLS, LDAP and other libraries into memory (about 8 MB
// resident) even for a session that only shows local pages. The curl functions the
// internet layer calls are defined here and forward to the library opened with dlopen.
#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace {

// Forwards the curl calls of the internet layer to a libcurl opened at run time. The functions at
// the end carry libcurl's own names, so callers use them as if the library were linked in. Each
// asks Api() first, and the first such call from whatever thread opens the library, fills the one
// shared table of pointers and initialises curl. The outcome is settled once for the life of the
// process: either the whole table is usable, or every forwarder answers failure without touching a
// pointer.
struct CurlApi {
    // Has to be tested before a call through the pointers below: after a failed load some or all
    // of them are null.
    bool loaded = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_pause)(CURL*, int);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_setopt)(CURLM*, CURLMoption, ...);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, struct curl_waitfd[], unsigned, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned);
    CURLUcode (*url_get)(CURLU*, CURLUPart, char**, unsigned);
    void (*free)(void*);
};

// The slot's own type gives the cast, so a slot declared with the wrong signature still binds and
// goes wrong only when called. False means the library lacks the symbol.
template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// Threads that arrive during the first call wait in call_once until the table is complete, so
// later reads need no lock. A failed load also counts as done and is not tried again.
const CurlApi& Api() {
    static CurlApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_LOCAL keeps the library's symbols out of the global scope, where these forwarders
        // have the same names. The handle is not closed, because the pointers must stay valid
        // until the process ends.
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            std::fprintf(stderr, "wavelark: cannot load libcurl: %s\n", dlerror());
            return;
        }
        // The chain stops at the first missing symbol and leaves the later slots null. A libcurl
        // without one of these functions is therefore treated like no libcurl at all. A new
        // forwarder needs its slot and a line here.
        bool ok = Bind(lib, "curl_global_init", api.global_init) &&
                  Bind(lib, "curl_easy_init", api.easy_init) &&
                  Bind(lib, "curl_easy_cleanup", api.easy_cleanup) &&
                  Bind(lib, "curl_easy_setopt", api.easy_setopt) &&
                  Bind(lib, "curl_easy_getinfo", api.easy_getinfo) &&
                  Bind(lib, "curl_easy_pause", api.easy_pause) &&
                  Bind(lib, "curl_multi_init", api.multi_init) &&
                  Bind(lib, "curl_multi_cleanup", api.multi_cleanup) &&
                  Bind(lib, "curl_multi_setopt", api.multi_setopt) &&
                  Bind(lib, "curl_multi_add_handle", api.multi_add_handle) &&
                  Bind(lib, "curl_multi_remove_handle", api.multi_remove_handle) &&
                  Bind(lib, "curl_multi_perform", api.multi_perform) &&
                  Bind(lib, "curl_multi_poll", api.multi_poll) &&
                  Bind(lib, "curl_multi_wakeup", api.multi_wakeup) &&
                  Bind(lib, "curl_multi_info_read", api.multi_info_read) &&
                  Bind(lib, "curl_slist_append", api.slist_append) &&
                  Bind(lib, "curl_slist_free_all", api.slist_free_all) &&
                  Bind(lib, "curl_url", api.url) &&
                  Bind(lib, "curl_url_cleanup", api.url_cleanup) &&
                  Bind(lib, "curl_url_set", api.url_set) &&
                  Bind(lib, "curl_url_get", api.url_get) && Bind(lib, "curl_free", api.free);
        // The test of ok comes first because global_init may itself be null. Initialising here,
        // inside call_once, puts it before any handle is made.
        api.loaded = ok && api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!api.loaded)
            std::fprintf(stderr, "wavelark: libcurl could not be set up\n");
    });
    return api;
}

} // namespace

// Without the library every constructor answers none and every call fails, which the
// internet layer reports as an internet error.
extern "C" {

// The flags are not used: Api() has already initialised the library with CURL_GLOBAL_DEFAULT, and
// this only reports how that went.
CURLcode curl_global_init(long flags) {
    return Api().loaded ? CURLE_OK : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    return Api().loaded ? Api().easy_init() : nullptr;
}

// Null is accepted, so cleanup code can run after a failed curl_easy_init.
void curl_easy_cleanup(CURL* handle) {
    if (handle && Api().loaded)
        Api().easy_cleanup(handle);
}

// The one argument after the option has the type its option number's range gives.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    // Returning before va_start leaves no argument list to end.
    if (!Api().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    // A variadic call cannot be passed on as it is, so the argument is read with its real type and
    // handed over again. libcurl numbers options by type: CURLOPT_URL is 10002, not below 10000
    // but below 30000, so it is read as a pointer.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        // Callers must pass a long, such as 1L; a plain int would be read with the wrong size
        // where long is wider.
        long value = va_arg(args, long);
        rc = Api().easy_setopt(handle, option, value);
    } else if (option < CURLOPTTYPE_OFF_T) {
        void* value = va_arg(args, void*); // object and function pointers
        rc = Api().easy_setopt(handle, option, value);
    } else if (option < CURLOPTTYPE_BLOB) {
        // curl_off_t has 64 bits even where long has 32, so it cannot share the first branch.
        curl_off_t value = va_arg(args, curl_off_t);
        rc = Api().easy_setopt(handle, option, value);
    } else {
        void* value = va_arg(args, void*);
        rc = Api().easy_setopt(handle, option, value);
    }
    va_end(args);
    return rc;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!Api().loaded)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*); // every info is written through a pointer
    va_end(args);
    return Api().easy_getinfo(handle, info, out);
}

CURLcode curl_easy_pause(CURL* handle, int bitmask) {
    return Api().loaded ? Api().easy_pause(handle, bitmask) : CURLE_FAILED_INIT;
}

CURLM* curl_multi_init(void) {
    return Api().loaded ? Api().multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return Api().loaded ? Api().multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

// The multi options the internet layer sets are numbers or pointers.
CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
    if (!Api().loaded)
        return CURLM_BAD_HANDLE;
    va_list args;
    va_start(args, option);
    CURLMcode rc;
    // Multi options follow the same numbering: CURLMOPT_MAXCONNECTS is 6 and is read as a long,
    // while callbacks and their data start from 10000 and are read as pointers.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        long value = va_arg(args, long);
        rc = Api().multi_setopt(multi, option, value);
    } else {
        void* value = va_arg(args, void*);
        rc = Api().multi_setopt(multi, option, value);
    }
    va_end(args);
    return rc;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return Api().loaded ? Api().multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return Api().loaded ? Api().multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return Api().loaded ? Api().multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count,
                          int timeoutMs, int* ready) {
    return Api().loaded ? Api().multi_poll(multi, extra, count, timeoutMs, ready)
                        : CURLM_BAD_HANDLE;
}

// Unlike the other multi calls, this one may come from another thread while curl_multi_poll waits
// on the same handle; it ends that wait.
CURLMcode curl_multi_wakeup(CURLM* multi) {
    return Api().loaded ? Api().multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    // Cleared first so that the caller reads a defined count even when no library is there to
    // write it.
    if (queued)
        *queued = 0;
    return Api().loaded ? Api().multi_info_read(multi, queued) : nullptr;
}

// Null means failure and leaves the old list as it was, so the caller must keep its old pointer to
// free it.
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    return Api().loaded ? Api().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (list && Api().loaded)
        Api().slist_free_all(list);
}

CURLU* curl_url(void) {
    return Api().loaded ? Api().url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (handle && Api().loaded)
        Api().url_cleanup(handle);
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* content, unsigned int flags) {
    return Api().loaded ? Api().url_set(handle, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

// On success the string belongs to the caller, who releases it with curl_free. Without the
// library, content is not written.
CURLUcode curl_url_get(CURLU* handle, CURLUPart part, char** content, unsigned int flags) {
    return Api().loaded ? Api().url_get(handle, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

// Strings from curl must go back to the library's own allocator, which need not be the program's.
void curl_free(void* p) {
    if (p && Api().loaded)
        Api().free(p);
}

} // extern "C"
