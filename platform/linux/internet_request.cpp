// HTTP requests on libcurl: headers, sending with redirects, the answer, body reads.
#include "platform/linux/internet_pump.h"

#include "platform/clock.h"
#include "platform/text.h"

#include <cstring>

namespace {

// Builds a request, sends it through libcurl and hands out the answer, with RequestState as the
// store that the steps share. OpenRequest composes the address, AddRequestHeaders collects lines,
// and SendRequest drives Pump until the headers are in, repeating the round for each redirect that
// can be followed. Read then takes body bytes, queued ones first. Order matters: a second send, or
// a read before the headers are complete, throws. Address, status and headers stay readable after
// Close, which releases the libcurl handles, the lists and the queued body.
constexpr int kMaxRedirects = 10;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string_view HeaderName(std::string_view line) {
    std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : Trim(line.substr(0, colon));
}

// Bytes a request target may not carry as they stand are sent percent-encoded.
std::string EncodeTarget(std::string_view object) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Works on the 8-bit text byte by byte: a space, 0x20, becomes %20. A percent sign passes
    // unchanged, so an object that is already encoded is not encoded twice. A # is encoded because
    // it would otherwise begin a fragment, which is not sent.
    for (unsigned char c : object) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' || c == '#') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Host and port of an absolute address, for the host table.
bool UrlHostPort(const std::string& url, std::string& host, long& port) {
    CURLU* u = curl_url();
    if (!u)
        return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* h = nullptr;
    char* p = nullptr;
    // CURLU_DEFAULT_PORT fills in the port of the scheme when the address names none, such as 80
    // for http, so both spellings of one address compare equal. host and port are written only
    // when both parts are found.
    if (ok && curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        host = h;
        port = std::strtol(p, nullptr, 10);
    } else {
        ok = false;
    }
    curl_free(h);
    curl_free(p);
    curl_url_cleanup(u);
    return ok;
}

// True when `host` and `port` (of an address, IPv6 in brackets) name the connection's
// server.
bool IsConnectionHost(const ConnectionCore& conn, std::string_view host, long port) {
    // libcurl gives an IPv6 host as [::1], while the connection holds ::1, since OpenRequest adds
    // the brackets itself.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return port == conn.port && EqualsNoCaseAnsi(host, WideToAnsi(conn.server));
}

// Adds a host:port:address entry, which makes libcurl use the host table's address instead of a
// name lookup. A host without an address in the table adds nothing and is looked up as usual.
void AddResolve(RequestState& s, const std::string& host, long port) {
    std::string address = LookupHostTable(AnsiToWide(host));
    if (address.empty())
        return;
    std::string entry = host + ":" + std::to_string(port) + ":" + address;
    s.resolveList = curl_slist_append(s.resolveList, entry.c_str());
}

// Points the easy handle at s.url with the current method, headers and host table.
void ConfigureRound(RequestState& s) {
    SessionCore& session = *s.conn->session;
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());

    curl_slist_free_all(s.headerList);
    s.headerList = nullptr;
    for (const std::string& line : s.headers)
        s.headerList = curl_slist_append(s.headerList, line.c_str());
    s.headerList = curl_slist_append(s.headerList, "Expect:");
    // The request carries only the headers the caller added: no default Accept line.
    bool hasAccept = false;
    for (const std::string& line : s.headers)
        hasAccept =
            hasAccept || (line.size() > 7 && EqualsNoCaseAnsi(line.substr(0, 7), "Accept:"));
    if (!hasAccept)
        s.headerList = curl_slist_append(s.headerList, "Accept:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headerList);

    if (s.post) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.postData.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(s.postData.size()));
    } else if (EqualsNoCaseAnsi(WideToAnsi(s.verb), "GET") || s.verb.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, WideToAnsi(s.verb).c_str());
    }

    curl_slist_free_all(s.resolveList);
    s.resolveList = nullptr;
    std::string host;
    long port = 0;
    bool known = UrlHostPort(s.url, host, port);
    if (known)
        AddResolve(s, host, port);
    // The connection's user name and password go to the connection's own host only,
    // never to a host a redirect leads to.
    bool credentials = !s.conn->user.empty() || !s.conn->password.empty();
    if (credentials && known && IsConnectionHost(*s.conn, host, port)) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, s.conn->user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, s.conn->password.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(e, CURLOPT_PASSWORD, nullptr);
    }
    if (session.accessType == INTERNET_OPEN_TYPE_PROXY) {
        std::string proxy = "http://" + session.proxyName;
        curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
        // The proxy's answer to CONNECT (an https request's tunnel) is not the server's:
        // only the server's answer is taken.
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (UrlHostPort(proxy, host, port))
            AddResolve(s, host, port);
    } else if (session.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(e, CURLOPT_RESOLVE, s.resolveList);
    SeparateProxyHeaders(s);
}

