/*
 * Defines the HarfBuzz functions that the glyph layout calls and passes each call on through a
 * table of pointers. Every one of them starts at Api, which on the first call takes the mutex, has
 * Open load the library and fill an HbApi table, and publishes that table in an atomic pointer for
 * the calls that follow. When the library or one of the needed functions can't be had, Api answers
 * null and the functions do nothing or answer null, zero or another neutral value. Callers can
 * therefore hold null objects, so the functions check the HarfBuzz object they work on before
 * forwarding.
 */
#include "platform/linux/harfbuzz_loader.h"

#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <forward_list>
#include <mutex>
#include <string>

namespace {

constexpr const char* kLibraryName = "libharfbuzz.so.0";

// A new slot needs its Bind line in Open and a forwarding function below. A table starts with its
// slots null, so a slot without a Bind would be called as a null pointer.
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
    hb_shape_plan_t* (*shape_plan_create_cached)(hb_face_t*, const hb_segment_properties_t*,
                                                 const hb_feature_t*, unsigned, const char* const*);
    hb_bool_t (*shape_plan_execute)(hb_shape_plan_t*, hb_font_t*, hb_buffer_t*, const hb_feature_t*,
                                    unsigned);
    void (*buffer_set_segment_properties)(hb_buffer_t*, const hb_segment_properties_t*);
    hb_direction_t (*buffer_get_direction)(const hb_buffer_t*);
    hb_language_t (*language_get_default)();
    hb_face_t* (*font_get_face)(hb_font_t*);
    hb_position_t (*font_get_glyph_h_advance)(hb_font_t*, hb_codepoint_t);
    hb_blob_t* (*face_reference_table)(const hb_face_t*, hb_tag_t);
    unsigned (*blob_get_length)(hb_blob_t*);
    const char* (*blob_get_data)(hb_blob_t*, unsigned*);
    void (*blob_destroy)(hb_blob_t*);
    hb_set_t* (*set_create)();
    void (*set_destroy)(hb_set_t*);
    hb_bool_t (*set_has)(const hb_set_t*, hb_codepoint_t);
    hb_bool_t (*set_next)(const hb_set_t*, hb_codepoint_t*);
    hb_bool_t (*set_is_empty)(const hb_set_t*);
    void (*ot_layout_collect_lookups)(hb_face_t*, hb_tag_t, const hb_tag_t*, const hb_tag_t*,
                                      const hb_tag_t*, hb_set_t*);
    void (*ot_layout_lookup_collect_glyphs)(hb_face_t*, hb_tag_t, unsigned, hb_set_t*, hb_set_t*,
                                            hb_set_t*, hb_set_t*);
    hb_ot_layout_glyph_class_t (*ot_layout_get_glyph_class)(hb_face_t*, hb_codepoint_t);
};

// F is deduced from the slot, so the address is cast to whatever signature HbApi declares. dlsym
// knows only names: a signature that differs from the library's goes unnoticed here. Looking the
// name up through the library's handle finds the library's function, not the one of the same name
// defined below.
template <typename F> bool Bind(void* lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(lib, name));
    return slot != nullptr;
}

std::mutex g_mutex; // guards the name, the tables and the opening
// A copy, so the string given to SetShapingLibraryName need not outlive that call.
std::string g_name = kLibraryName;
// Every table made, kept: objects made through one stay usable.
std::forward_list<HbApi> g_tables;
// Set after an attempt whether it worked or not, so a missing library is neither searched for nor
// reported again on each call.
std::atomic<bool> g_tried{false};
// Null both before the first attempt and after a failed one; g_tried tells the two apart.
std::atomic<const HbApi*> g_api{nullptr};

