// Pane creation through the window system of this run.
#include "platform/html_pane.h"

#include "platform/window_system.h"

std::unique_ptr<Window> CreateHtmlPane(Window& parent, unsigned id, const std::u16string& name,
                                       const Rect& rect) {
    WindowSystem* system = CurrentWindowSystem();
    if (!system)
        return nullptr;
    return system->CreateHtmlPane(parent, id, name, rect);
}
