// Application-wide values shared by several parts of the browser.
#pragma once
#include <string>

// The copy of the current address (read by Reload's enabling and the options dialog).
extern std::u16string g_strCurrentUrl;
// The realm authorization header line, empty until the user answered a prompt;
// forgotten when a page on another host is committed.
extern std::string g_strAuthorizationHeader;
// The host whose cookies the user confirmed; forgotten with the host change too.
extern std::u16string g_strCookieConfirmedHost;
// False until the main window is shown.
extern bool g_bStartupComplete;
// The host (with ":port" when the address names one) the realm authorization header
// was built for.
extern std::u16string g_strAuthorizationHost;
// The scheme number of the address the realm authorization header was built for: the
// header goes only to that scheme, host and port.
extern int g_nAuthorizationScheme;
