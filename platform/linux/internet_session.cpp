// The internet session and its HTTP connections; the device host table.
#include "platform/linux/internet_core.h"

#include "platform/registry.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "platform/url_crack.h"

#include <cstdio>

namespace {
// Idle multi handles kept by a session, and the idle connections each one keeps: the
// browser fetches one thing at a time, mostly from one or two servers.
constexpr std::size_t kIdleMultis = 4;
constexpr long kConnectionsPerMulti = 4;
} // namespace

// Prefers the slot returned last, whose connections are the likeliest to be still open. The caller
// owns the slot until it hands it to GiveBackMulti; null means libcurl could not make a handle.
std::unique_ptr<MultiSlot> SessionCore::TakeMulti() {
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (!m_idleMultis.empty()) {
            std::unique_ptr<MultiSlot> slot = std::move(m_idleMultis.back());
            m_idleMultis.pop_back();
            return slot;
        }
    }
    // The pool's lock is already released here, so making a handle does not hold up other threads.
    auto slot = std::make_unique<MultiSlot>();
    slot->multi = curl_multi_init();
    if (!slot->multi)
        return nullptr;
    curl_multi_setopt(slot->multi, CURLMOPT_MAXCONNECTS, kConnectionsPerMulti);
    return slot;
}

namespace {
// The slot outlives its multi handle: closing the handle closes its sockets through the
// slot's callback.
void CleanUp(std::unique_ptr<MultiSlot> slot) {
    curl_multi_cleanup(slot->multi);
}
} // namespace

// Null is accepted, so a failed TakeMulti needs no special case. With three slots idle the
// returned one is kept as the fourth; with four idle it is closed instead.
void SessionCore::GiveBackMulti(std::unique_ptr<MultiSlot> slot) {
    if (!slot)
        return;
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (m_idleMultis.size() < kIdleMultis) {
            m_idleMultis.push_back(std::move(slot));
            return;
        }
    }
    // Closed outside the lock: closing sockets runs the slot's callback, and the pool stays usable
    // meanwhile.
    CleanUp(std::move(slot));
}

// No lock is needed: the core is held by shared pointers, so this runs only once the last holder
// has let go.
SessionCore::~SessionCore() {
    for (auto& slot : m_idleMultis)
        CleanUp(std::move(slot));
}

// The mutex is held during the callback, so a Close on another thread waits for it to end and the
// owner cannot vanish halfway. It is recursive so that the callback itself may call Close or
// EnableStatusCallback.
void SessionCore::Report(uint32_t context, uint32_t status) {
    std::lock_guard<std::recursive_mutex> lock(callbackMutex);
    if (owner && callbackEnabled)
        owner->OnStatusCallback(context, status, nullptr, 0);
}

// The waker runs with the mutex held, so it must not call back into this object, or it would
// deadlock. The flag is set first, and a second Cancel runs the waker again.
void InternetCancel::Cancel() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCancelled = true;
    if (m_waker)
        m_waker();
}

bool InternetCancel::IsCancelled() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bCancelled;
}

// An empty function removes the waker. As Cancel calls it under the same mutex, the old waker is
// neither running nor called again once this returns. A cancel that came earlier does not run the
// new waker; IsCancelled tells of it.
void InternetCancel::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waker = std::move(waker);
}

InternetSession::InternetSession(std::u16string_view agent, uint32_t context, uint32_t accessType,
                                 std::u16string_view proxyName, std::u16string_view proxyBypass,
                                 uint32_t flags)
    : m_core(std::make_shared<SessionCore>()) {
    if (!InitializeSockets())
        throw InternetException(ERROR_INTERNET_INTERNAL_ERROR);
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT &&
        accessType != INTERNET_OPEN_TYPE_PROXY)
        throw InternetException(ERROR_INTERNET_INVALID_OPERATION);
    if (accessType == INTERNET_OPEN_TYPE_PROXY && proxyName.empty())
        throw InternetException(ERROR_INTERNET_INVALID_OPERATION);
    m_core->agent = WideToAnsi(agent);
    m_core->accessType = accessType;
    m_core->proxyName = WideToAnsi(proxyName);
    // A plain back pointer, not ownership: Close must clear it before the session goes.
    m_core->owner = this;
}

InternetSession::~InternetSession() {
    Close();
}

// Detaches the session rather than freeing the core, which connections share and may use for
// longer. From then on Report stays silent. Calling it twice does no harm.
void InternetSession::Close() {
    std::lock_guard<std::recursive_mutex> lock(m_core->callbackMutex);
    m_core->owner = nullptr;
    m_core->callbackEnabled = false;
}

void InternetSession::EnableStatusCallback(bool enable) {
    std::lock_guard<std::recursive_mutex> lock(m_core->callbackMutex);
    // After Close there is no owner, so callbacks cannot be switched on again.
    m_core->callbackEnabled = enable && m_core->owner;
}

