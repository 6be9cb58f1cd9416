// Fuzz target: what a server sends before (and with) the body: the status line and
// the header lines, through libcurl and the internet layer's header callback. A server
// thread on 127.0.0.1 answers the first request of each input with the input's bytes
// and any request a redirect leads to with a small fixed answer. The session goes
// through that server as its proxy, so a Location naming any host never leads to a
// name lookup or another machine. Whatever came, the answer reads consistently: a
// status below 1000, raw headers that start with the status line and end every line
// with CRLF, no line of blanks kept, reads never larger than asked.
#include "platform/internet.h"
#include "platform/text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// The answers the server hands out: the input for the first request, then this.
const char kFollowUp[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

struct Server {
    int listenFd = -1;
    uint16_t port = 0;
    std::mutex mutex;
    std::string input;
    int served = 0; // connections served for the current input

    void Start() {
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Check(listenFd >= 0);
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Check(bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        Check(listen(listenFd, 16) == 0);
        socklen_t length = sizeof(address);
        Check(getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        port = ntohs(address.sin_port);
        std::thread([this] { Loop(); }).detach();
    }

    void Loop() {
        for (;;) {
            int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            timeval timeout{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
            // The request head, up to its blank line (bounded).
            std::string head;
            char buffer[2048];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
                ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                answer = served++ == 0 ? input : std::string(kFollowUp);
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                ssize_t n = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            shutdown(fd, SHUT_WR);
            // Lets the client read everything before the connection goes.
            while (recv(fd, buffer, sizeof(buffer), 0) > 0) {
            }
            close(fd);
        }
    }
};

Server* g_server = nullptr;
InternetSession* g_session = nullptr;

void CheckRawHeaders(const std::string& raw) {
    Check(raw.size() >= 7);
    Check(EqualsNoCaseAnsi(std::string_view(raw).substr(0, 5), "HTTP/"));
    std::size_t start = 0;
    bool first = true;
    while (start < raw.size()) {
        std::size_t end = raw.find("\r\n", start);
        Check(end != std::string::npos);
        std::string_view line(raw.data() + start, end - start);
        Check(line.find('\n') == std::string_view::npos);
        if (!first) {
            // Header lines keep a name before their colon; lines of blanks are gone.
            Check(!line.empty());
            Check(line.find_first_not_of(" \t") != std::string_view::npos);
            std::size_t colon = line.find(':');
            Check(colon != std::string_view::npos && colon > 0);
        }
        first = false;
        start = end + 2;
    }
}

void CheckAnswer(HttpFile& request) {
    uint32_t status = 0;
    Check(request.QueryStatusCode(status));
    Check(status < 1000);
    CheckRawHeaders(request.QueryRawHeaders());
    uint32_t length = 0;
    if (request.QueryContentLength(length)) {
        std::string text;
        Check(request.QueryHeader("Content-Length", text));
        Check(!text.empty() && text.find_first_not_of("0123456789") == std::string::npos);
    }
    Check(request.GetAnswerCount() >= 1 && request.GetAnswerCount() <= 2);
    for (std::size_t answer = 0; answer < request.GetAnswerCount(); ++answer) {
        std::string value;
        for (uint32_t i = 0; request.QueryAnswerHeader(answer, "Set-Cookie", value, i); ++i)
            Check(i < 10000);
        Check(!request.GetAnswerUrl(answer).empty());
    }
    std::vector<char> buffer(4096);
    std::size_t total = 0;
    try {
        for (int guard = 0; guard < 100000; ++guard) {
            std::size_t n = request.Read(buffer.data(), buffer.size());
            Check(n <= buffer.size());
            if (n == 0)
                break;
            total += n;
        }
    } catch (const InternetException&) {
        // A body cut short or broken ends in an error number: that is fine.
    }
    Check(total <= (1u << 20));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A private registry (the host table is read from it) and no proxy settings from
    // the environment: every request goes to the server below, and only there.
    std::string tmpl = (fs::temp_directory_path() / "wavelark-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    setenv("WAVELARK_REGISTRY", (tmpl + "/registry.reg").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    static std::string folder = tmpl;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"})
        unsetenv(name);

    g_server = new Server;
    g_server->Start();
    std::u16string proxy = AnsiToWide("127.0.0.1:" + std::to_string(g_server->port));
    g_session = new InternetSession(u"Wavelark", 1, INTERNET_OPEN_TYPE_PROXY, proxy);
    g_session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, 3000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    {
        std::lock_guard<std::mutex> lock(g_server->mutex);
        g_server->input.assign(reinterpret_cast<const char*>(data), size);
        g_server->served = 0;
    }
    auto connection = g_session->GetHttpConnection(u"origin.example", 80);
    auto request = connection->OpenRequest(u"GET", u"/page.htm");
    try {
        request->SendRequest();
    } catch (const InternetException&) {
        return 0; // no usable answer: an error number, nothing else
    }
    CheckAnswer(*request);
    return 0;
}
