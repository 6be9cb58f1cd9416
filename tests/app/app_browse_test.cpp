// The headless program browses several pages in one run: links by address and by
// index, and a form, driven by lines on standard input.
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// Runs the built program as a separate process against a local server and judges it from two
// sides: the text it printed and the requests the server received. Four small pages lead from one
// to the next by a link address, a link index and a form, and a prepared script on standard input
// takes those steps in turn.
TEST(AppBrowse, FollowsLinksAndSubmitsFormsAcrossPages) {
    TempEnvironment env;
    std::filesystem::create_directories(env.Root() + "/Temp");
    auto page = [](const std::string& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    LoopbackServer server(LoopbackServer::Routes({
        {"/one.html",
         page("<html><body><p>Page one</p><a href=\"two.html\">two</a></body></html>")},
        {"/two.html", page("<html><body><p>Page two</p><a href=\"/a.html\">a</a>"
                           "<a href=\"three.html\">three</a></body></html>")},
        {"/three.html", page("<html><body><p>Page three</p><form action=\"find.html\">"
                             "<input name=q><input type=submit value=Go></form></body></html>")},
        {"/find.html", page("<html><body><p>Found it</p></body></html>")},
    }));
    std::string script = env.Dir() + "/script.txt";
    // Each wait stands between a step and the next one, which needs the new page's links or form.
    // Link indexes count from 0: on page two, index 1 is three.html, while index 0 would lead to
    // /a.html, which has no route here.
    env.WriteFile(script, "wait 10000\n"
                          "link 103 two.html\n"
                          "wait 10000\n"
                          "linkindex 103 1\n"
                          "wait 10000\n"
                          "submit 103 0 q=wave\n"
                          "wait 10000\n"
                          "text 103\n"
                          "quit\n");
    std::string out = env.Dir() + "/out.txt";
    std::string cmd = "WAVELARK_REGISTRY='" + env.Registry() + "' WAVELARK_ROOT='" + env.Root() +
                      "' timeout 60 '" WAVELARK_BINARY "' --headless '" + server.Url("/one.html") +
                      "' <'" + script + "' >'" + out + "' 2>&1";
    // A program that hangs is ended after 60 seconds, and timeout then reports a nonzero status,
    // so this fails too.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string events = env.ReadFile(out);
    EXPECT_NE(events.find("text 103 Found it"), std::string::npos) << events;
    EXPECT_EQ(events.find("timeout"), std::string::npos) << events;
    std::vector<std::string> targets;
    for (const auto& r : server.Requests())
        targets.push_back(r.target);
    // Comparing the whole list proves the order and that nothing was fetched twice. The form names
    // no method, so its field travels in the query.
    EXPECT_EQ(targets, (std::vector<std::string>{"/one.html", "/two.html", "/three.html",
                                                 "/find.html?q=wave"}));
}
