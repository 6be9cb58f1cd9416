// The shaping library is opened when the first text is laid out, not at program start:
// linked at start, it brings in the general-purpose object library it stands on, whose
// start-up alone takes more than half a megabyte, in every session, even one that
// never shows a page with text. The shaping
// functions the glyph layout calls are defined in harfbuzz_loader.cpp and forward to
// the library opened with dlopen; a new one is added there.
#pragma once

namespace text {

// True when the shaping library is loaded, opening it on the first call. Without it
// every shaping function does nothing and answers none, and text goes unshaped.
bool ShapingLibraryLoaded();

// Makes the next ShapingLibraryLoaded open the library by this file name (null: the
// usual one), for the tests of a missing library.
void SetShapingLibraryName(const char* name);

} // namespace text
