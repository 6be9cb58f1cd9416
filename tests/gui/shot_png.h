// Saves a screenshot as PNG, for a person to look at after a display test.
#pragma once
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/bitmap.h"

// Converts the shot row by row to 8-bit RGB through libpng, dropping the top byte of each pixel.
// Answers false when the file cannot be opened, libpng reports an error or closing fails.
inline bool SaveShotPng(const Bitmap& shot, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back to this setjmp with a nonzero value, so this one
    // branch cleans up for all of them.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, shot.width, shot.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<size_t>(shot.width) * 3);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            uint32_t p = shot.pixels[static_cast<size_t>(y) * shot.width + x];
            row[x * 3] = (p >> 16) & 255;
            row[x * 3 + 1] = (p >> 8) & 255;
            row[x * 3 + 2] = p & 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0;
}
