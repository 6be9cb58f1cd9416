// Shared pieces of the internet layer tests: a direct session in a private
// environment, the host table, and whole-body reads.
#pragma once
#include "platform/internet.h"
#include "platform/registry.h"
#include "support/loopback_server.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class InternetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The system's proxy variables must not send loopback traffic elsewhere.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        RegistryReload();
    }
    void TearDown() override { RegistryReload(); }

    std::unique_ptr<InternetSession> MakeSession(uint32_t timeoutMs = 5000) {
        auto session = std::make_unique<InternetSession>(u"Wavelark", 1, INTERNET_OPEN_TYPE_DIRECT);
        session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, timeoutMs);
        return session;
    }
    // Opens and sends a GET for `path` on `server`.
    std::unique_ptr<HttpFile> Get(InternetSession& session, const LoopbackServer& server,
                                  const std::u16string& path = u"/index.htm") {
        m_connection = session.GetHttpConnection(u"127.0.0.1", server.Port());
        auto request = m_connection->OpenRequest(u"GET", path);
        request->SendRequest();
        return request;
    }
    static void SetHost(const std::u16string& name, std::vector<uint8_t> bytes) {
        RegKey key = nullptr;
        ASSERT_EQ(RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\" + name, true, &key),
                  REG_OK);
        RegSetValue(key, u"Ipaddr", REG_BINARY, bytes.data(), static_cast<uint32_t>(bytes.size()));
        RegCloseKey(key);
    }
    // Reads until the end in pieces of at most `piece` bytes; the sizes go to `reads`.
    static std::string ReadAll(InternetFile& file, std::size_t piece = 65536,
                               std::vector<std::size_t>* reads = nullptr) {
        std::string body;
        std::vector<char> buffer(piece);
        for (int guard = 0; guard < 1000000; ++guard) {
            std::size_t n = file.Read(buffer.data(), piece);
            if (n == 0)
                break;
            EXPECT_LE(n, piece);
            if (reads)
                reads->push_back(n);
            body.append(buffer.data(), n);
        }
        return body;
    }
    static uint32_t ErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const InternetException& e) {
            return e.m_dwError;
        }
        return 0;
    }

    TempEnvironment m_env;
    std::unique_ptr<HttpConnection> m_connection;
};
