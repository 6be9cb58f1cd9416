// The document side of hit testing: from the node under a point to its link.
#include "platform/engine/hit_test.h"

namespace engine {

NodeId LinkAt(const Document& document, NodeId node) {
    for (NodeId n = node; n != kNoNode && n < document.size(); n = document.node(n).parent) {
        if (!document.is_element(n))
            continue;
        TagId t = document.tag(n);
        if ((t == Tag::a || t == Tag::area) && document.has_attr(n, Attr::href))
            return n;
    }
    return kNoNode;
}

} // namespace engine
