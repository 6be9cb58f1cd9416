// The frames of a parsed frameset kept by the view: their rectangles for the diagram
// and their addresses for the frame-links page.
#include "nav/wavelark_doc.h"
#include "platform/text.h"
#include "view/wavelark_view.h"

void CWavelarkView::StoreFrames(const FrameNodeList& nodes) {
    m_frameUrls.clear();
    uint16_t k = 0;
    for (const FrameNode& node : nodes) {
        if (k >= m_frameRects.size())
            break;
        if (node.isFrameset)
            continue;
        m_frameRects[k] = FrameRect{node.x, node.y, node.width, node.height};
        m_frameUrls.push_back(AnsiToWide(node.text));
        ++k;
    }
    m_nFrames = k;
    if (m_pDocument && m_pDocument->m_pCurrentEntry)
        m_pDocument->m_pCurrentEntry->m_dwValue = 1;
    WriteFrameLinksPage();
}
