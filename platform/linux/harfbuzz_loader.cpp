#include "platform/linux/harfbuzz_loader.h"

#include <hb-ft.h>
#include <hb.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <forward_list>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLibraryName = "libharfbuzz.so.0";

struct HbApi {
    hb_buffer_t* (*buffer_create)();
    void (*buffer_clear_contents)(hb_buffer_t*);
    void (*buffer_add_utf32)(hb_buffer_t*, const uint32_t*, int, unsigned, int);
    void (*buffer_set_direction)(hb_buffer_t*, hb_direction_t);
    void (*buffer_set_script)(hb_buffer_t*, hb_script_t);
    void (*buffer_guess_segment_properties)(hb_buffer_t*);
    hb_glyph_info_t* (*buffer_get_glyph_infos)(hb_buffer_t*, unsigned*);
    hb_glyph_position_t* (*buffer_get_glyph_positions)(hb_buffer_t*, unsigned*);
    hb_face_t* (*ft_face_create_referenced)(FT_Face);
    void (*face_destroy)(hb_face_t*);
    hb_font_t* (*font_create)(hb_face_t*);
    void (*font_destroy)(hb_font_t*);
    void (*font_set_scale)(hb_font_t*, int, int);
    void (*shape)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned);
    hb_unicode_funcs_t* (*unicode_funcs_get_default)();
    hb_unicode_general_category_t (*unicode_general_category)(hb_unicode_funcs_t*, hb_codepoint_t);
    hb_script_t (*unicode_script)(hb_unicode_funcs_t*, hb_codepoint_t);
};

template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

std::mutex g_mutex; // guards the name, the tables and the opening
std::string g_name = kLibraryName;
// Every table made, kept: objects made through one stay usable.
std::forward_list<HbApi> g_tables;
std::atomic<bool> g_tried{false};
std::atomic<const HbApi*> g_api{nullptr};

const HbApi* Open(const char* file) {
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "wavelark: cannot load the shaping library, text goes unshaped: %s\n",
                     dlerror());
        return nullptr;
    }
    HbApi& api = g_tables.emplace_front();
    const bool ok =
        Bind(lib, "hb_buffer_create", api.buffer_create) &&
        Bind(lib, "hb_buffer_clear_contents", api.buffer_clear_contents) &&
        Bind(lib, "hb_buffer_add_utf32", api.buffer_add_utf32) &&
        Bind(lib, "hb_buffer_set_direction", api.buffer_set_direction) &&
        Bind(lib, "hb_buffer_set_script", api.buffer_set_script) &&
        Bind(lib, "hb_buffer_guess_segment_properties", api.buffer_guess_segment_properties) &&
        Bind(lib, "hb_buffer_get_glyph_infos", api.buffer_get_glyph_infos) &&
        Bind(lib, "hb_buffer_get_glyph_positions", api.buffer_get_glyph_positions) &&
        Bind(lib, "hb_ft_face_create_referenced", api.ft_face_create_referenced) &&
        Bind(lib, "hb_face_destroy", api.face_destroy) &&
        Bind(lib, "hb_font_create", api.font_create) &&
        Bind(lib, "hb_font_destroy", api.font_destroy) &&
        Bind(lib, "hb_font_set_scale", api.font_set_scale) && Bind(lib, "hb_shape", api.shape) &&
        Bind(lib, "hb_unicode_funcs_get_default", api.unicode_funcs_get_default) &&
        Bind(lib, "hb_unicode_general_category", api.unicode_general_category) &&
        Bind(lib, "hb_unicode_script", api.unicode_script);
    if (!ok) {
        std::fprintf(stderr, "wavelark: the shaping library %s lacks a function it needs\n", file);
        g_tables.pop_front();
        dlclose(lib);
        return nullptr;
    }
    return &api; // kept, with the library, for the rest of the program
}

