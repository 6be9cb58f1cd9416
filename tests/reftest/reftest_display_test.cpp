// Reference tests in the window: each pair of tests/fixtures/reftests/pairs.txt is a test
// page and a reference page that builds the same picture by simpler means (absolutely
// placed boxes, plain blocks). Both are shown in turn in an HTML pane of a real FLTK
// window on a display server of the test's own, on our page engine; the screen is read
// where the pane is and the pixels compared. On a mismatch the two pictures and a diff
// (differing pixels red, the rest faded) are written to $WAVELARK_SHOTS
// (default /tmp/wavelark-shots) as reftest-NAME-{test,ref,diff}.png.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "gui/gui_support.h"
#include "gui/png_writer.h"
#include "platform/fltk/fltk_testing.h"
#include "platform/frame_window.h"
#include "support/private_display.h"

namespace {

const std::string kFolder = std::string(WAVELARK_SOURCE_DIR) + "/tests/fixtures/reftests/";

struct Pair {
    bool same = true; // "==": the pictures must match; "!=": they must differ
    std::string test, reference;
};
void PrintTo(const Pair& pair, std::ostream* out) {
    *out << pair.test << (pair.same ? " == " : " != ") << pair.reference;
}

std::vector<Pair> ReadPairs() {
    std::vector<Pair> pairs;
    std::ifstream in(kFolder + "pairs.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string op;
        Pair pair;
        if (!(words >> op >> pair.test >> pair.reference))
            continue;
        pair.same = op == "==";
        if (op == "==" || op == "!=")
            pairs.push_back(pair);
    }
    return pairs;
}

std::string NameOf(const Pair& pair) {
    std::string name = pair.test.substr(0, pair.test.rfind('.'));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A display server of the process's own, kept to the end: no other test's window can
// cover the pane while its pixels are read.
void UseOwnDisplay() {
    static std::unique_ptr<PrivateDisplay> display;
    if (!display)
        display = std::make_unique<PrivateDisplay>("1024x768x24");
}

class ReftestDisplayTest : public ::testing::TestWithParam<Pair>, protected FramedPane {
  protected:
    static constexpr int kWidth = 640, kHeight = 480;

    void SetUp() override {
        UseOwnDisplay();
        REQUIRE_DISPLAY();
        auto system = MakeFltkWindowSystem();
        ASSERT_TRUE(system) << "the display could not be opened";
        InstallWindowSystem(std::move(system));
        std::string title = "wavelark reftest " + std::to_string(getpid());
        ASSERT_TRUE(OpenPane(std::u16string(title.begin(), title.end()), kWidth, kHeight,
                             Rect{0, 0, kWidth, kHeight}));
        frame->Show(true);
        Rect view = frame->GetViewRect();
        host->Move(view);
        pane->Move(Rect{0, 0, view.Width(), view.Height()});
    }
    void TearDown() override {
        ClosePane();
        InstallWindowSystem(nullptr);
    }

    // The pane's part of the screen, once three reads in a row agree (the page laid out
    // and painted); fails after a bounded number of reads.
    Bitmap ShowAndRead(const std::string& file) {
        std::string page = ReadFile(kFolder + file);
        EXPECT_FALSE(page.empty()) << "missing " << file;
        std::u16string address = u"file://\\reftests\\";
        address.append(file.begin(), file.end());
        pane->SendMessage(WM_SETTEXT, 0, 0);
        pane->SendMessage(DTM_SETBASEURL, 0, reinterpret_cast<LParam>(address.c_str()));
        pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(page.c_str()));
        pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
        Bitmap last;
        int agreeing = 0;
        for (int read = 0; read < 400 && agreeing < 2; ++read) {
            FltkPump(0.03);
            Bitmap shot;
            // Read where the pane is now: the window may still be settling into place.
            Rect at = FltkScreenRectOf(*pane);
            if (at.Width() <= 0 ||
                !FltkScreenShot("", &shot, at.left, at.top, at.Width(), at.Height()))
                continue;
            agreeing = last.IsValid() && shot.pixels == last.pixels ? agreeing + 1 : 0;
            last = std::move(shot);
        }
        EXPECT_EQ(agreeing, 2) << file << " did not settle on the screen";
        return last;
    }
};

TEST_P(ReftestDisplayTest, PaintsAsItsReference) {
    const Pair& pair = GetParam();
    Bitmap test = ShowAndRead(pair.test);
    Bitmap ref = ShowAndRead(pair.reference);
    ASSERT_TRUE(test.IsValid() && ref.IsValid());
    ASSERT_EQ(test.width, ref.width);
    ASSERT_EQ(test.height, ref.height);
    // The reference must show something besides the page ground, or a blank pane
    // would match a blank pane.
    size_t painted = 0;
    for (uint32_t p : ref.pixels)
        painted += (p & 0xFFFFFF) != (ref.pixels[0] & 0xFFFFFF);
    EXPECT_GT(painted, 100u) << pair.reference << " paints nothing";

    Bitmap diff = test;
    size_t differing = 0;
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
        uint32_t a = test.pixels[i] & 0xFFFFFF, b = ref.pixels[i] & 0xFFFFFF;
        if (a != b) {
            ++differing;
            diff.pixels[i] = 0xFFFF0000;
        } else {
            uint32_t r = (a >> 16 & 255) / 4 + 191, g = (a >> 8 & 255) / 4 + 191,
                     bl = (a & 255) / 4 + 191;
            diff.pixels[i] = 0xFF000000 | r << 16 | g << 8 | bl;
        }
    }
    std::string name = "reftest-" + NameOf(pair);
    if (pair.same) {
        if (differing) {
            SaveScreenshot(test, name + "-test");
            SaveScreenshot(ref, name + "-ref");
            std::string at = SaveScreenshot(diff, name + "-diff");
            ADD_FAILURE() << pair.test << " and " << pair.reference << " differ in " << differing
                          << " pixels; pictures in " << at;
        }
    } else {
        EXPECT_GT(differing, 0u) << pair.test << " and " << pair.reference
                                 << " paint the same pixels";
    }
    if (std::getenv("WAVELARK_REFTEST_KEEP")) {
        SaveScreenshot(test, name + "-test");
        SaveScreenshot(ref, name + "-ref");
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ReftestDisplayTest, ::testing::ValuesIn(ReadPairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             return NameOf(info.param);
                         });

} // namespace
