// Inner state of the internet layer shared by its source files (libcurl side).
#pragma once
#include "platform/internet.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A multi handle with the connections it keeps, and their sockets (opened and closed
// through the callbacks of internet_pump.cpp).
struct MultiSlot {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<curl_socket_t> sockets;
};

// What a session's connections and requests need, kept alive by all of them.
struct SessionCore {
    std::string agent; // 8-bit
    uint32_t accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    std::string proxyName; // "host:port", 8-bit
    std::atomic<uint32_t> receiveTimeoutMs{60000};
    std::atomic<uint32_t> connectTimeoutMs{60000};

    // Secure pages (see internet_tls.cpp).
    std::atomic<bool> secureEnabled{false};
    std::mutex tlsMutex;
    std::shared_ptr<const std::string> caBundle; // system store and extra file; null: none

    std::recursive_mutex callbackMutex;
    InternetSession* owner = nullptr; // null once closed
    bool callbackEnabled = false;

    void Report(uint32_t context, uint32_t status);

    // The multi handles of closed requests, each keeping the connections its requests
    // left open: a request takes one, so a request after another to the same server
    // reuses the connection instead of opening its own (pictures of a page come one
    // after another). Kept until the core goes.
    std::unique_ptr<MultiSlot> TakeMulti();
    void GiveBackMulti(std::unique_ptr<MultiSlot> slot);
    ~SessionCore();

  private:
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<MultiSlot>> m_idleMultis;
};

struct ConnectionCore {
    std::shared_ptr<SessionCore> session;
    std::u16string server;
    uint16_t port = 80;
    std::string user, password; // 8-bit, empty when none
    bool secure = false;        // https
};

// One request with its curl handles and the answer received so far.
struct RequestState {
    std::shared_ptr<ConnectionCore> conn;
    std::u16string verb, object;
    uint32_t context = 1;
    std::vector<std::string> headers; // "Name: value" lines to send

    CURL* easy = nullptr;
    std::unique_ptr<MultiSlot> slot; // the multi handle this request uses
    CURLM* multi = nullptr;          // slot's
    bool attached = false;           // easy is in multi
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    std::string url;      // the address being fetched now (changes on redirects)
    std::string postData; // kept for the whole transfer
    bool post = false;
    int redirects = 0;
    bool sent = false;
    bool closed = false;

    // The answers of the redirects followed so far: the address that sent each and its
    // header lines (status line first).
    struct EarlierAnswer {
        std::string url;
        std::vector<std::string> lines;
    };
    std::vector<EarlierAnswer> earlier;

    // The answer being received.
    uint32_t status = 0;
    std::vector<std::string> responseLines; // status line first, without "\r\n"
    bool headersComplete = false;
    // Bytes of header lines taken in this round; past kMaxAnswerHeadBytes the answer
    // is refused as too large.
    std::size_t headBytes = 0;
    bool headTooLarge = false;
    bool transferDone = false;
    CURLcode result = CURLE_OK;
    uint64_t contentLength = 0;
    bool hasContentLength = false;

    // Body bytes that arrived before a read asked for them.
    std::string pending;
    std::size_t pendingStart = 0;
    bool paused = false;
    // The caller's buffer during a read: arriving bytes go straight into it.
    char* target = nullptr;
    std::size_t targetSize = 0, targetFilled = 0;

    std::shared_ptr<const std::string> caBundle; // kept while libcurl may read it
    struct SlistFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    // The proxy's own header lines of an https request through the proxy: they go to
    // the proxy with CONNECT, never through the tunnel to the server.
    std::unique_ptr<curl_slist, SlistFree> proxyHeaders;

    std::shared_ptr<InternetCancel> cancel;
    uint64_t lastActivityMs = 0;
    curl_off_t lastDown = 0, lastUp = 0;
    bool discardBody = false; // the body of an answer that is not delivered
    // The answer's Content-Encoding is left on its body (a gzip file served gzip
    // encoded): libcurl delivers the bytes as they came.
    bool keepEncoding = false;
    // A connection was opened or reused for this request: its close reports the
    // connection's closing.
    bool connectionUsed = false;
    // How many codes of the round's sequence (kRoundStatus) are reported in the current
    // round; each redirect starts a new round.
    std::size_t roundReported = 0;

    void Report(uint32_t status) const {
        if (conn && conn->session)
            conn->session->Report(context, status);
    }
    // Reports the codes of the round's sequence not yet reported, up to `status` (one of
    // kRoundStatus): whatever libcurl skips (a reused connection has no name to look up
    // and nothing to connect) or does twice (a reused connection found dead after the
    // request went out is replaced by a new one), every round reports each code once,
    // in its order.
    void ReportRoundUpTo(uint32_t status);
};

// The codes every round of a request reports, in their order: looking up the name,
// connecting, sending the request, receiving the answer's head.
inline constexpr uint32_t kRoundStatus[] = {
    INTERNET_STATUS_RESOLVING_NAME,       INTERNET_STATUS_NAME_RESOLVED,
    INTERNET_STATUS_CONNECTING_TO_SERVER, INTERNET_STATUS_CONNECTED_TO_SERVER,
    INTERNET_STATUS_SENDING_REQUEST,      INTERNET_STATUS_REQUEST_SENT,
    INTERNET_STATUS_RECEIVING_RESPONSE,   INTERNET_STATUS_RESPONSE_RECEIVED,
};

// Maps a libcurl result to an internet error number.
uint32_t MapCurlError(CURLcode code, bool inBody);

// TLS of https requests (internet_tls.cpp): the schemes a request may fetch and the
// verification options, set once per request.
void ConfigureTls(RequestState& s);
// For a round that goes to an https address: moves the proxy's header lines out of the
// server's into the proxy's own list.
void SeparateProxyHeaders(RequestState& s);
// True when `url` (8-bit, absolute) is an https address.
bool IsSecureUrl(std::string_view url);
// The error number of a request that failed before its answer: a failed certificate
// check or handshake gets its own number, anything else MapCurlError's.
uint32_t RequestFailureError(RequestState& s);
