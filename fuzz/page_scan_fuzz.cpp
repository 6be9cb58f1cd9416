// Fuzz target: the frameset and META refresh scanners. Any bytes as a page: nothing may
// crash, a frameset's nodes stay inside the frameset space and within their limits,
// and the scan never changes the text it is given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "view/frameset_parser.h"
#include "view/meta_refresh.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string before = page;
    FrameNodeList nodes;
    bool parsed = ParseFrameset(page.c_str(), page.size(), nodes);
    Check(parsed == !nodes.empty());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const FrameNode& n = nodes[i];
        Check(n.x + n.width <= kFramesetWidth && n.y + n.height <= kFramesetHeight);
        if (n.isFrameset) {
            Check(n.cellCount <= kMaxFramesetCells);
            Check(i + n.nodesInside < nodes.size());
        }
    }
    ContainsFrameset(page.c_str(), page.size());
    MetaRefresh refresh = FindMetaRefresh(page.c_str(), page.size());
    Check(refresh.found || (refresh.seconds == 0 && refresh.url.empty()));
    Check(page == before);
    return 0;
}
