// A page's picture made ready to draw at one size. An opaque picture shown at its own
// size goes to the display as a pixmap, filled row by row from the decoded pixels, so
// that the program keeps no second copy of them; a picture with transparent pixels, or
// one scaled, keeps the toolkit's RGBA image.
#pragma once
#include <memory>

#include <FL/Fl_RGB_Image.H>

struct Bitmap;

class FltkPicture {
  public:
    // The picture of `bitmap` at w x h, or none when it cannot be made.
    static std::unique_ptr<FltkPicture> Make(const Bitmap& bitmap, int w, int h);
    ~FltkPicture();
    FltkPicture(const FltkPicture&) = delete;
    FltkPicture& operator=(const FltkPicture&) = delete;

    int w() const { return m_w; }
    int h() const { return m_h; }
    // Draws the picture with its top left at (x, y) of the current drawing, clipped as it is.
    void Draw(int x, int y);

  private:
    FltkPicture(int w, int h) : m_w(w), m_h(h) {}
    int m_w, m_h;
    unsigned long m_pixmap = 0; // an Fl_Offscreen, for an opaque picture
    std::unique_ptr<Fl_RGB_Image> m_image;
};
