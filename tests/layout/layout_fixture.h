// Pages of tests/fixtures/pages laid out in a headless pane under a temporary device
// root: the boxes, colours and sizes the page engine gives them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/hit_test.h"
#include "platform/engine/paint_list.h"
#include "platform/headless/headless.h"
#include "platform/html/engine_pane_document.h"
#include "platform/html_pane.h"
#include "support/temp_env.h"

struct PaneNotice {
    unsigned code;
    std::string target;
    uint32_t cookie;
};

class LayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy(std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/pages",
                              env.Root() + "/pages", std::filesystem::copy_options::recursive);
        ASSERT_TRUE(parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 640, 480}, 1));
        parent.OnNotify([this](const NotifyHeader& h) -> LResult {
            auto& nm = reinterpret_cast<const NmHtmlView&>(h);
            notices.push_back(PaneNotice{h.code, nm.target ? nm.target : "", nm.cookie});
            return 0;
        });
        window = CreateHtmlPane(parent, 103, u"HTML1", Rect{0, 0, 640, 480});
        ASSERT_TRUE(window);
        pane = hl.FindPane(103);
        ASSERT_TRUE(pane && pane->EngineDocument());
    }
    // Loads pages/<name> as the view does: clear, its address, the text, end of source.
    void Load(const std::string& name) { LoadInto(*window, name); }
    void LoadInto(Window& into, const std::string& name) {
        std::ifstream in(env.Root() + "/pages/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        page = text.str();
        std::u16string address = u"file://\\pages\\";
        for (char c : name)
            address += static_cast<char16_t>(c);
        LoadText(into, page, address);
    }
    void LoadText(Window& into, const std::string& html, const std::u16string& address = {}) {
        notices.clear();
        into.SendMessage(WM_SETTEXT, 0, 0);
        if (!address.empty())
            into.SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(address.c_str()));
        into.SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(html.c_str()));
        into.SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    // The pane and its document on the page engine.
    Window& EngineWindow() { return *window; }
    EnginePaneDocument& Engine() { return *pane->EngineDocument(); }
    engine::NodeId EngineNode(const std::string& id) {
        const engine::Document* doc = Engine().Doc();
        for (engine::NodeId n = 0; doc && n < doc->size(); ++n)
            if (doc->is_element(n) && doc->attr(n, engine::Attr::id) == std::string_view(id))
                return n;
        ADD_FAILURE() << "no element #" << id;
        return engine::kNoNode;
    }
    // The element's box on the engine (its border box in x, y, width, height).
    engine::Box EngineBox(const std::string& id) {
        engine::BoxId b = EngineBoxId(id);
        return b == engine::kNoBox ? engine::Box{} : Engine().Tree()->box(b);
    }
    engine::BoxId EngineBoxId(const std::string& id) {
        engine::NodeId n = EngineNode(id);
        const engine::BoxTree* tree = Engine().Tree();
        for (engine::BoxId b = 0; tree && n != engine::kNoNode && b < tree->size(); ++b)
            if (tree->box(b).node == n)
                return b;
        ADD_FAILURE() << "no box for #" << id;
        return engine::kNoBox;
    }
    // Where the first text inside the element is drawn on the engine.
    engine::NodeRect EngineTextBox(const std::string& id) {
        const engine::Document* doc = Engine().Doc();
        std::vector<engine::NodeId> stack{EngineNode(id)};
        while (doc && !stack.empty() && stack.back() != engine::kNoNode) {
            engine::NodeId n = stack.back();
            stack.pop_back();
            if (doc->is_text(n) && doc->text(n).find_first_not_of(" \t\r\n") != std::string::npos)
                return engine::RectOfNode(*Engine().Tree(), n);
            for (engine::NodeId c = doc->node(n).last_child; c != engine::kNoNode;
                 c = doc->node(c).prev_sibling)
                stack.push_back(c);
        }
        ADD_FAILURE() << "no text in #" << id;
        return {};
    }
    // The baseline of the first line of text inside the element on the engine.
    float EngineBaseline(const std::string& id) {
        const engine::Document* doc = Engine().Doc();
        const engine::BoxTree* tree = Engine().Tree();
        std::vector<engine::NodeId> stack{EngineNode(id)};
        while (doc && tree && !stack.empty() && stack.back() != engine::kNoNode) {
            engine::NodeId n = stack.back();
            stack.pop_back();
            if (doc->is_text(n))
                for (const engine::Fragment& f : tree->fragments())
                    if (f.kind == engine::Fragment::kText && tree->box(f.box).node == n)
                        return f.baseline;
            for (engine::NodeId c = doc->node(n).last_child; c != engine::kNoNode;
                 c = doc->node(c).prev_sibling)
                stack.push_back(c);
        }
        ADD_FAILURE() << "no line of text in #" << id;
        return 0;
    }
    // The union of where every piece of text inside the element is drawn on the engine.
    engine::NodeRect EngineTextRange(const std::string& id) {
        const engine::Document* doc = Engine().Doc();
        engine::NodeRect all;
        std::vector<engine::NodeId> stack{EngineNode(id)};
        while (doc && !stack.empty() && stack.back() != engine::kNoNode) {
            engine::NodeId n = stack.back();
            stack.pop_back();
            engine::NodeRect r;
            if (doc->is_text(n) && doc->text(n).find_first_not_of(" \t\r\n") != std::string::npos)
                r = engine::RectOfNode(*Engine().Tree(), n);
            if (r.found) {
                if (!all.found) {
                    all = r;
                } else {
                    float right = std::max(all.x + all.width, r.x + r.width);
                    float bottom = std::max(all.y + all.height, r.y + r.height);
                    all.x = std::min(all.x, r.x);
                    all.y = std::min(all.y, r.y);
                    all.width = right - all.x;
                    all.height = bottom - all.y;
                }
            }
            for (engine::NodeId c = doc->node(n).first_child; c != engine::kNoNode;
                 c = doc->node(c).next_sibling)
                stack.push_back(c);
        }
        EXPECT_TRUE(all.found) << "no text in #" << id;
        return all;
    }
    // The computed style of the element's box on the engine.
    const engine::ComputedStyle& EngineStyle(const std::string& id) {
        static const engine::ComputedStyle none;
        engine::BoxId b = EngineBoxId(id);
        const engine::ComputedStyle* style =
            b == engine::kNoBox ? nullptr : Engine().Tree()->box(b).style;
        return style ? *style : none;
    }
    static uint32_t EngineRgb(engine::Color c) { return c.rgba() >> 8; }
    uint32_t EngineColour(const std::string& id) { return EngineRgb(EngineStyle(id).color); }
    // The element's own background colour; 0xdeadbeef when it has none.
    uint32_t EngineBackground(const std::string& id) {
        engine::Color c = EngineStyle(id).background_color;
        return c.transparent() ? 0xdeadbeef : EngineRgb(c);
    }
    std::vector<PaneNotice> Of(unsigned code) const {
        std::vector<PaneNotice> out;
        for (const auto& n : notices)
            if (n.code == code)
                out.push_back(n);
        return out;
    }

    TempEnvironment env;
    HeadlessWindowSystem& hl = InstallHeadless();
    Window parent;
    std::unique_ptr<Window> window;
    HeadlessHtmlPane* pane = nullptr;
    std::vector<PaneNotice> notices;
    std::string page;
};

// Two long descriptions line by line: the first line that differs says where, as the
// whole texts would drown it.
inline void ExpectSameLines(const std::string& was, const std::string& now,
                            const std::string& what) {
    std::istringstream a(was), b(now);
    std::string lineA, lineB;
    for (int line = 1;; ++line) {
        bool moreA = static_cast<bool>(std::getline(a, lineA));
        bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB)
            break;
        ASSERT_EQ(moreA ? lineA : "(end)", moreB ? lineB : "(end)") << what << " line " << line;
    }
}
