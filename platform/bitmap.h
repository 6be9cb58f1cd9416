// A decoded picture: width, height and 0xAARRGGBB pixels, rows top-down.
#pragma once
#include <cstdint>
#include <vector>

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
