// The cryptography library is opened when a password is first kept or read, not at
// program start. Without it sodium_init fails, and with it every use of the password
// key (the caller's error path); clearing memory and drawing random bytes still work,
// on the C library's own functions.
#include <sodium.h>

#include <cstring>
#include <mutex>
#include <sys/random.h>

#include "platform/linux/lazy_library.h"

namespace {

struct SodiumApi {
    bool loaded = false;
    int (*init)();
    void (*secretbox_keygen)(unsigned char*);
    int (*secretbox_easy)(unsigned char*, const unsigned char*, unsigned long long,
                          const unsigned char*, const unsigned char*);
    int (*secretbox_open_easy)(unsigned char*, const unsigned char*, unsigned long long,
                               const unsigned char*, const unsigned char*);
    void (*randombytes)(void*, size_t);
};

const SodiumApi& Api() {
    static SodiumApi api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = lazylib::Open("libsodium.so.23", "passwords");
        api.loaded = lib && lazylib::Bind(lib, "sodium_init", api.init) &&
                     lazylib::Bind(lib, "crypto_secretbox_keygen", api.secretbox_keygen) &&
                     lazylib::Bind(lib, "crypto_secretbox_easy", api.secretbox_easy) &&
                     lazylib::Bind(lib, "crypto_secretbox_open_easy", api.secretbox_open_easy) &&
                     lazylib::Bind(lib, "randombytes_buf", api.randombytes);
    });
    return api;
}

// Random bytes from the kernel, for when the library is missing.
void KernelRandom(void* buf, size_t size) {
    auto* p = static_cast<unsigned char*>(buf);
    while (size > 0) {
        const ssize_t n = getrandom(p, size, 0);
        if (n <= 0)
            continue; // interrupted; the kernel's pool never runs dry once set up
        p += n;
        size -= size_t(n);
    }
}

} // namespace

extern "C" {

int sodium_init(void) {
    return Api().loaded ? Api().init() : -1;
}

void crypto_secretbox_keygen(unsigned char k[crypto_secretbox_KEYBYTES]) {
    if (Api().loaded)
        Api().secretbox_keygen(k);
    else
        KernelRandom(k, crypto_secretbox_KEYBYTES);
}

int crypto_secretbox_easy(unsigned char* c, const unsigned char* m, unsigned long long mlen,
                          const unsigned char* n, const unsigned char* k) {
    return Api().loaded ? Api().secretbox_easy(c, m, mlen, n, k) : -1;
}

int crypto_secretbox_open_easy(unsigned char* m, const unsigned char* c, unsigned long long clen,
                               const unsigned char* n, const unsigned char* k) {
    return Api().loaded ? Api().secretbox_open_easy(m, c, clen, n, k) : -1;
}

void randombytes_buf(void* const buf, const size_t size) {
    if (Api().loaded)
        Api().randombytes(buf, size);
    else
        KernelRandom(buf, size);
}

void sodium_memzero(void* const pnt, const size_t len) {
    explicit_bzero(pnt, len); // not optimised away, as the library's own
}

} // extern "C"
