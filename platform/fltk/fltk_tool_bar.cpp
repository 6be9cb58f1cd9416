// The tool bar on FLTK: a button per position with its image cut from the strip.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_Tooltip.H>

#include "platform/fltk/fltk_bars.h"
#include "platform/fltk/fltk_system.h"
#include "platform/text.h"
#include "platform/ui_resources.h"

namespace {
// The image of tool bar position `index` cut from the strip; grayed for disabled buttons.
std::unique_ptr<Fl_RGB_Image> Cut(const Bitmap& strip, int index, int w, int h, bool gray) {
    Bitmap one;
    one.width = w;
    one.height = h;
    // The pixels start at zero, one packed 32-bit value each with alpha in the top byte.
    one.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Position `index` starts at column index * w: with w 16, index 2 and x 3 this reads
            // column 35. Pixels beyond the strip become 0, fully transparent, so a strip with
            // fewer images than there are commands gives blank ones.
            int sx = index * w + x;
            uint32_t p =
                (sx < strip.width && y < strip.height) ? strip.pixels[y * strip.width + sx] : 0;
            // Fully transparent pixels stay as they are, so the background shows through the
            // grayed image too.
            if (gray && (p >> 24)) {
                unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                // Weighs red, green and blue 3:6:1, halves the result and lifts it by 110. Black
                // gives 110 and white 255 / 2 + 110 = 237, so the value fits one byte and the
                // shifts below cannot spill into a neighbouring channel.
                unsigned l = (r * 3 + g * 6 + b) / 10 / 2 + 110;
                p = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
            }
            one.pixels[static_cast<size_t>(y) * w + x] = p;
        }
    }
    return std::unique_ptr<Fl_RGB_Image>(MakeFltkImage(one));
}

std::u16string MenuTextFor(FrameWindow& frame, unsigned id) {
    Menu* menu = frame.GetMenu();
    const MenuItem* item = menu ? menu->FindItem(id) : nullptr;
    std::u16string text = item ? item->text : u"";
    std::u16string out;
    for (char16_t c : text)
        if (c != u'&')
            out += c;
    return out;
}
} // namespace

FltkToolBar::FltkToolBar(FrameWindow& frame, unsigned toolBarId, int x, int y, int w, int h)
    : Fl_Group(x, y, w, h), m_frame(frame) {
    box(FL_FLAT_BOX);
    const ToolBarResource* res = FindToolBarResource(toolBarId);
    std::optional<Bitmap> strip = res ? LoadBitmapResource(res->bitmapId) : std::nullopt;
    int bw = res ? res->buttonWidth + 8 : 24, bh = res ? res->buttonHeight + 8 : 24;
    size_t count = res ? res->commands.size() : 0;
    for (size_t i = 0; i < count; ++i) {
        // Fl_Group's constructor opened this group, so each new button becomes its child and is
        // deleted with it.
        auto* button = new Fl_Button(x + (w - bw) / 2, y + 2 + static_cast<int>(i) * bh, bw, bh);
        button->box(FL_FLAT_BOX);
        button->down_box(FL_DOWN_BOX);
        button->clear_visible_focus();
        if (strip) {
            m_images.push_back(
                Cut(*strip, static_cast<int>(i), res->buttonWidth, res->buttonHeight, false));
            m_grayImages.push_back(
                Cut(*strip, static_cast<int>(i), res->buttonWidth, res->buttonHeight, true));
            button->image(m_images.back().get());
            button->deimage(m_grayImages.back().get());
        }
        // FLTK keeps the tooltip pointer without copying the text. Each string has its own heap
        // object, so its address holds when m_tips grows.
        m_tips.push_back(
            std::make_unique<std::string>(WideToAnsi(MenuTextFor(frame, res->commands[i]))));
        if (!m_tips.back()->empty())
            button->tooltip(m_tips.back()->c_str());
        // The position travels in the callback's data pointer, and Pressed turns it back into an
        // index.
        button->callback(&FltkToolBar::Pressed, reinterpret_cast<void*>(i));
        m_buttons.push_back(button);
    }
    end();
    // Without a resizable child the buttons keep their size when the bar is resized.
    resizable(nullptr);
    Sync();
}

// The members, images included, are destroyed before Fl_Group deletes the buttons, so the buttons
// must let go of their images first.
FltkToolBar::~FltkToolBar() {
    for (Fl_Button* b : m_buttons) {
        b->image(nullptr);
        b->deimage(nullptr);
    }
}

void FltkToolBar::Sync() {
    const auto& states = m_frame.ToolButtons();
    // Buttons and states are paired by position, stopping at the shorter list.
    for (size_t i = 0; i < m_buttons.size() && i < states.size(); ++i) {
        Fl_Button* b = m_buttons[i];
        if (states[i].enabled)
            b->activate();
        else
            b->deactivate();
        b->box(states[i].checked ? FL_THIN_DOWN_BOX : FL_FLAT_BOX);
    }
    redraw();
}

void FltkToolBar::Pressed(Fl_Widget* w, void* data) {
    auto* bar = static_cast<FltkToolBar*>(w->parent());
    size_t index = reinterpret_cast<size_t>(data);
    bar->m_frame.PressToolButton(index);
}
