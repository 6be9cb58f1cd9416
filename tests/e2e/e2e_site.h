// The small site the end-to-end tests browse, written into nginx's document root.
#pragma once
#include <string>

class Nginx;

// Writes the pages, pictures, archive and password file; answers false when a fixture is
// missing.
bool BuildSite(const Nginx& server, const std::string& serverDir);

// The archive's exact bytes (a stored .zip with one text file).
std::string SiteArchive();

// The site's one user of the protected folder.
constexpr const char* kSiteUser = "lark";
constexpr const char* kSitePassword = "n3st-Egg";
constexpr const char* kSiteRealm = "Lark Nest";
// Colours of the PNG's two halves, as the screen shows them.
// Each page carries a bar of its own colour, so that a screenshot tells which page is shown.
constexpr unsigned kTwoBar = 0x2040C0u, kThreeBar = 0x8040A0u, kPrivateBar = 0x30A050u,
                   kResultBar = 0xA06020u, kPostedBar = 0x20A0A0u, kCookiesBar = 0xC0C040u,
                   kPartBar = 0x604080u, kBigBar = 0xD07090u;
constexpr unsigned kPngLeft = 0xE03020u, kPngRight = 0xF0C000u;
