// A decoded picture: what the image decoder answers and what an HTML pane shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct Bitmap {
    int width = 0;
    int height = 0;
    // 0xAARRGGBB, rows top-down, width * height entries.
    std::vector<uint32_t> pixels;

    bool IsValid() const {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
};