// Called with g_mutex held, because it changes g_tables and reads the name's characters.
const HbApi* Open(const char* file) {
    // RTLD_NOW resolves the library's function references at once, so a broken installation fails
    // here and not in the middle of a layout. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded later.
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "wavelark: cannot load the shaping library, text goes unshaped: %s\n",
                     dlerror());
        return nullptr;
    }
    // The list never moves its elements, so the address handed out stays valid when a later
    // opening adds another table.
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
        Bind(lib, "hb_unicode_script", api.unicode_script) &&
        Bind(lib, "hb_shape_plan_create_cached", api.shape_plan_create_cached) &&
        Bind(lib, "hb_shape_plan_execute", api.shape_plan_execute) &&
        Bind(lib, "hb_buffer_set_segment_properties", api.buffer_set_segment_properties) &&
        Bind(lib, "hb_buffer_get_direction", api.buffer_get_direction) &&
        Bind(lib, "hb_language_get_default", api.language_get_default) &&
        Bind(lib, "hb_font_get_face", api.font_get_face) &&
        Bind(lib, "hb_font_get_glyph_h_advance", api.font_get_glyph_h_advance) &&
        Bind(lib, "hb_face_reference_table", api.face_reference_table) &&
        Bind(lib, "hb_blob_get_length", api.blob_get_length) &&
        Bind(lib, "hb_blob_get_data", api.blob_get_data) &&
        Bind(lib, "hb_blob_destroy", api.blob_destroy) &&
        Bind(lib, "hb_set_create", api.set_create) &&
        Bind(lib, "hb_set_destroy", api.set_destroy) && Bind(lib, "hb_set_has", api.set_has) &&
        Bind(lib, "hb_set_next", api.set_next) && Bind(lib, "hb_set_is_empty", api.set_is_empty) &&
        Bind(lib, "hb_ot_layout_collect_lookups", api.ot_layout_collect_lookups) &&
        Bind(lib, "hb_ot_layout_lookup_collect_glyphs", api.ot_layout_lookup_collect_glyphs) &&
        Bind(lib, "hb_ot_layout_get_glyph_class", api.ot_layout_get_glyph_class);
    // One absent function rejects the whole library, so the forwarding functions need no check of
    // single slots.
    if (!ok) {
        std::fprintf(stderr, "wavelark: the shaping library %s lacks a function it needs\n", file);
        // The unfinished table is still the front one, as g_mutex is held. It goes together with
        // the library its pointers lead into.
        g_tables.pop_front();
        dlclose(lib);
        return nullptr;
    }
    return &api; // kept, with the library, for the rest of the program
}

// The table, opened on the first call; null without the library.
const HbApi* Api() {
    // The usual path, without the mutex. Acquire pairs with the release store below, so a thread
    // that sees the pointer also sees the filled slots.
    if (const HbApi* api = g_api.load(std::memory_order_acquire))
        return api;
    if (g_tried.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Looked at again under the mutex: of several threads that arrive together, the first opens
    // the library and the others find the attempt made.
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
    // Keeps the name from changing while Open is reading it.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_name = name ? name : kLibraryName;
    // Both have to be reset: a table left in g_api would be returned before the new name is looked
    // at, and g_tried left true would prevent the opening. The earlier library stays loaded and
    // its table stays in g_tables, so a pointer another thread has just fetched remains valid.
    g_api.store(nullptr, std::memory_order_release);
    g_tried.store(false, std::memory_order_release);
}

} // namespace text

extern "C" {

// Null means there is no library. HarfBuzz itself answers an inert buffer, not null, when memory
// runs out.
hb_buffer_t* hb_buffer_create(void) {
    const HbApi* api = Api();
    return api ? api->buffer_create() : nullptr;
}

void hb_buffer_clear_contents(hb_buffer_t* buffer) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_clear_contents(buffer);
}

// The item is a stretch of a longer text, and the characters around it serve as shaping context.
// With text_length 10, item_offset 4 and item_length 3, characters 4, 5 and 6 are added, with
// cluster values 4, 5 and 6.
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

// Fills in only the properties still unset, so a direction or script set earlier through the
// functions above is kept.
void hb_buffer_guess_segment_properties(hb_buffer_t* buffer) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_guess_segment_properties(buffer);
}

// The array belongs to the buffer and must not be freed; changing the buffer's contents makes the
// pointer stale.
hb_glyph_info_t* hb_buffer_get_glyph_infos(hb_buffer_t* buffer, unsigned* length) {
    if (const HbApi* api = Api(); api && buffer)
        return api->buffer_get_glyph_infos(buffer, length);
    // The count is zeroed so that a caller's loop over the glyphs runs no rounds instead of using
    // an unset number.
    if (length)
        *length = 0;
    return nullptr;
}

