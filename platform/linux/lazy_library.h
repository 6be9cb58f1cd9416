// Libraries opened when first needed rather than at program start: each library linked
// at start is mapped, relocated and searched for symbols in every session, whether or
// not the session uses it. A loader defines the library's functions the program calls
// and forwards them to the copy opened here.
#pragma once
#include <dlfcn.h>

namespace lazylib {

// Opens `file` (RTLD_NOW, its symbols kept to itself); on failure says so on the error
// output, naming `what` it is for, and answers null. The library stays open.
void* Open(const char* file, const char* what);

// Looks up `name` in `lib` (and the libraries it needs) into `slot`; false when missing.
template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

} // namespace lazylib
