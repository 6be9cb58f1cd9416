// Groups of the page drawn apart and then laid over what is below them at an opacity
// (CSS opacity applies to a box and its content as one picture).
#pragma once

#include <cstdint>
#include <vector>

class FltkOpacityLayers {
  public:
    FltkOpacityLayers() = default;
    FltkOpacityLayers(const FltkOpacityLayers&) = delete;
    FltkOpacityLayers& operator=(const FltkOpacityLayers&) = delete;
    ~FltkOpacityLayers();

    // Starts a group of opacity `alpha` (0..255): what is drawn next goes to a picture
    // that begins as a copy of the current drawing. False (and nothing changes) when no
    // group can be made; drawing then goes on as before, opaque.
    bool Push(uint8_t alpha);
    // Ends the latest group: its picture laid over the drawing it began from, inside the
    // clip that drawing has.
    void Pop();
    size_t Depth() const { return m_stack.size(); }

  private:
    struct Layer {
        unsigned long pixmap = 0, target = 0; // X drawables
        unsigned width = 0, height = 0;
        uint8_t alpha = 255;
    };
    std::vector<Layer> m_stack;
};
