// The SVG library (and the drawing and object libraries it stands on) is opened when
// the first SVG picture is decoded, not at program start: linked at start, it and
// what it needs take several megabytes of memory in every session, most of which
// never shows an SVG picture. The functions the SVG reader calls are looked up once
// and kept in a table that lives as long as the program.
#pragma once
#include <librsvg/rsvg.h>

namespace image {

struct SvgApi {
    RsvgHandle* (*handle_new_from_data)(const guint8*, gsize, GError**);
    void (*handle_set_dpi)(RsvgHandle*, double);
    gboolean (*handle_get_intrinsic_size_in_pixels)(RsvgHandle*, gdouble*, gdouble*);
    void (*handle_get_intrinsic_dimensions)(RsvgHandle*, gboolean*, RsvgLength*, gboolean*,
                                            RsvgLength*, gboolean*, RsvgRectangle*);
    gboolean (*handle_render_document)(RsvgHandle*, cairo_t*, const RsvgRectangle*, GError**);
    void (*object_unref)(gpointer);
    void (*error_free)(GError*);
    cairo_surface_t* (*image_surface_create)(cairo_format_t, int, int);
    cairo_status_t (*surface_status)(cairo_surface_t*);
    void (*surface_flush)(cairo_surface_t*);
    void (*surface_destroy)(cairo_surface_t*);
    unsigned char* (*image_surface_get_data)(cairo_surface_t*);
    int (*image_surface_get_stride)(cairo_surface_t*);
    cairo_t* (*create)(cairo_surface_t*);
    void (*destroy)(cairo_t*);
};

// The table, the library opened on the first call; null when it cannot be opened or
// lacks a function (said once on the error output). A table once handed out stays
// valid for the rest of the program, so a picture may keep it.
const SvgApi* LoadSvgApi();

} // namespace image
