// A decoded picture: what the image decoder answers and what an HTML pane shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct Bitmap;

// A picture made from a drawing (an SVG document) rather than from pixels: drawn anew
// at each size it is shown at, so it stays sharp when the layout or the zoom makes it
// larger than its own size.
class VectorPicture {
  public:
    virtual ~VectorPicture() = default;
    // Draws the picture into `out` at width x height; false (out emptied) when that size
    // is past the decoder's pixel bounds or the drawing fails.
    virtual bool Render(int width, int height, Bitmap& out) const = 0;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, rows top-down, width * height entries.
    std::vector<uint32_t> pixels;
    // Set for pictures drawn from a vector source: `pixels` hold it at width x height,
    // and this draws it at any other size.
    std::shared_ptr<const VectorPicture> vector;

    bool IsValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
};
