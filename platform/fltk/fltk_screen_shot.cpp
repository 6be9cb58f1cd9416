// A picture of the screen for the display tests, read from the X server's root window.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/fltk/fltk_testing.h"

namespace {
// Writes `rows` (RGB, `width` x `height`) as a PNG file. The PNG writer reports its
// failures by longjmp, so this runs apart from the caller's changing locals.
bool WritePng(const std::string& pngPath, const std::vector<unsigned char>& rows, int width,
              int height) {
    FILE* file = std::fopen(pngPath.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && !setjmp(png_jmpbuf(png));
    if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int j = 0; j < height; ++j)
            png_write_row(png, &rows[static_cast<size_t>(j) * width * 3]);
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    return (std::fclose(file) == 0) && ok;
}
} // namespace

bool FltkScreenShot(const std::string& pngPath, Bitmap* pixels, int x, int y, int width,
                    int height) {
    fl_open_display();
    if (!fl_display)
        return false;
    if (width <= 0 || height <= 0) {
        width = DisplayWidth(fl_display, fl_screen);
        height = DisplayHeight(fl_display, fl_screen);
        x = y = 0;
    }
    // FLTK reads from the current drawable: for a moment that is the root window.
    XlibWindow saved = fl_window;
    fl_window = RootWindow(fl_display, fl_screen);
    unsigned char* read = fl_read_image(nullptr, x, y, width, height);
    fl_window = saved;
    if (!read)
        return false;
    std::vector<unsigned char> rows(read, read + static_cast<size_t>(width) * height * 3);
    delete[] read;
    if (pixels) {
        pixels->width = width;
        pixels->height = height;
        pixels->pixels.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < pixels->pixels.size(); ++i)
            pixels->pixels[i] =
                0xFF000000u | (rows[i * 3] << 16) | (rows[i * 3 + 1] << 8) | rows[i * 3 + 2];
    }

    return pngPath.empty() || WritePng(pngPath, rows, width, height);
}