// Runs parallel to the glyph infos: entry i of both arrays describes the same glyph.
hb_glyph_position_t* hb_buffer_get_glyph_positions(hb_buffer_t* buffer, unsigned* length) {
    if (const HbApi* api = Api(); api && buffer)
        return api->buffer_get_glyph_positions(buffer, length);
    if (length)
        *length = 0;
    return nullptr;
}

// The new face holds its own reference to the FreeType face, given back when the HarfBuzz face is
// destroyed.
hb_face_t* hb_ft_face_create_referenced(FT_Face ft_face) {
    const HbApi* api = Api();
    return api ? api->ft_face_create_referenced(ft_face) : nullptr;
}

void hb_face_destroy(hb_face_t* face) {
    if (const HbApi* api = Api(); api && face)
        api->face_destroy(face);
}

// The font takes its own reference to the face, so the caller may destroy its own right
// afterwards. A null face from a failed creation gives a null font.
hb_font_t* hb_font_create(hb_face_t* face) {
    const HbApi* api = Api();
    return api && face ? api->font_create(face) : nullptr;
}

void hb_font_destroy(hb_font_t* font) {
    if (const HbApi* api = Api(); api && font)
        api->font_destroy(font);
}

// The scale sets the units in which advances and glyph positions come back.
void hb_font_set_scale(hb_font_t* font, int x_scale, int y_scale) {
    if (const HbApi* api = Api(); api && font)
        api->font_set_scale(font, x_scale, y_scale);
}

// Works in place: the characters in the buffer are replaced by glyphs, read afterwards through the
// infos and positions.
void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features,
              unsigned num_features) {
    if (const HbApi* api = Api(); api && font && buffer)
        api->shape(font, buffer, features, num_features);
}

// A null answer here leads the two character queries below to their fallback values.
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

// A null face gives a null plan, which hb_shape_plan_execute then refuses. The properties are
// passed on unchecked.
hb_shape_plan_t* hb_shape_plan_create_cached(hb_face_t* face, const hb_segment_properties_t* props,
                                             const hb_feature_t* user_features,
                                             unsigned num_user_features,
                                             const char* const* shaper_list) {
    const HbApi* api = Api();
    return api && face ? api->shape_plan_create_cached(face, props, user_features,
                                                       num_user_features, shaper_list)
                       : nullptr;
}

// False tells the caller that the buffer was not shaped and still holds what it held before.
hb_bool_t hb_shape_plan_execute(hb_shape_plan_t* shape_plan, hb_font_t* font, hb_buffer_t* buffer,
                                const hb_feature_t* features, unsigned num_features) {
    const HbApi* api = Api();
    return api && shape_plan && font && buffer
               ? api->shape_plan_execute(shape_plan, font, buffer, features, num_features)
               : false;
}

// Replaces direction, script and language together, unlike the guessing function, which keeps what
// is set. Only the buffer is checked for null, not the properties.
void hb_buffer_set_segment_properties(hb_buffer_t* buffer, const hb_segment_properties_t* props) {
    if (const HbApi* api = Api(); api && buffer)
        api->buffer_set_segment_properties(buffer, props);
}

// The invalid direction counts as neither horizontal nor vertical in HarfBuzz's direction macros.
hb_direction_t hb_buffer_get_direction(const hb_buffer_t* buffer) {
    const HbApi* api = Api();
    return api && buffer ? api->buffer_get_direction(buffer) : HB_DIRECTION_INVALID;
}

hb_language_t hb_language_get_default(void) {
    const HbApi* api = Api();
    return api ? api->language_get_default() : HB_LANGUAGE_INVALID;
}

// The face is borrowed from the font: the caller must not destroy it, and it may go when the font
// does.
hb_face_t* hb_font_get_face(hb_font_t* font) {
    const HbApi* api = Api();
    return api && font ? api->font_get_face(font) : nullptr;
}

