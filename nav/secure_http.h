// Secure pages (https) for the navigation request: whether an https address is fetched,
// the connection flags, the Authorization header's scheme, host and port rule, and the
// message of a failed verification.
#pragma once
#include <cstdint>
#include <string>

// True when `scheme` is https and the SecureHttp setting is on.
bool FetchesSecurely(int scheme);
// The GetHttpConnection flags for an address.
uint32_t ConnectionFlagsFor(const std::u16string& address);

// True when the realm authorization header was built for the scheme, host and port
// of `address`.
bool AuthorizationFits(const std::u16string& address);
// Keeps `header` as the realm authorization header, built for `address`.
void RememberAuthorization(const std::string& header, const std::u16string& address);

// True when `error` says a secure connection was refused (certificate or handshake).
bool IsSecureFailure(uint32_t error);
// The message of string 12210 naming `host` and what failed.
std::u16string SecureFailureText(const std::u16string& host, uint32_t error);
// Shows that message.
void ReportSecureFailure(const std::u16string& host, uint32_t error);
