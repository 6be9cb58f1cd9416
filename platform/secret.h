// Protection of stored passwords: libsodium secretbox with a random per-user key kept
// in a 0600 file beside the registry file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The protected form of `secret`; empty when no key can be had.
std::vector<uint8_t> ProtectSecret(std::u16string_view secret);
// Recovers a protected secret; false when the bytes are not a form we wrote.
bool UnprotectSecret(const uint8_t* data, std::size_t size, std::u16string& secret);