bool InternetSession::SetOption(uint32_t option, uint32_t value) {
    if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
        m_core->receiveTimeoutMs = value;
        return true;
    }
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT) {
        m_core->connectTimeoutMs = value;
        return true;
    }
    return false;
}

bool InternetSession::QueryOption(uint32_t option, uint32_t& value) const {
    if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
        value = m_core->receiveTimeoutMs;
        return true;
    }
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT) {
        value = m_core->connectTimeoutMs;
        return true;
    }
    return false;
}

uint32_t InternetSession::GetAccessType() const {
    return m_core->accessType;
}
std::u16string InternetSession::GetProxyName() const {
    return AnsiToWide(m_core->proxyName);
}
std::u16string InternetSession::GetAgent() const {
    return AnsiToWide(m_core->agent);
}

// Only gathers the connection's data; no server is contacted here. The new connection shares the
// session's core, so it stays usable after the session object is gone.
std::unique_ptr<HttpConnection> InternetSession::GetHttpConnection(std::u16string_view server,
                                                                   uint16_t port,
                                                                   std::u16string_view user,
                                                                   std::u16string_view password,
                                                                   uint32_t flags) {
    if (server.empty())
        throw InternetException(ERROR_INTERNET_INVALID_URL);
    auto core = std::make_shared<ConnectionCore>();
    core->session = m_core;
    core->server = std::u16string(server);
    core->secure = (flags & INTERNET_FLAG_SECURE) != 0;
    uint16_t defaultPort = core->secure ? INTERNET_DEFAULT_HTTPS_PORT : 80;
    // A port given by the caller wins, even on a secure connection: 8443 stays 8443, while the
    // invalid port number with the secure flag gives 443, and without it 80.
    core->port = port == INTERNET_INVALID_PORT_NUMBER ? defaultPort : port;
    core->user = WideToAnsi(user);
    core->password = WideToAnsi(password);
    return std::unique_ptr<HttpConnection>(new HttpConnection(std::move(core)));
}

// Opens file URLs only; web addresses go through GetHttpConnection. An unreadable URL, an empty
// path and a file that does not open all give the same invalid URL error.
std::unique_ptr<InternetFile> InternetSession::OpenURL(std::u16string_view url, uint32_t context) {
    CrackedUrl parts;
    if (!CrackUrl(url, parts))
        throw InternetException(ERROR_INTERNET_INVALID_URL);
    if (parts.scheme != kSchemeFile)
        throw InternetException(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    if (parts.path.empty())
        throw InternetException(ERROR_INTERNET_INVALID_URL);
    auto file = OpenLocalInternetFile(parts.path);
    if (!file)
        throw InternetException(ERROR_INTERNET_INVALID_URL);
    return file;
}

HttpConnection::HttpConnection(std::shared_ptr<ConnectionCore> core) : m_core(std::move(core)) {
    // The session's callback may run inside this constructor, before the caller has the connection
    // in hand.
    m_core->session->Report(1, INTERNET_STATUS_HANDLE_CREATED);
}

HttpConnection::~HttpConnection() {
    Close();
}

void HttpConnection::Close() {
    // Requests keep the connection's data alive; nothing to free here but our share.
    m_core.reset();
}

// After Close the answer is a shared empty string, so the reference is still valid. One taken
// earlier points into the core and must not be kept past Close.
const std::u16string& HttpConnection::GetServerName() const {
    static const std::u16string empty;
    return m_core ? m_core->server : empty;
}

namespace {

// Host names that may name a registry key: letters, digits, '-', '.', '_'.
bool IsPlainHostName(std::u16string_view host) {
    if (host.empty() || host.size() > 255)
        return false;
    // A backslash fails this test, so a host such as "a\b" cannot reach a different key below the
    // table.
    for (char16_t c : host) {
        bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                  (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u'_';
        if (!ok)
            return false;
    }
    // Both names pass the character test, so they are refused separately.
    return host != u"." && host != u"..";
}

} // namespace

// An empty answer stands for every failure: an unsuitable name, no key, or no usable value.
std::string LookupHostTable(std::u16string_view host) {
    if (!IsPlainHostName(host))
        return {};
    std::u16string path = u"Comm\\Tcpip\\Hosts\\" + std::u16string(host);
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::LocalMachine, path, false, &key) != REG_OK)
        return {};
    uint8_t bytes[4] = {};
    uint32_t size = sizeof(bytes);
    long rc = RegQueryValue(key, u"Ipaddr", nullptr, bytes, &size);
    // Closed before the result is looked at, so both ways out release the key.
    RegCloseKey(key);
    // Just one address of exactly four bytes is taken; a shorter or longer value counts as no
    // entry.
    if (rc != REG_OK || size != 4)
        return {};
    char text[20];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return text;
}
