// The loopback https server for tests.
#include "support/tls_server.h"

#include "platform/text.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bounds each blocking socket read or write, not the whole exchange: a client that keeps sending a
// little at a time can take longer.
constexpr int kSocketTimeoutSeconds = 5;
// Checked before each read, so the data can pass this limit by up to one read buffer.
constexpr std::size_t kMaxHead = 1 << 16;

SSL_CTX* Ctx(void* p) {
    return static_cast<SSL_CTX*>(p);
}

// Parses a request head ("GET /x HTTP/1.1\r\nName: value\r\n...").
void ParseHead(const std::string& head, LoopbackRequest& r) {
    r.head = head;
    std::size_t end = head.find("\r\n");
    std::string line = head.substr(0, end);
    // The target lies between the first and the last space. In "GET /x HTTP/1.1" these are at 3
    // and 6, which gives "/x". With fewer than two spaces the three fields stay empty.
    std::size_t a = line.find(' '), b = line.rfind(' ');
    if (a != std::string::npos && b > a) {
        r.method = line.substr(0, a);
        r.target = line.substr(a + 1, b - a - 1);
        r.version = line.substr(b + 1);
    }
    // Starts behind the request line and ends at the blank line, where `next == at`. Blanks before
    // a value are dropped and those after it kept; "Name:" gives an empty value, and a line
    // without a colon is skipped.
    for (std::size_t at = end + 2; at < head.size();) {
        std::size_t next = head.find("\r\n", at);
        if (next == std::string::npos || next == at)
            break;
        std::string h = head.substr(at, next - at);
        std::size_t colon = h.find(':');
        if (colon != std::string::npos) {
            std::size_t v = h.find_first_not_of(" \t", colon + 1);
            r.headers.emplace_back(h.substr(0, colon), v == std::string::npos ? "" : h.substr(v));
        }
        at = next + 2;
    }
}

} // namespace

// Leaves m_ctx null, which is how Serve knows a stalling server.
TlsServer::TlsServer() = default;

TlsServer::TlsServer(const TlsIdentity& identity, Handler handler) : m_handler(std::move(handler)) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    m_ctx = ctx;
    BIO* chain =
        BIO_new_mem_buf(identity.chainPem.data(), static_cast<int>(identity.chainPem.size()));
    bool first = true;
    // The first certificate is the leaf. SSL_CTX_use_certificate takes its own reference, so ours
    // is freed, whereas the extra chain certificates are handed over and must not be.
    while (X509* cert = PEM_read_bio_X509(chain, nullptr, nullptr, nullptr)) {
        if (first) {
            SSL_CTX_use_certificate(ctx, cert);
            X509_free(cert);
            first = false;
        } else {
            SSL_CTX_add_extra_chain_cert(ctx, cert); // the context owns it now
        }
    }
    BIO_free(chain);
    // Running out of PEM blocks ends the loop with an error on OpenSSL's queue; it is cleared so
    // that later calls don't appear to have failed.
    ERR_clear_error();
    BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // `first` still being true means that no certificate was read. The key is loaded after the
    // leaf, so OpenSSL also rejects a key that doesn't match it.
    if (first || !key || SSL_CTX_use_PrivateKey(ctx, key) != 1)
        throw std::runtime_error("TLS server identity not usable");
    EVP_PKEY_free(key);
    Listen();
}

std::unique_ptr<TlsServer> TlsServer::Stalling() {
    std::unique_ptr<TlsServer> server(new TlsServer());
    server->Listen();
    return server;
}

void TlsServer::Listen() {
    signal(SIGPIPE, SIG_IGN); // a client that went away must not end the test
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(m_listen, 16) != 0)
        throw std::runtime_error("TLS server cannot listen");
    // The address was bound with port 0, so the system chose a port, and only getsockname tells
    // which.
    socklen_t len = sizeof addr;
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, because the thread uses m_listen at once.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TlsServer::~TlsServer() {
    // Stop joins the connection threads, which use the context, so it must come before the context
    // is freed.
    Stop();
    if (m_ctx)
        SSL_CTX_free(Ctx(m_ctx));
}

void TlsServer::Stop() {
    // Makes a second call return at once, such as the destructor's after an explicit Stop.
    if (m_stopping.exchange(true))
        return;
    // Once the accept thread has ended, nothing adds to m_fds or m_threads, so the join loop below
    // can walk m_threads without the lock.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    {
        // Shutting the sockets down wakes threads blocked on them. The lock must be released
        // before the joins, since each thread takes it in Forget and would otherwise never finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_fds)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& t : m_threads)
        t.join();
    if (m_listen >= 0)
        close(m_listen);
}

std::string TlsServer::Url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::u16string TlsServer::WideUrl(std::string_view path) const {
    return AnsiToWide(Url(path));
}

std::vector<LoopbackRequest> TlsServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void TlsServer::AcceptLoop() {
    while (!m_stopping) {
        pollfd p{m_listen, POLLIN, 0};
        // The short timeout lets the loop notice m_stopping within about 50 ms without a
        // connection to wake it.
        if (poll(&p, 1, 50) <= 0)
            continue;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        timeval tv{kSocketTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        // The socket is listed before its thread starts, so Forget finds it there and Stop can
        // shut it down.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fds.push_back(fd);
        m_threads.emplace_back([this, fd] { Serve(fd); });
    }
}

void TlsServer::Serve(int fd) {
    if (!m_ctx) {
        // Stalling: hold the connection without a word until the server stops.
        while (!m_stopping)
            usleep(20000);
        Forget(fd);
        return;
    }
    SSL* ssl = SSL_new(Ctx(m_ctx));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
        ++m_handshakes;
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos && data.size() < kMaxHead) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<std::size_t>(n));
            // Searches all the data so far, so a blank line split between two reads is still
            // found.
            headEnd = data.find("\r\n\r\n");
        }
        if (headEnd != std::string::npos) {
            LoopbackRequest request;
            ParseHead(data.substr(0, headEnd + 4), request);
            // A missing or non-numeric length counts as 0. With a length of 5 and "abc" already
            // read behind the head, the loop below reads until two more bytes have come, or until
            // the read fails.
            std::size_t length =
                std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
            request.body = data.substr(headEnd + 4);
            while (request.body.size() < length) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.body.append(buffer, static_cast<std::size_t>(n));
            }
            {
                // Recorded before the handler runs, so a client that has its answer can count on
                // finding the request in Requests(). The lock ends with this block, so a slow
                // handler holds up no other connection.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            std::string answer = m_handler(request);
            SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
            SSL_shutdown(ssl);
        }
    }
    // SSL_set_fd leaves the socket's ownership here, so SSL_free doesn't close it and Forget must.
    SSL_free(ssl);
    ERR_clear_error();
    Forget(fd);
}

void TlsServer::Forget(int fd) {
    // Removing and closing under one lock keeps Stop from shutting down a descriptor number that
    // the system has already given to something else.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::erase(m_fds, fd);
    close(fd);
}