// Measured in the units given to hb_font_set_scale. A zero can also be a real advance, as for a
// combining mark.
hb_position_t hb_font_get_glyph_h_advance(hb_font_t* font, hb_codepoint_t glyph) {
    const HbApi* api = Api();
    return api && font ? api->font_get_glyph_h_advance(font, glyph) : 0;
}

// The caller owns the reference and gives it back with hb_blob_destroy. For a table the font
// doesn't have, the library answers an empty blob, not null.
hb_blob_t* hb_face_reference_table(const hb_face_t* face, hb_tag_t tag) {
    const HbApi* api = Api();
    return api && face ? api->face_reference_table(face, tag) : nullptr;
}

// A null blob counts as empty, so a caller that tests the length treats a missing library like a
// missing font table.
unsigned hb_blob_get_length(hb_blob_t* blob) {
    const HbApi* api = Api();
    return api && blob ? api->blob_get_length(blob) : 0;
}

// The bytes belong to the blob and must not be used after its last reference is dropped.
const char* hb_blob_get_data(hb_blob_t* blob, unsigned* length) {
    if (const HbApi* api = Api(); api && blob)
        return api->blob_get_data(blob, length);
    if (length)
        *length = 0;
    return nullptr;
}

void hb_blob_destroy(hb_blob_t* blob) {
    if (const HbApi* api = Api(); api && blob)
        api->blob_destroy(blob);
}

// A null set is a valid argument to the set functions below, which treat it as empty.
hb_set_t* hb_set_create(void) {
    const HbApi* api = Api();
    return api ? api->set_create() : nullptr;
}

void hb_set_destroy(hb_set_t* set) {
    if (const HbApi* api = Api(); api && set)
        api->set_destroy(set);
}

hb_bool_t hb_set_has(const hb_set_t* set, hb_codepoint_t codepoint) {
    const HbApi* api = Api();
    return api && set ? api->set_has(set, codepoint) : false;
}

// The codepoint is both input and output: starting from HB_SET_VALUE_INVALID, a set of 3 and 7
// gives 3, then 7, then false. For a null set the answer is false at once and the codepoint is
// left alone.
hb_bool_t hb_set_next(const hb_set_t* set, hb_codepoint_t* codepoint) {
    const HbApi* api = Api();
    return api && set ? api->set_next(set, codepoint) : false;
}

// True for a null set, in agreement with hb_set_has and hb_set_next, which find nothing in it.
hb_bool_t hb_set_is_empty(const hb_set_t* set) {
    const HbApi* api = Api();
    return api && set ? api->set_is_empty(set) : true;
}

// Adds to the set without clearing it, so several calls can gather into one. A null list of
// scripts, languages or features means no restriction by it.
void hb_ot_layout_collect_lookups(hb_face_t* face, hb_tag_t table_tag, const hb_tag_t* scripts,
                                  const hb_tag_t* languages, const hb_tag_t* features,
                                  hb_set_t* lookup_indexes) {
    if (const HbApi* api = Api(); api && face && lookup_indexes)
        api->ot_layout_collect_lookups(face, table_tag, scripts, languages, features,
                                       lookup_indexes);
}

// The four sets are passed on unchecked, since the library accepts null for those the caller
// doesn't want.
void hb_ot_layout_lookup_collect_glyphs(hb_face_t* face, hb_tag_t table_tag, unsigned lookup_index,
                                        hb_set_t* glyphs_before, hb_set_t* glyphs_input,
                                        hb_set_t* glyphs_after, hb_set_t* glyphs_output) {
    if (const HbApi* api = Api(); api && face)
        api->ot_layout_lookup_collect_glyphs(face, table_tag, lookup_index, glyphs_before,
                                             glyphs_input, glyphs_after, glyphs_output);
}

// Unclassified is also the library's answer for a glyph the font gives no class, so callers need
// no separate case.
hb_ot_layout_glyph_class_t hb_ot_layout_get_glyph_class(hb_face_t* face, hb_codepoint_t glyph) {
    const HbApi* api = Api();
    return api && face ? api->ot_layout_get_glyph_class(face, glyph)
                       : HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED;
}

} // extern "C"
