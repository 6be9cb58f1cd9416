// Fuzz target: the page engine's document and style stages. The input is a page; when
// it holds a NUL byte, what follows is an author sheet besides the page's own <style>
// elements. Nothing may crash or hang; every node gets a style, text nodes their
// parent's, and the document's links stay consistent.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/document.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t nul = input.find('\0');
    std::string page = input.substr(0, nul);
    std::string extra = nul == std::string::npos ? std::string() : input.substr(nul + 1);

    engine::Document doc = engine::Document::Parse(page);
    for (engine::NodeId n = 1; n < doc.size(); ++n) {
        const engine::Node& node = doc.node(n);
        Check(node.parent < n); // parents come first: styles can be computed in order
        if (node.next_sibling != engine::kNoNode)
            Check(doc.node(node.next_sibling).prev_sibling == n);
        Check(node.depth <= engine::Document::kMaxDepth);
    }
    std::string css;
    for (const auto& s : engine::FindPageSheets(doc))
        css += std::string(s.text) + "\n";
    engine::StyleSheet own = engine::StyleSheet::Parse(css);
    engine::StyleSheet other = engine::StyleSheet::Parse(extra);
    engine::StyleOptions options;
    auto styles = engine::StyleDocument(
        doc, {{&own, "", "", nullptr, {}}, {&other, "screen", "", nullptr, {}}}, options);
    for (engine::NodeId n = 0; n < doc.size(); ++n) {
        const engine::ComputedStyle* s = styles.style(n);
        Check(s != nullptr);
        if (doc.is_text(n))
            Check(s == styles.style(doc.node(n).parent));
        Check(s->font_size >= 0 && s->font_size <= 1e7f);
    }
    return 0;
}
