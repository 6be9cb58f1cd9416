// A small threaded https server on 127.0.0.1 for tests, on libssl.
//
//   TlsServer server(pki.Server({}), [](const LoopbackRequest& r) {
//       return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
//   });
//   server.Url("/a.htm"); // "https://127.0.0.1:<port>/a.htm"
//
// Each connection runs on its own thread: the TLS handshake, one request (head and a
// Content-Length body), recorded, then the handler's bytes and the close. A client that
// refuses the server's certificate ends the handshake, so no request is recorded.
// TlsServer::Stalling() makes a server that accepts connections and never says a word,
// not even its part of the handshake. Everything is bounded: socket reads give up after
// a few seconds, and the destructor stops and joins every thread.
#pragma once
#include "support/loopback_server.h"
#include "support/test_pki.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TlsServer {
  public:
    using Handler = std::function<std::string(const LoopbackRequest&)>;

    TlsServer(const TlsIdentity& identity, Handler handler);
    static std::unique_ptr<TlsServer> Stalling();
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(std::string_view path = "/") const;
    std::u16string WideUrl(std::string_view path = "/") const;
    std::vector<LoopbackRequest> Requests() const;
    // Connections accepted and handshakes completed so far.
    int ConnectionCount() const { return m_connections.load(); }
    int HandshakeCount() const { return m_handshakes.load(); }
    void Stop();

  private:
    TlsServer();
    void Listen();
    void AcceptLoop();
    void Serve(int fd);
    void Forget(int fd); // closes a connection's socket

    void* m_ctx = nullptr; // SSL_CTX; null for a stalling server
    Handler m_handler;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0}, m_handshakes{0};
    mutable std::mutex m_mutex;
    std::vector<LoopbackRequest> m_requests;
    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};
