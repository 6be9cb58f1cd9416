// Move tells a window its new size even when the toolkit has already stretched the
// peer along with its parent (as a resizable frame does before its own layout runs).
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"
#include "platform/window.h"

namespace {
TEST(MoveSizeTest, MoveSendsTheNewSizeEvenWhenThePeerWasStretchedBefore) {
    InstallHeadless();
    Window parent, child;
    ASSERT_TRUE(parent.Create(WindowKind::Child, nullptr, Rect{0, 0, 1000, 740}, 1));
    ASSERT_TRUE(child.Create(WindowKind::Child, &parent, Rect{0, 0, 1000, 740}, 2));
    std::vector<std::pair<int, int>> sizes;
    child.OnMessage(WM_SIZE, [&sizes](WParam, LParam l) {
        sizes.emplace_back(LowWord(static_cast<uintptr_t>(l)), HighWord(static_cast<uintptr_t>(l)));
        return 0;
    });
    child.Peer()->Move(Rect{0, 0, 640, 480}); // the toolkit's own stretching
    child.Move(Rect{0, 0, 640, 480});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], std::make_pair(640, 480));
    child.Move(Rect{10, 10, 650, 490}); // same size at another place: no new size
    child.Move(Rect{0, 0, 640, 480});
    EXPECT_EQ(sizes.size(), 1u);
}
} // namespace
