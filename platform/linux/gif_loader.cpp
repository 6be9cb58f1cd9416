// The GIF library is opened with the first GIF picture, not at program start. The reader
// (image_gif.cpp) asks GifLibraryLoaded first; without the library every call fails.
#include <gif_lib.h>

#include "platform/linux/image_internal.h"
#include "platform/linux/lazy_library.h"

namespace {

// A library function the reader starts to call needs a slot here, a Bind in BindGif and a
// forwarding function below.
struct GifApi {
    GifFileType* (*open)(void*, InputFunc, int*);
    int (*close_file)(GifFileType*, int*);
    int (*get_record_type)(GifFileType*, GifRecordType*);
    int (*get_image_desc)(GifFileType*);
    int (*get_line)(GifFileType*, GifPixelType*, int);
    int (*get_extension)(GifFileType*, int*, GifByteType**);
    int (*get_extension_next)(GifFileType*, GifByteType**);
};

// The && chain stops at the first name that can't be bound and leaves the later slots as they
// were, so a table answered with false must not be called through.
bool BindGif(void* lib, GifApi& api) {
    using lazylib::Bind;
    return Bind(lib, "DGifOpen", api.open) && Bind(lib, "DGifCloseFile", api.close_file) &&
           Bind(lib, "DGifGetRecordType", api.get_record_type) &&
           Bind(lib, "DGifGetImageDesc", api.get_image_desc) &&
           Bind(lib, "DGifGetLine", api.get_line) &&
           Bind(lib, "DGifGetExtension", api.get_extension) &&
           Bind(lib, "DGifGetExtensionNext", api.get_extension_next);
}

lazylib::Table<GifApi> g_gif("libgif.so.7", "GIF pictures", BindGif);

} // namespace

namespace image {

bool GifLibraryLoaded() {
    return g_gif.Get() != nullptr;
}

void SetGifLibraryName(const char* name) {
    g_gif.SetFile(name);
}

} // namespace image

extern "C" {

// Carries giflib's own name, so the reader's call, written against gif_lib.h, lands here and not
// in the library directly.
GifFileType* DGifOpen(void* userPtr, InputFunc readFunc, int* Error) {
    if (const GifApi* api = g_gif.Get())
        return api->open(userPtr, readFunc, Error);
    // Error may be null. DecodeGif would read this code as corrupt data, which is why it asks
    // GifLibraryLoaded first.
    if (Error)
        *Error = D_GIF_ERR_OPEN_FAILED;
    return nullptr;
}

int DGifCloseFile(GifFileType* GifFile, int* ErrorCode) {
    if (const GifApi* api = g_gif.Get())
        return api->close_file(GifFile, ErrorCode);
    // ErrorCode is left untouched here, so a caller must set it beforehand.
    return GIF_ERROR;
}

int DGifGetRecordType(GifFileType* GifFile, GifRecordType* GifType) {
    const GifApi* api = g_gif.Get();
    // GIF_ERROR is 0 and GIF_OK is 1, so the result must be compared by name, not tested as "zero
    // is success".
    return api ? api->get_record_type(GifFile, GifType) : GIF_ERROR;
}

int DGifGetImageDesc(GifFileType* GifFile) {
    const GifApi* api = g_gif.Get();
    return api ? api->get_image_desc(GifFile) : GIF_ERROR;
}

int DGifGetLine(GifFileType* GifFile, GifPixelType* GifLine, int GifLineLen) {
    const GifApi* api = g_gif.Get();
    return api ? api->get_line(GifFile, GifLine, GifLineLen) : GIF_ERROR;
}

int DGifGetExtension(GifFileType* GifFile, int* GifExtCode, GifByteType** GifExtension) {
    const GifApi* api = g_gif.Get();
    return api ? api->get_extension(GifFile, GifExtCode, GifExtension) : GIF_ERROR;
}

int DGifGetExtensionNext(GifFileType* GifFile, GifByteType** GifExtension) {
    const GifApi* api = g_gif.Get();
    // On GIF_ERROR without the library the pointer keeps its old value; a loop over the blocks
    // must stop on the result.
    return api ? api->get_extension_next(GifFile, GifExtension) : GIF_ERROR;
}

} // extern "C"
