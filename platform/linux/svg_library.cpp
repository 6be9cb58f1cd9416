#include "platform/linux/svg_library.h"
#include "platform/linux/image_internal.h"

#include <cstdio>
#include <dlfcn.h>
#include <forward_list>
#include <mutex>
#include <string>

namespace image {
namespace {

constexpr const char* kLibraryName = "librsvg-2.so.2";

template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

// The drawing and object functions are found through the SVG library's handle, which
// searches the libraries it needs as well.
std::mutex g_mutex; // guards everything below, and the tables list above
// Every table made, kept for the pictures that hold one.
std::forward_list<SvgApi> g_tables;

const SvgApi* Open(const char* file) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "wavelark: cannot load the SVG library: %s\n", dlerror());
        return nullptr;
    }
    SvgApi* api = &g_tables.emplace_front();
    const bool ok =
        Bind(lib, "rsvg_handle_new_from_data", api->handle_new_from_data) &&
        Bind(lib, "rsvg_handle_set_dpi", api->handle_set_dpi) &&
        Bind(lib, "rsvg_handle_get_intrinsic_size_in_pixels",
             api->handle_get_intrinsic_size_in_pixels) &&
        Bind(lib, "rsvg_handle_get_intrinsic_dimensions", api->handle_get_intrinsic_dimensions) &&
        Bind(lib, "rsvg_handle_render_document", api->handle_render_document) &&
        Bind(lib, "g_object_unref", api->object_unref) &&
        Bind(lib, "g_error_free", api->error_free) &&
        Bind(lib, "cairo_image_surface_create", api->image_surface_create) &&
        Bind(lib, "cairo_surface_status", api->surface_status) &&
        Bind(lib, "cairo_surface_flush", api->surface_flush) &&
        Bind(lib, "cairo_surface_destroy", api->surface_destroy) &&
        Bind(lib, "cairo_image_surface_get_data", api->image_surface_get_data) &&
        Bind(lib, "cairo_image_surface_get_stride", api->image_surface_get_stride) &&
        Bind(lib, "cairo_create", api->create) && Bind(lib, "cairo_destroy", api->destroy);
    if (!ok) {
        std::fprintf(stderr, "wavelark: the SVG library %s lacks a function it needs\n", file);
        g_tables.pop_front();
        dlclose(lib);
        return nullptr;
    }
    return api; // kept, with the library, for the rest of the program
}

std::string g_name = kLibraryName;
bool g_tried = false;
const SvgApi* g_api = nullptr;

} // namespace

const SvgApi* LoadSvgApi() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_tried) {
        g_tried = true;
        g_api = Open(g_name.c_str());
    }
    return g_api;
}

void SetSvgLibraryName(const char* name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_name = name ? name : kLibraryName;
    g_tried = false;
    g_api = nullptr;
}

} // namespace image
