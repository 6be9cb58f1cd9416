// The internet layer: one session, HTTP connections by host, requests whose answers
// are read in pieces, and local files behind the same readable-file interface.
//
// Threads: a request may be opened and sent on one thread and then read on another,
// but never used by two threads at the same time. Status callbacks run on the thread
// that is inside the call. Failures raise InternetException with an error number of
// the platform's internet error table (below).
//
// Lifetime: a session, a connection and a request each keep what they need alive, so
// a request stays readable after its connection or its session were closed and
// deleted; a closed session only stops reporting status.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Access types of a session.
constexpr uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0; // the system's own settings
constexpr uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr uint32_t INTERNET_OPEN_TYPE_PROXY = 3;

// Options of a session.
constexpr uint32_t INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr uint32_t INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

constexpr uint16_t INTERNET_INVALID_PORT_NUMBER = 0; // the scheme's default port
constexpr uint16_t INTERNET_DEFAULT_HTTPS_PORT = 443;

// Flag of GetHttpConnection: the connection speaks https. The server's certificate
// chain and host name are verified against the system's certificate store (and the
// session's extra authorities); a failed verification fails the request, never falls
// back to an unverified or plain connection.
constexpr uint32_t INTERNET_FLAG_SECURE = 0x00800000;

// Flags of AddRequestHeaders.
constexpr uint32_t HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
constexpr uint32_t HTTP_ADDREQ_FLAG_ADD = 0x20000000;
constexpr uint32_t HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

// Status codes reported to the status callback, in the order a request meets them.
constexpr uint32_t INTERNET_STATUS_RESOLVING_NAME = 10;
constexpr uint32_t INTERNET_STATUS_NAME_RESOLVED = 11;
constexpr uint32_t INTERNET_STATUS_CONNECTING_TO_SERVER = 20;
constexpr uint32_t INTERNET_STATUS_CONNECTED_TO_SERVER = 21;
constexpr uint32_t INTERNET_STATUS_SENDING_REQUEST = 30;
constexpr uint32_t INTERNET_STATUS_REQUEST_SENT = 31;
constexpr uint32_t INTERNET_STATUS_RECEIVING_RESPONSE = 40;
constexpr uint32_t INTERNET_STATUS_RESPONSE_RECEIVED = 41;
constexpr uint32_t INTERNET_STATUS_CLOSING_CONNECTION = 50;
constexpr uint32_t INTERNET_STATUS_CONNECTION_CLOSED = 51;
constexpr uint32_t INTERNET_STATUS_HANDLE_CREATED = 60;
constexpr uint32_t INTERNET_STATUS_HANDLE_CLOSING = 70;
constexpr uint32_t INTERNET_STATUS_REQUEST_COMPLETE = 100;
constexpr uint32_t INTERNET_STATUS_REDIRECT = 110;

// Error numbers carried by InternetException.
constexpr uint32_t ERROR_INTERNET_OUT_OF_HANDLES = 12001;
constexpr uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_INTERNET_INVALID_URL = 12005;
constexpr uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_INTERNET_INVALID_OPERATION = 12016;
constexpr uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr uint32_t ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
// A secure connection that was not made (nothing was sent). The certificate: expired or
// not yet valid (12037), issued for another host (12038), without a chain to a trusted
// authority (12045), self-signed (12169), revoked (12170), faulty otherwise (12055); or
// the handshake failed (12157).
constexpr uint32_t ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
constexpr uint32_t ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
constexpr uint32_t ERROR_INTERNET_INVALID_CA = 12045;
constexpr uint32_t ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
constexpr uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr uint32_t ERROR_INTERNET_SEC_INVALID_CERT = 12169;
constexpr uint32_t ERROR_INTERNET_SEC_CERT_REVOKED = 12170;
constexpr uint32_t ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr uint32_t ERROR_HTTP_INVALID_HEADER = 12153;
constexpr uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
// The program's own number: the answer's head (its status and header lines) is larger
// than kMaxAnswerHeadBytes, or one header line is larger than the transfer library
// takes; nothing of the answer is used.
constexpr uint32_t ERROR_ANSWER_TOO_LARGE = 12203;
constexpr std::size_t kMaxAnswerHeadBytes = 256 * 1024;

