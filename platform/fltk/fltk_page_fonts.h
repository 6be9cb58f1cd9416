// The page's fonts by toolkit face and pixel size. The font configuration is asked
// once for each face (family, weight and slant): the match is slow (millions of
// instructions), and its answer does not change with the size. The face's other sizes
// are opened from the file of that match, so that every size is the same font.
#pragma once
#include <string>

struct _XftFont;

// The font of toolkit face `face` (FL_HELVETICA, FL_TIMES_BOLD...) at `px` pixels, or
// null without one. Kept for the session.
_XftFont* FltkPageFont(int face, int px);

// The page font drawing goes in, as FltkTextMeasurer::Select last made it.
_XftFont*& FltkSelectedPageFont();

// Which font file (and face in it) `font` is, at what pixel size.
struct FltkFontFile {
    std::string file;
    int index = 0;
    double pixel_size = 0;
};
FltkFontFile FltkFileOf(const _XftFont* font);
