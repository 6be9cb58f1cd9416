// Peers by window kind.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"

// Chooses the peer that shows a window. A Frame gets the frame peer only if the object really is a
// FrameWindow, else a popup peer with no parent. The return after the switch serves Child and puts
// the peer into its parent's group.
std::unique_ptr<WindowPeer> FltkWindowSystem::CreatePeer(Window& window, WindowKind kind,
                                                         Window* parent, const Rect& rect,
                                                         const std::u16string& name) {
    switch (kind) {
    case WindowKind::Frame:
        if (auto* frame = dynamic_cast<FrameWindow*>(&window))
            return std::make_unique<FltkFramePeer>(*frame, rect, name);
        return std::make_unique<FltkPopupPeer>(window, nullptr, rect);
    case WindowKind::Popup:
        return std::make_unique<FltkPopupPeer>(window, parent, rect);
    case WindowKind::Child:
        break;
    }
    return std::make_unique<FltkChildPeer>(window, ParentGroupOf(parent), rect);
}
