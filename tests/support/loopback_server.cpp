// The loopback HTTP server for tests.
#include "support/loopback_server.h"

#include "platform/text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Checked before each further read, so the buffer can pass this limit by up to one chunk of 65536
// bytes.
constexpr std::size_t kMaxHead = 1 << 20;
constexpr std::size_t kMaxBody = 64 << 20;
constexpr int kReadTimeoutMs = 10000;

} // namespace

// The first match wins. A missing header and an empty one both give an empty string; HasHeader
// tells them apart.
std::string LoopbackRequest::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (EqualsNoCaseAnsi(n, name))
            return v;
    return {};
}

bool LoopbackRequest::HasHeader(std::string_view name) const {
    return HeaderCount(name) > 0;
}

int LoopbackRequest::HeaderCount(std::string_view name) const {
    int count = 0;
    for (const auto& header : headers)
        if (EqualsNoCaseAnsi(header.first, name))
            ++count;
    return count;
}

// A code not listed gets the text "Status", so 418 is sent as "418 Status".
const char* LoopbackReason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// A send may take only part of the bytes, so it repeats until none are left. MSG_NOSIGNAL turns a
// closed peer into a false result instead of a SIGPIPE that would end the test program.
bool LoopbackConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool LoopbackConnection::SendSlowly(std::string_view bytes, std::size_t piece, int delayMs) {
    // A piece of 0 would never shorten the rest, and the loop would not end.
    piece = std::max<std::size_t>(piece, 1);
    while (!bytes.empty()) {
        std::size_t n = std::min(piece, bytes.size());
        if (!Send(bytes.substr(0, n)))
            return false;
        bytes.remove_prefix(n);
        // There is no delay after the last piece: 10 bytes in pieces of 4 go out as 4, 4 and 2
        // with two pauses.
        if (!bytes.empty() && !Pause(delayMs))
            return false;
    }
    return true;
}

bool LoopbackConnection::SendChunked(const std::vector<std::string>& pieces) {
    char size[32];
    for (const std::string& piece : pieces) {
        // A chunk of size zero marks the end of the body, so an empty piece would cut the response
        // short.
        if (piece.empty())
            continue;
        // Chunk sizes are hexadecimal: 26 bytes are announced as "1a".
        std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        if (!Send(size) || !Send(piece) || !Send("\r\n"))
            return false;
    }
    return Send("0\r\n\r\n");
}

void LoopbackConnection::Reset() {
    // Lingering with a time of zero makes close drop unsent data and send a reset. The close
    // itself happens in Serve, after the handler returns.
    linger lin{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &lin, sizeof(lin));
    m_reset = true;
}

void LoopbackConnection::WaitForStop(int maxMs) {
    Pause(maxMs);
}

// Sleeps on the server's condition so that Stop can end the wait early. New requests notify the
// same condition, but the predicate keeps those from cutting the pause short. False means the
// server is stopping.
bool LoopbackConnection::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_server.m_mutex);
    m_server.m_cond.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return m_server.m_stopping.load(); });
    return !m_server.m_stopping.load();
}

bool LoopbackConnection::Stopping() const {
    return m_server.m_stopping.load();
}

LoopbackServer::LoopbackServer(Handler handler, uint16_t port) : m_handler(std::move(handler)) {
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        throw std::runtime_error("socket");
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        listen(m_listen, 64) != 0) {
        close(m_listen);
        throw std::runtime_error("bind/listen");
    }
    // With port 0 the system picks a free port, so the real number has to be read back.
    socklen_t len = sizeof(addr);
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, because the loop uses m_listen at once and a throw above must not leave a
    // thread running.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

std::unique_ptr<LoopbackServer> LoopbackServer::InPortRange(Handler handler, uint16_t low,
                                                            uint16_t high) {
    // Start at a spot that depends on the process, so parallel test programs differ.
    unsigned span = high - low + 1u;
    // For ports 8000 to 8009 and process id 1234 the start is 4: it tries 8004 to 8009, then 8000
    // to 8003. high must not be below low.
    unsigned start = static_cast<unsigned>(getpid()) % span;
    for (unsigned i = 0; i < span; ++i) {
        try {
            // The handler is copied for each try, since a failed constructor takes its copy with
            // it.
            return std::make_unique<LoopbackServer>(
                handler, static_cast<uint16_t>(low + (start + i) % span));
        } catch (const std::runtime_error&) {
        }
    }
    throw std::runtime_error("no free port in range");
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::u16string LoopbackServer::WideUrl(std::string_view path) const {
    std::string url = Url(path);
    return std::u16string(url.begin(), url.end());
}

// Returns a copy made under the lock, as connection threads may append while the caller reads.
std::vector<LoopbackRequest> LoopbackServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::size_t LoopbackServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

bool LoopbackServer::WaitForRequests(std::size_t count, int maxMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(maxMs),
                           [&] { return m_requests.size() >= count; });
}

// Sets the flag, wakes blocked connections and waiters, then joins the accept thread before the
// connection threads, so that no new thread can appear in between. It must not be called from a
// handler, whose own thread it would join.
void LoopbackServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping.exchange(true) && !m_acceptThread.joinable())
            return;
        // Only shuts the sockets down, which wakes threads blocked on them. Serve owns each
        // descriptor and closes it.
        for (int fd : m_openFds)
            shutdown(fd, SHUT_RDWR);
    }
    m_cond.notify_all();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Joined outside the lock, because Serve needs the mutex to remove its descriptor before
        // it can end.
        threads.swap(m_threads);
    }
    for (auto& t : threads)
        t.join();
    if (m_listen >= 0)
        close(m_listen);
    m_listen = -1;
}

void LoopbackServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        // The 50 ms limit lets the loop notice m_stopping when no client connects.
        if (poll(&p, 1, 50) <= 0)
            continue;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int one = 1;
        // Sends small writes at once, so the pieces of SendSlowly are not held back and merged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        ++m_connections;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Stop sets the flag and walks m_openFds under this mutex. A connection accepted after
        // that walk would miss its shutdown, so it is closed here.
        if (m_stopping) {
            close(fd);
            break;
        }
        m_openFds.push_back(fd);
        m_threads.emplace_back([this, fd] { Serve(fd); });
    }
}

// Reads one request and leaves any bytes after it in the buffer for the next call, so requests
// sent back to back are kept. False means the peer closed, the time ran out, the request line was
// malformed, the head was too long or the server is stopping.
bool LoopbackServer::ReadRequest(int fd, std::string& buffer, LoopbackRequest& request) {
    // One deadline covers head and body together, and the wait for the next request on an open
    // connection too.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadTimeoutMs);
    auto fill = [&]() -> bool {
        while (!m_stopping) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
            if (left <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            // Waits in slices of at most 50 ms so that m_stopping is seen soon.
            int r = poll(&p, 1, static_cast<int>(std::min<long long>(left, 50)));
            if (r < 0 && errno != EINTR)
                return false;
            if (r <= 0)
                continue;
            char chunk[65536];
            ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    };
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHead || !fill())
            return false;
    }
    request = LoopbackRequest{};
    request.head = buffer.substr(0, end + 4);
    std::string_view head(request.head);
    std::size_t lineEnd = head.find("\r\n");
    std::string_view first = head.substr(0, lineEnd);
    // The target is what lies between the first and the last space: in "GET /a HTTP/1.1" these are
    // at 3 and 6, which gives "/a". A line with just one space is refused.
    std::size_t s1 = first.find(' '), s2 = first.rfind(' ');
    if (s1 == std::string_view::npos || s2 == s1)
        return false;
    request.method = std::string(first.substr(0, s1));
    request.target = std::string(first.substr(s1 + 1, s2 - s1 - 1));
    request.version = std::string(first.substr(s2 + 1));
    std::size_t pos = lineEnd + 2;
    // end is where the last header line stops. Without headers, pos is already past it and the
    // loop does not run.
    while (pos < end) {
        std::size_t next = head.find("\r\n", pos);
        std::string_view line = head.substr(pos, next - pos);
        pos = next + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    std::size_t length = 0;
    // Only Content-Length announces a body here; without it the body is empty.
    std::string lengthText = request.Header("Content-Length");
    if (!lengthText.empty())
        length = std::min<std::size_t>(std::stoul(lengthText), kMaxBody);
    buffer.erase(0, end + 4);
    while (buffer.size() < length)
        if (!fill())
            return false;
    request.body = buffer.substr(0, length);
    buffer.erase(0, length);
    return true;
}

// Runs on the connection's own thread, one request after another, until reading fails or the
// handler does not ask to keep the connection open.
void LoopbackServer::Serve(int fd) {
    std::string buffer;
    LoopbackConnection connection(*this, fd);
    for (;;) {
        LoopbackRequest request;
        if (!ReadRequest(fd, buffer, request))
            break;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before the handler answers, so a test that has the response will find the
            // request in Requests().
            m_requests.push_back(request);
        }
        m_cond.notify_all();
        // Cleared for each request, so a handler has to ask again every time.
        connection.m_keepOpen = false;
        m_handler(connection, request);
        if (!connection.m_keepOpen || connection.m_reset || m_stopping)
            break;
    }
    // Ends the sending side in order after the queued bytes; after Reset this is left out so that
    // the close sends the reset.
    if (!connection.m_reset)
        shutdown(fd, SHUT_WR);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removed before the close, or Stop could shut down a descriptor number the system had
        // already given to something else.
        std::erase(m_openFds, fd);
    }
    close(fd);
}

// Sends the same bytes for every request and never asks to keep the connection, so it closes after
// one answer. The bytes must be a whole response.
LoopbackServer::Handler LoopbackServer::Raw(std::string bytes) {
    return [bytes = std::move(bytes)](LoopbackConnection& c, const LoopbackRequest&) {
        c.Send(bytes);
    };
}

// Extra headers must be full lines, each ending in CRLF, because the blank line follows them
// directly. A body of "no" gives a Content-Length of 2.
LoopbackServer::Handler LoopbackServer::Answer(int status, std::string body, std::string headers) {
    std::string raw = "HTTP/1.1 " + std::to_string(status) + " " + LoopbackReason(status) +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
                      "\r\n" + body;
    return Raw(std::move(raw));
}

LoopbackServer::Handler LoopbackServer::Routes(std::map<std::string, std::string> raw) {
    return [raw = std::move(raw)](LoopbackConnection& c, const LoopbackRequest& r) {
        // The query is cut off, so "/a?x=1" looks up "/a"; without a question mark the whole
        // target is used.
        std::string path = r.target.substr(0, r.target.find('?'));
        auto it = raw.find(path);
        if (it != raw.end())
            c.Send(it->second);
        else
            c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found");
    };
}
