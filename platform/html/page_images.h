// The pictures of a page: each <img> and CSS background under the cookie the parent
// answers it by.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/bitmap.h"

struct PaneImage {
    uint32_t cookie = 0;
    std::string src, alt;
    int attrWidth = 0, attrHeight = 0; // from the width/height attributes; 0: none
    enum class State { Pending, Shown, Failed } state = State::Pending;
    std::shared_ptr<Bitmap> bitmap;
    bool background = false; // a CSS background image, not an <img>
    bool reported = false;   // handed to the parent
};