void SetUpEasy(RequestState& s, bool statusWanted) {
    SessionCore& session = *s.conn->session;
    s.slot = session.TakeMulti();
    s.multi = s.slot ? s.slot->multi : nullptr;
    s.easy = curl_easy_init();
    if (!s.multi || !s.easy)
        throw InternetException(ERROR_INTERNET_OUT_OF_HANDLES);
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    ConfigureTls(s);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Compressed answers are asked for and decoded (gzip, deflate; an answer compressed
    // in a way libcurl knows is decoded even when it was not asked for): readers see
    // the body as the server meant it. A gzip file sent gzip encoded stays the file it
    // is (KeepsContentEncoding).
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(session.receiveTimeoutMs));
    if (!session.agent.empty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, session.agent.c_str());
    InstallCallbacks(s, statusWanted);
}

void Attach(RequestState& s) {
    if (curl_multi_add_handle(s.multi, s.easy) != CURLM_OK)
        throw InternetException(ERROR_INTERNET_INTERNAL_ERROR);
    s.attached = true;
    s.lastActivityMs = SteadyMilliseconds();
}

void Detach(RequestState& s) {
    if (s.attached)
        curl_multi_remove_handle(s.multi, s.easy);
    s.attached = false;
}

bool IsRedirect(uint32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Follows a redirect answer; false when it names no address we can fetch (the answer
// is then delivered as it stands).
bool FollowRedirect(RequestState& s) {
    char* location = nullptr;
    if (curl_easy_getinfo(s.easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
        return false;
    // Copied at once: the string belongs to libcurl and may not outlast the changes to the easy
    // handle below.
    std::string next = location;
    bool toSecure = IsSecureUrl(next);
    if (next.compare(0, 7, "http://") != 0 && next.compare(0, 7, "HTTP://") != 0 &&
        !(toSecure && s.conn->session->secureEnabled))
        return false;
    // The tenth redirect is still followed and the eleventh throws.
    if (++s.redirects > kMaxRedirects)
        throw InternetException(ERROR_HTTP_REDIRECT_FAILED);

    std::string oldHost, newHost;
    long oldPort = 0, newPort = 0;
    UrlHostPort(s.url, oldHost, oldPort);
    UrlHostPort(next, newHost, newPort);
    // Another scheme counts as another host: what was meant for https never goes out
    // in the clear.
    bool otherHost =
        !EqualsNoCaseAnsi(oldHost, newHost) || oldPort != newPort || IsSecureUrl(s.url) != toSecure;
    // A 303 leads to a GET whatever the verb was, while 301 and 302 do so for a POST only. 307 and
    // 308 repeat the request with its verb and body, so a POST answered by 307 sends postData
    // again.
    bool toGet = s.status == 303 || ((s.status == 301 || s.status == 302) && s.post);

    // The easy handle has to leave the multi handle before its options and lists are replaced;
    // this also drops what remains of the redirect's body.
    Detach(s);
    s.Report(INTERNET_STATUS_REDIRECT);
    std::vector<std::string> kept;
    for (const std::string& line : s.headers) {
        std::string_view name = HeaderName(line);
        // Credentials and cookies of one host never go to another.
        if (otherHost &&
            (EqualsNoCaseAnsi(name, "Authorization") || EqualsNoCaseAnsi(name, "Cookie")))
            continue;
        if (toGet && EqualsNoCaseAnsi(name, "Content-Type"))
            continue;
        kept.push_back(line);
    }
    s.headers = std::move(kept);
    if (toGet) {
        s.post = false;
        s.postData.clear();
        s.verb = u"GET";
        // Takes back a verb set by an earlier round; CURLOPT_HTTPGET alone would leave it in
        // force.
        curl_easy_setopt(s.easy, CURLOPT_CUSTOMREQUEST, nullptr);
    }
    // Has to come before s.url is replaced and ReadyForAnswer clears the lines.
    s.earlier.push_back(RequestState::EarlierAnswer{s.url, std::move(s.responseLines)});
    s.url = next;
    ReadyForAnswer(s);
    ConfigureRound(s);
    Attach(s);
    return true;
}

} // namespace

std::unique_ptr<HttpFile> HttpConnection::OpenRequest(std::u16string_view verb,
                                                      std::u16string_view object,
                                                      std::u16string_view referrer,
                                                      uint32_t context) {
    if (!m_core)
        throw InternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    auto state = std::make_unique<RequestState>();
    state->conn = m_core;
    state->verb = verb.empty() ? u"GET" : std::u16string(verb);
    state->object = object.empty() ? u"/" : std::u16string(object);
    if (state->object[0] != u'/')
        state->object.insert(0, 1, u'/');
    state->context = context;
    std::string host = WideToAnsi(m_core->server);
    // An IPv6 address needs brackets, or its colons would be confused with the one before the
    // port: ::1 becomes [::1]:80.
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    state->url = (m_core->secure ? "https://" : "http://") + host + ":" +
                 std::to_string(m_core->port) + EncodeTarget(WideToAnsi(state->object));
    std::string referer = WideToAnsi(referrer);
    if (!referer.empty() && !HasControlCharacter(referer))
        state->headers.push_back("Referer: " + referer);
    return std::unique_ptr<HttpFile>(new HttpFile(std::move(state)));
}

HttpFile::HttpFile(std::unique_ptr<RequestState> state) : m_state(std::move(state)) {}

HttpFile::~HttpFile() {
    Close();
}

bool HttpFile::AddRequestHeaders(std::string_view headers, uint32_t flags) {
    // A refused line does not stop the others: the answer is false, yet valid lines before and
    // after it are kept.
    bool allAdded = true;
    while (!headers.empty()) {
        // Lines end at CR LF. A line that still holds a CR, an LF or another control
        // character (a tab aside) is refused whole: a value never starts a header line.
        std::size_t end = headers.find("\r\n");
        std::string_view line = headers.substr(0, end);
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
        if (Trim(line).empty())
            continue;
        if (HasControlCharacter(line)) {
            allAdded = false;
            continue;
        }
        std::string_view name = HeaderName(line);
        if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) {
            allAdded = false;
            continue;
        }
        auto& list = m_state->headers;
        auto same = [&](const std::string& held) {
            return EqualsNoCaseAnsi(HeaderName(held), name);
        };
        bool held = std::find_if(list.begin(), list.end(), same) != list.end();
        // Replacing removes each held line of that name and takes precedence over add-if-new. Two
        // lines of one name in the same call therefore leave only the second.
        if (flags & HTTP_ADDREQ_FLAG_REPLACE) {
            std::erase_if(list, same);
        } else if ((flags & HTTP_ADDREQ_FLAG_ADD_IF_NEW) && held) {
            allAdded = false;
            continue;
        }
        list.emplace_back(line);
    }
    return allAdded;
}

namespace {
// Whether the round failed on a kept connection before a byte of its answer: the
// server closed it as the request came. libcurl asks again itself, but only a few
// times for one handle, and a redirect chain's hops all share the handle.
bool DroppedBeforeAnswer(const RequestState& s) {
    if (s.post || s.headBytes != 0)
        return false;
    if (s.result != CURLE_SEND_ERROR && s.result != CURLE_RECV_ERROR &&
        s.result != CURLE_GOT_NOTHING)
        return false;
    long connects = -1;
    return curl_easy_getinfo(s.easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK &&
           connects == 0;
}
} // namespace

void HttpFile::SendRequest(const void* optional, std::size_t optionalLength) {
    RequestState& s = *m_state;
    if (s.sent || s.closed)
        throw InternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    s.sent = true;
    s.post = EqualsNoCaseAnsi(WideToAnsi(s.verb), "POST");
    if (optional && optionalLength)
        s.postData.assign(static_cast<const char*>(optional), optionalLength);
    bool statusWanted;
    {
        std::lock_guard<std::recursive_mutex> lock(s.conn->session->callbackMutex);
        statusWanted = s.conn->session->callbackEnabled;
    }
    SetUpEasy(s, statusWanted);
    ReadyForAnswer(s);
    ConfigureRound(s);
    Attach(s);
    bool fresh = false; // this round is asked again on a new connection
    for (;;) {
        Pump(s, [&] { return s.headersComplete; });
        if (!s.headersComplete && !fresh && DroppedBeforeAnswer(s)) {
            // The kept connection was closed just as this request came; ask again once
            // on a new one (a request that can be sent twice only).
            fresh = true;
            Detach(s);
            curl_easy_setopt(s.easy, CURLOPT_FRESH_CONNECT, 1L);
            ReadyForAnswer(s);
            Attach(s);
            continue;
        }
        if (fresh) {
            fresh = false;
            curl_easy_setopt(s.easy, CURLOPT_FRESH_CONNECT, 0L);
        }
        if (!s.headersComplete) {
            // Too many header lines (our bound), or one line longer than libcurl keeps
            // (it answers that as out of memory): the answer is too large, not the
            // machine out of resources.
            if (s.headTooLarge || s.result == CURLE_OUT_OF_MEMORY)
                throw InternetException(ERROR_ANSWER_TOO_LARGE);
            if (s.result == CURLE_OK)
                throw InternetException(ERROR_HTTP_INVALID_SERVER_RESPONSE);
            throw InternetException(RequestFailureError(s));
        }
        if (IsRedirect(s.status) && FollowRedirect(s))
            continue;
        break;
    }
    s.Report(INTERNET_STATUS_REQUEST_COMPLETE);
}

bool HttpFile::QueryStatusCode(uint32_t& status) const {
    if (!m_state->headersComplete)
        return false;
    status = m_state->status;
    return true;
}

namespace {
bool FindHeader(const std::vector<std::string>& lines, std::string_view name, std::string& value,
                uint32_t index) {
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!EqualsNoCaseAnsi(HeaderName(line), name))
            continue;
        if (index-- == 0) {
            value = std::string(Trim(line.substr(line.find(':') + 1)));
            return true;
        }
    }
    return false;
}
} // namespace

bool HttpFile::QueryHeader(std::string_view name, std::string& value, uint32_t index) const {
    return FindHeader(m_state->responseLines, name, value, index);
}

std::size_t HttpFile::GetAnswerCount() const {
    // The current answer counts too; its number is earlier.size(), one past the redirects, in the
    // two methods below.
    return m_state->earlier.size() + 1;
}

std::string HttpFile::GetAnswerUrl(std::size_t answer) const {
    const auto& earlier = m_state->earlier;
    return answer < earlier.size() ? earlier[answer].url : m_state->url;
}

bool HttpFile::QueryAnswerHeader(std::size_t answer, std::string_view name, std::string& value,
                                 uint32_t index) const {
    const auto& earlier = m_state->earlier;
    if (answer < earlier.size())
        return FindHeader(earlier[answer].lines, name, value, index);
    return answer == earlier.size() && QueryHeader(name, value, index);
}

bool HttpFile::QueryContentLength(uint32_t& length) const {
    std::string text;
    // A compressed body is read decoded: its length on the wire says nothing of that
    // (unless the encoding stays on it).
    if (!m_state->keepEncoding && QueryHeader("Content-Encoding", text) && !text.empty() &&
        !EqualsNoCaseAnsi(text, "identity"))
        return false;
    if (!QueryHeader("Content-Length", text))
        return false;
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0xFFFFFFFFu)
        return false;
    length = static_cast<uint32_t>(value);
    return true;
}

