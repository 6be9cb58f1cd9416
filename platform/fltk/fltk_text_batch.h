// The page's words drawn in few requests: each word is queued with the glyphs' places as
// the toolkit would draw them, and a run of words of one font and colour goes to the X
// server at once, before anything else is drawn. (The toolkit's own text drawing sends
// four requests for every word.)
#pragma once
#include <memory>
#include <string_view>

class FltkTextBatch {
  public:
    FltkTextBatch();
    ~FltkTextBatch();
    FltkTextBatch(const FltkTextBatch&) = delete;
    FltkTextBatch& operator=(const FltkTextBatch&) = delete;

    // Queues from now on, into the current drawing: only the screen's (an image's
    // drawing may move the toolkit's coordinates).
    void Begin();
    // Sends what is queued and queues no more.
    void End();
    // Queues UTF-8 `text` with its baseline starting at (x, y) in the current font and
    // colour; false when it cannot (not begun, no such font): the caller draws it itself.
    bool Add(const char* text, int x, int y);
    // Queues `text` as the page engine lays it out (fltk_glyph_layout.h), its base
    // direction right-to-left when `rtl` (every character so when `override`), starting at (x, y)
    // on the baseline in the current page font (FltkCurrentXftFont) and colour; false when it
    // cannot (not begun, no font):
    // the caller draws it itself.
    // `letter_spacing` as FltkLayoutGlyphs takes it; `alpha` is the colour's opacity
    // (255 opaque), which the toolkit's colours do not carry.
    bool AddLaidOut(std::string_view text, float x, int y, bool rtl = false, bool override = false,
                    float letter_spacing = 0, unsigned char alpha = 255);
    // Sends what is queued: before anything else is drawn over or under it.
    void Flush();

  private:
    struct Queue;
    std::unique_ptr<Queue> m_queue;
};
