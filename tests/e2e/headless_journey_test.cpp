// The same journeys on `wavelark --headless`, scripted as a user would script them.
#include "e2e/e2e_journey.h"

TEST_F(Journey, HeadlessStartPageAndLink) {
    std::string out = Headless("wait 20000\ntext 103\nlink 103 two.html\nwait 20000\ntext 103\nquit\n",
                               ShellQuote(nginx->Url("index.html")));
    std::cerr << out;
}
