/*
 * Opens a library with its symbols resolved at once, so an unresolvable function fails here, not
 * at its first call.
 */
#include "platform/linux/lazy_library.h"

#include <cstdio>

namespace lazylib {

void* Open(const char* file, const char* what) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        std::fprintf(stderr, "wavelark: cannot load the library for %s: %s\n", what, dlerror());
    return lib;
}

} // namespace lazylib
