// A tiny threaded HTTP server on 127.0.0.1 for tests.
//
//   LoopbackServer server([](LoopbackConnection& c, const LoopbackRequest& r) {
//       c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
//   });
//   std::string url = server.Url("/index.htm"); // http://127.0.0.1:<port>/index.htm
//
// The system picks the port. Every accepted connection runs on its own thread: the
// server reads one request (head and a Content-Length body), records it, and calls
// the handler, which writes whatever bytes it likes: exact answers, chunked bodies,
// slow bodies (SendSlowly), an early close, a reset (Reset), or no answer at all
// (WaitForStop). After the handler the connection is closed, unless the handler
// called KeepOpen(), in which case the next request on it is read and handled too.
//
// Everything is bounded: reads and waits give up after a few seconds or when the
// server stops; the destructor stops the server, wakes every handler that waits and
// joins all threads. Helpers below build common handlers.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct LoopbackRequest {
    std::string method;  // "GET"
    std::string target;  // "/index.htm", or "http://host/x" when asked as a proxy
    std::string version; // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // in order, as sent
    std::string body;
    std::string head; // the raw request head, up to and including the blank line

    // The value of the first header `name` (any case); empty when absent.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // How many headers named `name` the request carried.
    int HeaderCount(std::string_view name) const;
};

class LoopbackServer;

class LoopbackConnection {
  public:
    // Writes bytes; false when the peer has gone.
    bool Send(std::string_view bytes);
    // Writes `bytes` in pieces of `piece` bytes with `delayMs` between them; stops
    // early (false) when the peer has gone or the server stops.
    bool SendSlowly(std::string_view bytes, std::size_t piece, int delayMs);
    // A chunked body: each piece as one chunk, then the last chunk.
    bool SendChunked(const std::vector<std::string>& pieces);
    // Closes at once with a reset (RST) instead of an orderly close.
    void Reset();
    // Keeps the connection for another request after the handler returns.
    void KeepOpen() { m_keepOpen = true; }
    // Waits until the server stops or `maxMs` pass: a server that never answers.
    void WaitForStop(int maxMs = 30000);
    // Sleeps up to `ms`, less when the server stops; false when it stopped.
    bool Pause(int ms);
    bool Stopping() const;

  private:
    friend class LoopbackServer;
    LoopbackConnection(LoopbackServer& server, int fd) : m_server(server), m_fd(fd) {}
    LoopbackServer& m_server;
    int m_fd;
    bool m_keepOpen = false;
    bool m_reset = false;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(LoopbackConnection&, const LoopbackRequest&)>;

    // `port` 0 lets the system choose; a given port that is taken throws.
    explicit LoopbackServer(Handler handler, uint16_t port = 0);
    // A server on a free port between `low` and `high` (for settings with a range).
    static std::unique_ptr<LoopbackServer> InPortRange(Handler handler, uint16_t low,
                                                       uint16_t high);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(std::string_view path = "/") const;
    std::u16string WideUrl(std::string_view path = "/") const;

    // The requests received so far, in the order they were read.
    std::vector<LoopbackRequest> Requests() const;
    std::size_t RequestCount() const;
    // Waits until `count` requests arrived, at most `maxMs`.
    bool WaitForRequests(std::size_t count, int maxMs = 5000) const;
    // Connections accepted so far.
    int ConnectionCount() const { return m_connections.load(); }

    // Stops accepting, wakes waiting handlers, closes every connection, joins.
    void Stop();

    // Handlers for the common cases.
    // The same exact bytes for every request.
    static Handler Raw(std::string bytes);
    // A complete answer with status, extra header lines ("Name: value\r\n" each) and
    // a body with its Content-Length.
    static Handler Answer(int status, std::string body, std::string headers = {});
    // Exact bytes by request path (the target without query); 404 for the rest.
    static Handler Routes(std::map<std::string, std::string> raw);

  private:
    friend class LoopbackConnection;
    void AcceptLoop();
    void Serve(int fd);
    bool ReadRequest(int fd, std::string& buffer, LoopbackRequest& request);

    Handler m_handler;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::vector<LoopbackRequest> m_requests;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};

// Text of a status line's reason for a few codes ("OK", "Not Found", ...).
const char* LoopbackReason(int status);
