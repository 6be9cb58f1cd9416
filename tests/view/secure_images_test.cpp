// Images of an https page through the view's image queue: an http image is shown, a
// relative one is fetched over https, and one from a server that fails verification
// is marked failed without a message.
#include "view_fixture.h"

#include "app/secure_settings.h"
#include "support/test_pki.h"
#include "support/tls_server.h"

#include <map>

namespace {

using ImageState = HeadlessHtmlPane::Image::State;

// Loads one https page whose three images come from a plain server, the page's own server and one
// whose certificate does not verify. The root certificate and the settings must be in place before
// the load, because the page's own server is verified against them.
class SecureImagesTest : public ViewFixture {};

} // namespace

TEST_F(SecureImagesTest, AnHttpsPageShowsItsHttpAndHttpsImages) {
    TestPki pki;
    env.WriteFile(env.Root() + "/ca.pem", pki.RootPem());
    g_settings.SecureHttp = 1;
    g_settings.SecureCaFile = u"\\ca.pem";
    ApplySecureSettings(*GetInternetSession());

    LoopbackServer plain(
        LoopbackServer::Routes({{"/plain.png", HttpAnswer(FixtureImage("rgb.png"), "image/png")}}));
    // Self-signed, so the root in ca.pem does not vouch for it.
    TlsServer failing(pki.Server({.signer = ServerCertOptions::Signer::Self}),
                      [](const LoopbackRequest&) { return HttpAnswer("x", "image/png"); });
    std::string page = "<html><body><img src=\"" + plain.Url("/plain.png") +
                       "\"><img src=\"relative.png\"><img src=\"" + failing.Url("/bad.png") +
                       "\"></body></html>";
    std::map<std::string, std::string> secureRoutes = {
        {"/dir/page.html", HttpAnswer(page)},
        {"/dir/relative.png", HttpAnswer(FixtureImage("rgb.png"), "image/png")}};
    // The routes are captured by copy, so the server does not depend on the local map.
    TlsServer secure(pki.Server({}), [secureRoutes](const LoopbackRequest& r) {
        auto found = secureRoutes.find(r.target);
        return found != secureRoutes.end() ? found->second : HttpAnswer("none", "text/html", 404);
    });

    Go(secure.Url("/dir/page.html"));
    // An idle document alone is not enough: the pane must also know of all three images.
    ASSERT_TRUE(PumpUntil([&] { return States(DocPane()).size() == 3 && !doc->m_bBusy; }));
    EXPECT_EQ(States(DocPane()),
              (std::vector<ImageState>{ImageState::Shown, ImageState::Shown, ImageState::Failed}));
    EXPECT_EQ(Paths(plain), std::vector<std::string>{"/plain.png"});
    ASSERT_EQ(secure.Requests().size(), 2u);
    EXPECT_EQ(secure.Requests()[1].target, "/dir/relative.png");
    // The handshake fails before an HTTP request is sent, so nothing is recorded.
    EXPECT_TRUE(failing.Requests().empty());
    EXPECT_TRUE(ui->MessageBoxes().empty());
}
