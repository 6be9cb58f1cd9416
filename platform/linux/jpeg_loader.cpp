// The JPEG library is opened with the first JPEG picture, not at program start. The
// reader (image_jpeg.cpp) asks JpegLibraryLoaded first; should a call come without the
// library all the same, it ends through the decoder's error exit.
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>
#include <jpeglib.h>

#include "platform/linux/image_internal.h"
#include "platform/linux/lazy_library.h"

namespace {

// The signatures must match jpeglib.h, since calls go straight through these pointers. A further
// function needs a field here, a line in BindJpeg and a forwarder below.
struct JpegApi {
    jpeg_error_mgr* (*std_error)(jpeg_error_mgr*);
    void (*create_decompress)(j_decompress_ptr, int, size_t);
    void (*destroy_decompress)(j_decompress_ptr);
    int (*read_header)(j_decompress_ptr, boolean);
    boolean (*start_decompress)(j_decompress_ptr);
    JDIMENSION (*read_scanlines)(j_decompress_ptr, JSAMPARRAY, JDIMENSION);
    boolean (*finish_decompress)(j_decompress_ptr);
    boolean (*resync_to_restart)(j_decompress_ptr, int);
};

// Stops at the first missing function, and the table is then dropped whole, so a table that Get
// hands out has all its pointers set.
bool BindJpeg(void* lib, JpegApi& api) {
    using lazylib::Bind;
    return Bind(lib, "jpeg_std_error", api.std_error) &&
           Bind(lib, "jpeg_CreateDecompress", api.create_decompress) &&
           Bind(lib, "jpeg_destroy_decompress", api.destroy_decompress) &&
           Bind(lib, "jpeg_read_header", api.read_header) &&
           Bind(lib, "jpeg_start_decompress", api.start_decompress) &&
           Bind(lib, "jpeg_read_scanlines", api.read_scanlines) &&
           Bind(lib, "jpeg_finish_decompress", api.finish_decompress) &&
           Bind(lib, "jpeg_resync_to_restart", api.resync_to_restart);
}

lazylib::Table<JpegApi> g_jpeg("libjpeg.so.62", "JPEG pictures", BindJpeg);

// Leaves through the error exit the reader set, which does not return.
void Fail(j_decompress_ptr cinfo) {
    // Without a handler this returns, and the forwarder's own fallback value reaches the caller.
    if (cinfo && cinfo->err && cinfo->err->error_exit)
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

} // namespace

namespace image {

// The question itself opens the library the first time; later calls reuse the answer.
bool JpegLibraryLoaded() {
    return g_jpeg.Get() != nullptr;
}

// Null brings back the default name. The next call that needs the library opens it anew, even
// after an earlier failure.
void SetJpegLibraryName(const char* name) {
    g_jpeg.SetFile(name);
}

} // namespace image

extern "C" {

jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->std_error(err);
    // Zeroing leaves error_exit null, so Fail does nothing until the reader sets its own handler.
    std::memset(err, 0, sizeof *err);
    return err;
}

// The version and structure size pass through unchanged, because the library compares them with
// its own to catch a header that does not match.
void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->create_decompress(cinfo, version, structsize);
    Fail(cinfo);
}

// Does not call Fail: without the library there is nothing to release, and cleanup should not
// start another error exit.
void jpeg_destroy_decompress(j_decompress_ptr cinfo) {
    if (const JpegApi* api = g_jpeg.Get())
        api->destroy_decompress(cinfo);
}

int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->read_header(cinfo, require_image);
    Fail(cinfo);
    // Reached only if Fail returned; the value says that no header was read.
    return JPEG_SUSPENDED;
}

boolean jpeg_start_decompress(j_decompress_ptr cinfo) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->start_decompress(cinfo);
    Fail(cinfo);
    return FALSE;
}

JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->read_scanlines(cinfo, scanlines, max_lines);
    Fail(cinfo);
    return 0;
}

boolean jpeg_finish_decompress(j_decompress_ptr cinfo) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->finish_decompress(cinfo);
    Fail(cinfo);
    return FALSE;
}

// Usable as a source manager's resync_to_restart, in which case the library's own decoding calls
// come back through this forwarder.
boolean jpeg_resync_to_restart(j_decompress_ptr cinfo, int desired) {
    if (const JpegApi* api = g_jpeg.Get())
        return api->resync_to_restart(cinfo, desired);
    Fail(cinfo);
    return FALSE;
}

} // extern "C"
