// SVG pictures on librsvg: the document is read whole (bounded), parsed once, drawn at
// its own size fitted into the maximum, and kept so that the pane can draw it again at
// the size the page lays it out at.
//
// The handle is made without a base address: librsvg then refuses every reference to
// another file or address (only data: addresses inside the document load), so a
// picture never fetches anything on its own. The library is opened with the first
// SVG picture (svg_library.cpp); without it every SVG picture fails to decode.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/linux/image_internal.h"
#include "platform/linux/svg_library.h"

namespace image {
namespace {

// An SVG document larger than this is refused as too large.
constexpr std::size_t kMaxSvgBytes = 16u << 20;
// The size a picture without one of its own is shown at (the web's default object
// size), its proportions kept when it gives them.
constexpr double kDefaultWidth = 300, kDefaultHeight = 150;
// No side of a drawing is larger than this, whatever the page asks.
constexpr int kMaxSide = 16384;

class SvgPicture : public VectorPicture {
  public:
    SvgPicture(const SvgApi& api, RsvgHandle* handle) : m_api(api), m_handle(handle) {}
    ~SvgPicture() override { m_api.object_unref(m_handle); }
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    bool Render(int width, int height, Bitmap& out) const override {
        out = Bitmap{};
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
            uint64_t(width) * uint64_t(height) > kImageMaxPixels)
            return false;
        try {
            return Draw(width, height, out);
        } catch (const std::bad_alloc&) {
            out = Bitmap{};
            return false;
        }
    }

  private:
    bool Draw(int width, int height, Bitmap& out) const {
        cairo_surface_t* surface = m_api.image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (m_api.surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            m_api.surface_destroy(surface);
            return false;
        }
        cairo_t* cr = m_api.create(surface);
        RsvgRectangle viewport{0, 0, double(width), double(height)};
        GError* error = nullptr;
        const bool drawn = m_api.handle_render_document(m_handle, cr, &viewport, &error);
        if (error)
            m_api.error_free(error);
        m_api.destroy(cr);
        m_api.surface_flush(surface);
        if (drawn) {
            out.width = width;
            out.height = height;
            out.pixels.resize(size_t(width) * size_t(height));
            const unsigned char* data = m_api.image_surface_get_data(surface);
            const int stride = m_api.image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y) {
                const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
                uint32_t* dst = &out.pixels[size_t(y) * width];
                for (int x = 0; x < width; ++x) {
                    // Cairo keeps colour multiplied by alpha; the bitmap keeps it apart.
                    const uint32_t p = row[x];
                    const uint32_t a = p >> 24;
                    if (a == 0) {
                        dst[x] = 0;
                        continue;
                    }
                    auto un = [a](uint32_t c) {
                        return std::min<uint32_t>(255, (c * 255 + a / 2) / a);
                    };
                    dst[x] = a << 24 | un((p >> 16) & 0xff) << 16 | un((p >> 8) & 0xff) << 8 |
                             un(p & 0xff);
                }
            }
        }
        m_api.surface_destroy(surface);
        return drawn;
    }

    const SvgApi& m_api;
    RsvgHandle* m_handle;
};

// The picture's own size in pixels: its width and height, else its viewBox's
// proportions within the default size, else the default size. False for a size of 0.
bool OwnSize(const SvgApi& api, RsvgHandle* handle, double* width, double* height) {
    gdouble w = 0, h = 0;
    if (api.handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        *width = w;
        *height = h;
        return w > 0 && h > 0; // a picture of no size has nothing to show
    }
    gboolean has_w = false, has_h = false, has_box = false;
    RsvgLength lw{}, lh{};
    RsvgRectangle box{};
    api.handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_box, &box);
    if (has_box && box.width > 0 && box.height > 0) {
        const double ratio = box.width / box.height;
        if (kDefaultWidth / kDefaultHeight > ratio) {
            *height = kDefaultHeight;
            *width = kDefaultHeight * ratio;
        } else {
            *width = kDefaultWidth;
            *height = kDefaultWidth / ratio;
        }
        return true;
    }
    *width = kDefaultWidth;
    *height = kDefaultHeight;
    return true;
}

} // namespace

bool LooksLikeSvg(const uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        i = 3;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n'))
        ++i;
    auto starts = [&](const char* s) {
        const std::size_t len = std::strlen(s);
        return n - i >= len && std::memcmp(p + i, s, len) == 0;
    };
    return starts("<svg") || starts("<?xml") || starts("<!--") || starts("<!DOCTYPE svg");
}

int DecodeSvg(ByteSource& src, const DecompressImageInfo& info, Bitmap& bitmap) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[16384];
    for (;;) {
        const std::size_t n = src.Read(chunk, sizeof chunk);
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxSvgBytes)
            return kImageErrTooLarge;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // An XML document that is not a drawing (no svg element near its start) is no SVG.
    const std::size_t head = std::min<std::size_t>(bytes.size(), 4096);
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()), head);
    if (start.find("<svg") == std::string_view::npos)
        return kImageErrFormat;
    const SvgApi* api = LoadSvgApi();
    if (!api)
        return kImageErrNoLibrary;
    GError* error = nullptr;
    RsvgHandle* handle = api->handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (!handle) {
        if (error)
            api->error_free(error);
        return kImageErrCorrupt;
    }
    auto picture = std::make_shared<SvgPicture>(*api, handle); // owns the handle from here
    api->handle_set_dpi(handle, 96);                           // a CSS inch
    double w = 0, h = 0;
    if (!OwnSize(*api, handle, &w, &h) || !(w >= 0.5 && h >= 0.5) || !std::isfinite(w) ||
        !std::isfinite(h))
        return kImageErrCorrupt;
    if (w * h > double(kImageMaxPixels))
        return kImageErrTooLarge;
    uint32_t ow = 0, oh = 0;
    FitSize(uint32_t(std::lround(w)), uint32_t(std::lround(h)), info.maxWidth, info.maxHeight, &ow,
            &oh);
    if (!picture->Render(int(ow), int(oh), bitmap))
        return kImageErrCorrupt;
    if (info.progress)
        info.progress(oh, oh, info.param);
    bitmap.vector = std::move(picture);
    return kImageOk;
}

} // namespace image
