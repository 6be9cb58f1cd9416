// What the engine pane tells its parent of a clicked link or a submitted form: queued,
// and handed over from the queue, so the parent may clear or refill the pane meanwhile.
#include "platform/fltk/fltk_engine_html_pane.h"

#include "platform/html_pane.h"

void FltkEngineHtmlPane::HandleHotspots() {
    OnMessage(kDeliverHotspot, [this](WParam, LParam) {
        if (m_hotspots.empty())
            return 0;
        auto [target, data] = std::move(m_hotspots.front());
        m_hotspots.pop_front();
        NmHtmlView nm;
        nm.hdr.code = NM_HOTSPOT;
        nm.target = target.c_str();
        nm.data = data ? data->c_str() : nullptr;
        NotifyParent(nm.hdr);
        return 0;
    });
}

void FltkEngineHtmlPane::QueueHotspot(const std::string& target, std::optional<std::string> data) {
    // Delivered from the queue: the parent may clear or refill the pane in its handler.
    m_hotspots.emplace_back(target, std::move(data));
    PostMessage(kDeliverHotspot);
}