std::string HttpFile::QueryRawHeaders() const {
    std::string raw;
    for (const std::string& line : m_state->responseLines)
        raw += line + "\r\n";
    return raw;
}

std::string HttpFile::GetEffectiveUrl() const {
    return m_state->url;
}

std::size_t HttpFile::Read(void* buffer, std::size_t size) {
    RequestState& s = *m_state;
    if (!s.sent || s.closed || !s.headersComplete)
        throw InternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    if (size == 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    // Queued bytes arrived first and must be handed out first, even if they fill only part of the
    // buffer.
    std::size_t count = TakePending(s, out, size);
    if (count)
        return count;
    if (!s.transferDone) {
        s.target = out;
        s.targetSize = size;
        s.targetFilled = 0;
        struct TargetScope {
            RequestState& s;
            // Also runs when Pump throws, so that OnBody does not write into a buffer the caller
            // has taken back.
            ~TargetScope() { s.target = nullptr; }
        } scope{s};
        Pump(s, [&] { return s.targetFilled > 0 || s.pending.size() > s.pendingStart; });
        // Bytes that are already there come along, without waiting for more.
        if (s.targetFilled < s.targetSize)
            TakeArrived(s);
        count = s.targetFilled;
        // Cleared before TakePending, which may resume the transfer and so call OnBody at once:
        // those bytes then queue up in pending instead of landing uncounted in the buffer.
        s.target = nullptr;
        if (count < size)
            count += TakePending(s, out + count, size - count);
        if (count)
            return count;
    }
    // The body has ended. An answer cut short (the connection closed before the
    // announced length or the last chunk) raises ERROR_INTERNET_CONNECTION_ABORTED once
    // every byte that came has been read: the reader must not take it for the whole.
    if (s.result == CURLE_OK)
        return 0;
    throw InternetException(MapCurlError(s.result, true));
}

uint64_t HttpFile::GetLength() const {
    uint32_t length = 0;
    // An unknown length and an empty body both give 0; QueryContentLength tells them apart.
    return QueryContentLength(length) ? length : 0;
}

std::u16string HttpFile::GetFileName() const {
    std::u16string_view path = m_state->object;
    // The query is cut off first because it may hold slashes: /a/b.htm?p=/c gives b.htm. A path
    // that ends in a slash gives an empty name.
    path = path.substr(0, path.find(u'?'));
    std::size_t slash = path.rfind(u'/');
    if (slash != std::u16string_view::npos)
        path.remove_prefix(slash + 1);
    return std::u16string(path);
}

void HttpFile::Close() {
    RequestState& s = *m_state;
    if (s.closed)
        return;
    s.closed = true;
    Detach(s);
    if (s.easy)
        curl_easy_cleanup(s.easy);
    // The multi handle goes back to the session with the connection, when the answer
    // was read to its end; libcurl closes one left in the middle of a body.
    if (s.slot)
        s.conn->session->GiveBackMulti(std::move(s.slot));
    s.easy = nullptr;
    s.multi = nullptr;
    curl_slist_free_all(s.headerList);
    curl_slist_free_all(s.resolveList);
    s.headerList = s.resolveList = nullptr;
    s.pending.clear();
    if (s.connectionUsed) {
        s.Report(INTERNET_STATUS_CLOSING_CONNECTION);
        s.Report(INTERNET_STATUS_CONNECTION_CLOSED);
    }
    s.Report(INTERNET_STATUS_HANDLE_CLOSING);
}

void HttpFile::SetCancel(std::shared_ptr<InternetCancel> cancel) {
    m_state->cancel = std::move(cancel);
}

const std::u16string& HttpFile::GetVerb() const {
    return m_state->verb;
}
const std::u16string& HttpFile::GetObject() const {
    return m_state->object;
}