// The table, opened on the first call; null without the library.
const HbApi* Api() {
    if (const HbApi* api = g_api.load(std::memory_order_acquire))
        return api;
    if (g_tried.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_tried.load(std::memory_order_relaxed)) {
        g_api.store(Open(g_name.c_str()), std::memory_order_release);
        g_tried.store(true, std::memory_order_release);
    }
    return g_api.load(std::memory_order_acquire);
}

} // namespace

namespace text {

bool ShapingLibraryLoaded() {
    return Api() != nullptr;
}

void SetShapingLibraryName(const char* name) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_name = name ? name : kLibraryName;
    g_api.store(nullptr, std::memory_order_release);
    g_tried.store(false, std::memory_order_release);
}

} // namespace text

extern "C" {

hb_buffer_t* hb_buffer_create(void) {
    const HbApi* api = Api();
    return api ? api->buffer_create() : nullptr;
}

void hb_buffer_clear_contents(hb_buffer_t* buffer) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_clear_contents(buffer);
}

void hb_buffer_add_utf32(hb_buffer_t* buffer, const uint32_t* text, int text_length,
                         unsigned item_offset, int item_length) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_add_utf32(buffer, text, text_length, item_offset, item_length);
}

void hb_buffer_set_direction(hb_buffer_t* buffer, hb_direction_t direction) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_set_direction(buffer, direction);
}

void hb_buffer_set_script(hb_buffer_t* buffer, hb_script_t script) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_set_script(buffer, script);
}

void hb_buffer_guess_segment_properties(hb_buffer_t* buffer) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_guess_segment_properties(buffer);
}

hb_glyph_info_t* hb_buffer_get_glyph_infos(hb_buffer_t* buffer, unsigned* length) {
    if (const HbApi* api = Api(); api && buffer)
        return api->buffer_get_glyph_infos(buffer, length);
    if (length)
        *length = 0;
    return nullptr;
}

hb_glyph_position_t* hb_buffer_get_glyph_positions(hb_buffer_t* buffer, unsigned* length) {
    if (const HbApi* api = Api(); api && buffer)
        return api->buffer_get_glyph_positions(buffer, length);
    if (length)
        *length = 0;
    return nullptr;
}

hb_face_t* hb_ft_face_create_referenced(FT_Face ft_face) {
    const HbApi* api = Api();
    return api ? api->ft_face_create_referenced(ft_face) : nullptr;
}

void hb_face_destroy(hb_face_t* face) {
    if (const HbApi* api = Api(); api && face)
        api->face_destroy(face);
}

hb_font_t* hb_font_create(hb_face_t* face) {
    const HbApi* api = Api();
    return api && face ? api->font_create(face) : nullptr;
}

void hb_font_destroy(hb_font_t* font) {
    if (const HbApi* api = Api(); api && font)
        api->font_destroy(font);
}

void hb_font_set_scale(hb_font_t* font, int x_scale, int y_scale) {
    if (const HbApi* api = Api(); api && font)
        api->font_set_scale(font, x_scale, y_scale);
}

void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
              unsigned num_features) {
    if (const HbApi* api = Api(); api && font && buffer)
        api->shape(font, buffer, features, num_features);
}

hb_unicode_funcs_t* hb_unicode_funcs_get_default(void) {
    const HbApi* api = Api();
    return api ? api->unicode_funcs_get_default() : nullptr;
}

// Without the library every character reads as a letter of no particular script.
hb_unicode_general_category_t hb_unicode_general_category(hb_unicode_funcs_t* ufuncs,
                                                          hb_codepoint_t unicode) {
    if (const HbApi* api = Api(); api && ufuncs)
        return api->unicode_general_category(ufuncs, unicode);
    return HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER;
}

hb_script_t hb_unicode_script(hb_unicode_funcs_t* ufuncs, hb_codepoint_t unicode) {
    if (const HbApi* api = Api(); api && ufuncs)
        return api->unicode_script(ufuncs, unicode);
    return HB_SCRIPT_COMMON;
}

} // extern "C"
