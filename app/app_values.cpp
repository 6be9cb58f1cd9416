/*
 * Defines the browser's shared globals, which start without address, authorization or confirmed
 * host.
 */
#include "app/app_values.h"

std::u16string g_strCurrentUrl;
std::string g_strAuthorizationHeader;
std::u16string g_strCookieConfirmedHost;
bool g_bStartupComplete = false;
std::u16string g_strAuthorizationHost;
int g_nAuthorizationScheme = -1;