class InternetException : public std::exception {
  public:
    explicit InternetException(uint32_t error) : m_dwError(error) {}
    const char* what() const noexcept override { return "internet error"; }
    uint32_t m_dwError;
};

// Lets another thread end a read that is waiting for the network: the waiting call
// raises ERROR_INTERNET_OPERATION_CANCELLED. Shared by the reader and the canceller.
class InternetCancel {
  public:
    void Cancel();
    bool IsCancelled() const;
    // Used by the files: the wake-up to run while a wait is in progress.
    void SetWaker(std::function<void()> waker);

  private:
    mutable std::mutex m_mutex;
    bool m_bCancelled = false;
    std::function<void()> m_waker;
};

// Something to read from: an HTTP answer's body or a local file.
class InternetFile {
  public:
    virtual ~InternetFile() = default;
    // Reads what has arrived: at least one byte unless the data has ended (0), at most
    // `size`. Raises InternetException on failure or when no byte came for the
    // receive timeout; an HTTP answer cut short raises ERROR_INTERNET_CONNECTION_ABORTED
    // after its last byte.
    virtual std::size_t Read(void* buffer, std::size_t size) = 0;
    // The whole length when known (a file's size, an answer's Content-Length), else 0.
    virtual uint64_t GetLength() const = 0;
    // A short name for progress texts: the file's name, or the last part of the path
    // of the requested address (without query); may be empty.
    virtual std::u16string GetFileName() const = 0;
    // The device path of a local file; empty for network sources.
    virtual std::u16string GetFilePath() const { return {}; }
    virtual void Close() = 0;
    // A read waiting for the network ends when `cancel` is cancelled.
    virtual void SetCancel(std::shared_ptr<InternetCancel> cancel) {}
};

struct SessionCore;
struct ConnectionCore;
class HttpConnection;
class HttpFile;

class InternetSession {
  public:
    // `proxyName` ("host:port") is used with INTERNET_OPEN_TYPE_PROXY. Raises
    // InternetException when the session cannot be made.
    InternetSession(std::u16string_view agent, uint32_t context, uint32_t accessType,
                    std::u16string_view proxyName = {}, std::u16string_view proxyBypass = {},
                    uint32_t flags = 0);
    virtual ~InternetSession();
    InternetSession(const InternetSession&) = delete;
    InternetSession& operator=(const InternetSession&) = delete;

    // Receives the status codes while the callback is enabled. A class that overrides
    // it must call Close() in its destructor.
    virtual void OnStatusCallback(uint32_t context, uint32_t status, const void* info,
                                  uint32_t infoLength) {}
    void EnableStatusCallback(bool enable = true);
    bool SetOption(uint32_t option, uint32_t value);
    bool QueryOption(uint32_t option, uint32_t& value) const;
    // Secure pages: with `enabled`, a redirect may lead to an https address (without it
    // such a redirect answer is delivered as it stands). `extraCaFile`, a device path or
    // empty, names PEM certificates of authorities trusted besides the system's store.
    // False when that file cannot be read or holds no certificate: then the system's
    // store alone is trusted.
    bool SetSecureOptions(bool enabled, std::u16string_view extraCaFile = {});

    // A connection to `server` (a host name or a numeric address); no network traffic
    // happens until a request is sent. With INTERNET_FLAG_SECURE in `flags` it is an
    // https connection (default port 443).
    std::unique_ptr<HttpConnection> GetHttpConnection(std::u16string_view server,
                                                      uint16_t port = INTERNET_INVALID_PORT_NUMBER,
                                                      std::u16string_view user = {},
                                                      std::u16string_view password = {},
                                                      uint32_t flags = 0);
    // Opens a "file:" address as a readable file; other schemes raise
    // ERROR_INTERNET_UNRECOGNIZED_SCHEME, a missing file ERROR_INTERNET_INVALID_URL.
    std::unique_ptr<InternetFile> OpenURL(std::u16string_view url, uint32_t context = 1);

