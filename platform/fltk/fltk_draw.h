// FLTK's drawing header without the X11 names that clash with ours (Window, None).
#pragma once
#define Window XlibWindow
#define Font XlibFont
#include <FL/fl_draw.H>
#include <FL/x.H>
#undef Window
#undef Font
#ifdef None
#undef None
#endif
