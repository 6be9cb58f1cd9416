// The directionality of elements from their dir attributes: dir=ltr and dir=rtl set it,
// dir=auto takes it from the first strong letter of the element's text, and an element
// without one has its parent's (left-to-right at the root).
#pragma once

#include "platform/engine/computed_style.h"
#include "platform/engine/css_tokenizer.h"
#include "platform/engine/document.h"

namespace engine {

// The direction of the first strong letter in the text of `element`, skipping scripts,
// styles and descendants with a dir attribute of their own; left-to-right when there is
// none within a few thousand characters.
Direction FirstStrongDirection(const Document& doc, NodeId element);

// The element's directionality (what :dir() matches).
Direction DirectionOf(const Document& doc, NodeId element);

} // namespace engine
