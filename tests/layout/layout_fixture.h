// Pages of tests/fixtures/pages laid out in a headless pane under a temporary device
// root: the boxes, colours and sizes litehtml and the pane's own additions give them.
#pragma once
#include <gtest/gtest.h>
#include <litehtml/litehtml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless.h"
#include "platform/html/pane_document.h"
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
        ASSERT_TRUE(pane && pane->Document());
    }
    // Loads pages/<name> as the view does: clear, its address, the text, end of source.
    void Load(const std::string& name) {
        std::ifstream in(env.Root() + "/pages/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        page = text.str();
        std::u16string address = u"file://\\pages\\";
        for (char c : name)
            address += static_cast<char16_t>(c);
        notices.clear();
        window->SendMessage(WM_SETTEXT, 0, 0);
        window->SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(address.c_str()));
        window->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
        window->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    }
    PaneDocument& Doc() { return *pane->Document(); }
    litehtml::element::ptr El(const std::string& id) {
        auto doc = Doc().Document();
        return doc ? doc->root()->select_one("#" + id) : nullptr;
    }
    litehtml::position Box(const std::string& id) {
        auto el = El(id);
        EXPECT_TRUE(el) << "no element #" << id;
        return el ? el->get_placement() : litehtml::position();
    }
    // The first piece of text inside an element.
    litehtml::position TextBox(const std::string& id) {
        std::vector<litehtml::element::ptr> stack{El(id)};
        while (!stack.empty()) {
            auto el = stack.back();
            stack.pop_back();
            if (!el)
                continue;
            if (el->get_children_count() == 0 && !el->is_white_space()) {
                litehtml::tstring t;
                el->get_text(t);
                if (!t.empty())
                    return el->get_placement();
            }
            for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i)
                stack.push_back(el->get_child(i));
        }
        ADD_FAILURE() << "no text in #" << id;
        return {};
    }
    // The union of every piece of text inside an element.
    litehtml::position TextRange(const std::string& id) {
        litehtml::position all;
        bool any = false;
        std::vector<litehtml::element::ptr> stack{El(id)};
        while (!stack.empty()) {
            auto el = stack.back();
            stack.pop_back();
            if (!el)
                continue;
            litehtml::tstring t;
            if (el->get_children_count() == 0 && !el->is_white_space() &&
                (el->get_text(t), !t.empty())) {
                auto p = el->get_placement();
                if (!any)
                    all = p;
                int right = std::max(all.right(), p.right()),
                    bottom = std::max(all.bottom(), p.bottom());
                all.x = std::min(all.x, p.x);
                all.y = std::min(all.y, p.y);
                all.width = right - all.x;
                all.height = bottom - all.y;
                any = true;
            }
            for (size_t i = 0; i < el->get_children_count(); ++i)
                stack.push_back(el->get_child(static_cast<int>(i)));
        }
        EXPECT_TRUE(any) << "no text in #" << id;
        return all;
    }
    static uint32_t Rgb(const litehtml::web_color& c) {
        return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    }
    uint32_t Colour(const std::string& id) {
        auto el = El(id);
        return el ? Rgb(el->get_color("color", true)) : 0xdeadbeef;
    }
    uint32_t Background(const std::string& id) {
        auto el = El(id);
        const litehtml::background* bg = el ? el->get_background(true) : nullptr;
        return bg && bg->m_color.alpha ? Rgb(bg->m_color) : 0xdeadbeef;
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