    // Stops status reports; the session's connections and requests stay usable.
    void Close();

    uint32_t GetAccessType() const;
    std::u16string GetProxyName() const;
    std::u16string GetAgent() const;

  private:
    std::shared_ptr<SessionCore> m_core;
};

class HttpConnection {
  public:
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // A request for `object` (the path with query; "/" when empty) with verb "GET" or
    // "POST"; nothing is sent yet.
    std::unique_ptr<HttpFile> OpenRequest(std::u16string_view verb, std::u16string_view object,
                                          std::u16string_view referrer = {}, uint32_t context = 1);
    void Close();
    const std::u16string& GetServerName() const;

  private:
    friend class InternetSession;
    explicit HttpConnection(std::shared_ptr<ConnectionCore> core);
    std::shared_ptr<ConnectionCore> m_core;
};

struct RequestState;

class HttpFile : public InternetFile {
  public:
    ~HttpFile() override;

    // Adds header lines ("Name: value", several separated by "\r\n"). With
    // HTTP_ADDREQ_FLAG_ADD_IF_NEW a line whose header the request already holds is
    // left out and the call answers false. Lines without a name are refused.
    bool AddRequestHeaders(std::string_view headers, uint32_t flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    // Sends the request (with `optional` as the body of a POST) and returns when the
    // final answer's headers are in; redirects are followed.
    void SendRequest(const void* optional = nullptr, std::size_t optionalLength = 0);

    // The answer, after SendRequest.
    bool QueryStatusCode(uint32_t& status) const;
    // False when the answer has no usable Content-Length (missing, not a number,
    // negative or larger than 32 bits).
    bool QueryContentLength(uint32_t& length) const;
    // The value of the `index`th (from 0) header `name` of the final answer.
    bool QueryHeader(std::string_view name, std::string& value, uint32_t index = 0) const;
    // The answers that led to the final one and the final one itself, in the order
    // they came: 1 without redirects. Answer `answer` (from 0) was sent by
    // GetAnswerUrl(answer) (8-bit), and QueryAnswerHeader reads its headers as
    // QueryHeader reads the final answer's.
    std::size_t GetAnswerCount() const;
    std::string GetAnswerUrl(std::size_t answer) const;
    bool QueryAnswerHeader(std::size_t answer, std::string_view name, std::string& value,
                           uint32_t index = 0) const;
    // All header lines of the final answer, the status line first, each ending "\r\n".
    std::string QueryRawHeaders() const;
    // The address that answered (after redirects), 8-bit.
    std::string GetEffectiveUrl() const;

    std::size_t Read(void* buffer, std::size_t size) override;
    uint64_t GetLength() const override;
    std::u16string GetFileName() const override;
    void Close() override;
    void SetCancel(std::shared_ptr<InternetCancel> cancel) override;

    const std::u16string& GetVerb() const;
    const std::u16string& GetObject() const;

  private:
    friend class HttpConnection;
    explicit HttpFile(std::unique_ptr<RequestState> state);
    std::unique_ptr<RequestState> m_state;
};

class DeviceFile;

// A local file behind the readable-file interface (also used for cached copies).
// Null when the device file cannot be opened.
std::unique_ptr<InternetFile> OpenLocalInternetFile(std::u16string_view devicePath);
// An open device file (a cached copy) behind the readable-file interface; null for null.
std::unique_ptr<InternetFile> MakeLocalInternetFile(std::unique_ptr<DeviceFile> file);

// The IPv4 address the device host table gives `host` ("Comm\\Tcpip\\Hosts\\<host>",
// value "Ipaddr", 4 bytes, first byte first), as "a.b.c.d"; empty when none.
std::string LookupHostTable(std::u16string_view host);
