// Fuzz target: the HTML pane. Any bytes as a page, given in two pieces, then every
// image answered or failed, every link and form activated and an anchor scrolled to:
// nothing may crash, and every inline image is reported once with its own cookie.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "platform/headless/headless.h"
#include "platform/html_pane.h"

namespace {
void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The notify handler captures this, so a Fixture must stay at one address for as long as its
// parent window can notify.
struct Fixture {
    Fixture() : system(InstallHeadless()) {
        parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 320, 240}, 1);
        parent.OnNotify([this](const NotifyHeader& h) -> LResult {
            auto& nm = reinterpret_cast<const NmHtmlView&>(h);
            if (h.code == NM_INLINE_IMAGE) {
                Check(nm.target != nullptr);
                // insert reports false for a cookie already in the set, so an image announced
                // twice within one input aborts.
                Check(cookies.insert(nm.cookie).second);
            }
            return 0;
        });
        pane = CreateHtmlPane(parent, 103, u"HTML1", Rect{0, 0, 320, 240});
        Check(pane != nullptr);
        view = system.FindPane(103);
    }
    HeadlessWindowSystem& system;
    Window parent;
    std::unique_ptr<Window> pane;
    HeadlessHtmlPane* view = nullptr;
    std::set<uint32_t> cookies;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Built on the first input and never deleted; later inputs reuse the same pane, so the cookies
    // and records of the previous one are cleared first.
    static Fixture* f = new Fixture;
    f->cookies.clear();
    f->system.ClearRecords();
    std::string page(reinterpret_cast<const char*>(data), size);
    size_t zero = page.find('\0');
    // A NUL picks the split, otherwise the middle does: "ab\0cd\0e" gives "ab" and "cd e", while
    // "abcde" gives "ab" and "cde".
    std::string first = page.substr(0, zero == std::string::npos ? page.size() / 2 : zero);
    std::string second =
        zero == std::string::npos ? page.substr(page.size() / 2) : page.substr(zero + 1);
    // The pieces travel as C strings, so a further NUL would hide the rest of the second one.
    for (char& c : second)
        if (c == '\0')
            c = ' ';
    f->pane->SendMessage(WM_SETTEXT, 0, 0);
    f->pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(first.c_str()));
    f->pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(second.c_str()));
    f->pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
    Check(f->cookies.size() == f->view->Images().size());
    bool odd = false;
    for (uint32_t cookie : f->cookies) {
        // The set iterates in ascending order and the flag flips each time: of three cookies, the
        // first and third get a bitmap and the second fails.
        if ((odd = !odd)) {
            auto* bitmap = new Bitmap{2, 3, std::vector<uint32_t>(6, 0xFF808080u), nullptr};
            InlineImageInfo info{cookie, 3, 2, bitmap, true, {}};
            Check(f->pane->SendMessage(DTM_SETIMAGE, 0, reinterpret_cast<LParam>(&info)) == 1);
        } else {
            Check(f->pane->SendMessage(DTM_IMAGEFAIL, 0, cookie) == 1);
        }
    }
    // The caps of 20 links and 5 forms bound the work a page full of them can cause.
    size_t links = f->view->Links().size();
    for (size_t i = 0; i < links && i < 20; ++i)
        Check(f->view->ActivateLinkIndex(i));
    for (size_t i = 0; i < f->view->FormCount() && i < 5; ++i)
        f->view->SubmitForm(i, {{"q", "x y"}});
    // The second piece doubles as the anchor name, so the name is usually arbitrary bytes.
    f->pane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>(second.c_str()));
    f->view->PlainText();
    f->system.PumpMessages();
    return 0;
}
