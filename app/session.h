// The program's one internet session, its status callback, and the Connection command
// that configures the proxy and the receive timeout.
#pragma once
#include "platform/internet.h"

#include <memory>
#include <string>
#include <string_view>

constexpr unsigned ID_CONNECTION_CONFIGURE = 32814;

class CWavelarkSession : public InternetSession {
  public:
    using InternetSession::InternetSession;
    ~CWavelarkSession() override { Close(); }
    // Hands the status code to the status display.
    void OnStatusCallback(uint32_t context, uint32_t status, const void* info,
                          uint32_t infoLength) override;
};

// A session made from the settings: agent "Wavelark", context 1, through the proxy
// name "Gatehop:<ProxyPort>" while UseProxy is on, else the system's own access; the
// receive timeout TimeOut seconds; the status callback on. Null when it cannot be made.
std::unique_ptr<CWavelarkSession> MakeWavelarkSession();

// Start-up: creates the session; false when it cannot be made.
bool CreateInternetSession();
// Exit: closes and deletes the session, if there is one.
void CloseInternetSession();
// The session in use; null before start-up and after exit.
CWavelarkSession* GetInternetSession();

// Command 32814 "Configure...": runs the Connection dialog and applies it.
void OnConfigureConnection();

// Reads four dot-separated decimal numbers ("%d.%d.%d.%d": blanks before a number are
// skipped, anything after the fourth is ignored) into the host-table bytes, each
// number's low 8 bits. False when fewer than four numbers are there.
bool ParseProxyAddress(std::u16string_view text, uint8_t bytes[4]);
