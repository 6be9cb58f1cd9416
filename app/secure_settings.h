// The secure-page settings of our own under the program key: `SecureHttp` (DWORD,
// default 0: https addresses are refused with message 12200; 1: they are fetched and
// verified) and `SecureCaFile` (string, default empty: a device path naming PEM
// certificates of authorities trusted besides the system's store).
#pragma once
#include "platform/registry.h"

class InternetSession;

// Reads the values that are stored; a missing value keeps its default and nothing is
// written for it, so a registry file of a run that never used them stays as it was.
void LoadSecureSettings(RegKey programKey);
// Writes each value that differs from its default or is stored already.
void SaveSecureSettings(RegKey programKey);
// Hands the values to a session.
void ApplySecureSettings(InternetSession& session);
