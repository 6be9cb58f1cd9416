// Driving a request's transfer: the libcurl callbacks, the wait loop with the receive
// timeout and cancellation, and the mapping of libcurl results to error numbers.
#include "platform/linux/internet_pump.h"

#include "platform/clock.h"
#include "platform/linux/internet_encoding.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Bytes kept for a reader that is not asking before the transfer is held back.
constexpr std::size_t kMaxPending = 4u << 20;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// libcurl calls these from C: no exception may leave one. Each runs its work inside
// Guarded, and a failure (out of memory, a throwing status callback) answers the
// callback's error value, which ends the transfer with a libcurl error.
template <typename Result, typename Work> Result Guarded(Result failure, Work&& work) noexcept {
    try {
        return work();
    } catch (...) {
        return failure;
    }
}

// Hands arriving bytes to the waiting reader first and queues the rest. With 10 bytes of room left
// in target and 30 arriving, 10 are copied there and 20 go to pending. A result other than total,
// CURL_WRITEFUNC_PAUSE aside, makes libcurl end the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    return Guarded<size_t>(0, [&]() -> size_t {
        auto& s = *static_cast<RequestState*>(user);
        std::size_t total = size * count;
        s.lastActivityMs = SteadyMilliseconds();
        if (s.discardBody)
            return total;
        std::size_t used = 0;
        if (s.target && s.targetFilled < s.targetSize) {
            used = std::min(total, s.targetSize - s.targetFilled);
            std::memcpy(s.target + s.targetFilled, data, used);
            s.targetFilled += used;
        }
        if (used < total) {
            // Pausing is possible only while no byte of this chunk was taken: libcurl delivers the
            // same chunk again after the pause, and bytes already copied would come twice. The
            // limit is checked before appending, so pending may end somewhat above it.
            if (used == 0 && s.pending.size() - s.pendingStart >= kMaxPending) {
                s.paused = true;
                return CURL_WRITEFUNC_PAUSE;
            }
            s.pending.append(data + used, total - used);
        }
        return total;
    });
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) noexcept {
    auto& s = *static_cast<RequestState*>(user);
    std::size_t total = size * count;
    std::size_t taken = Guarded<size_t>(0, [&]() -> size_t {
        s.lastActivityMs = SteadyMilliseconds();
        s.headBytes += total;
        if (s.headBytes > kMaxAnswerHeadBytes) {
            s.headTooLarge = true;
            return 0;
        }
        TakeHeaderLine(s, std::string_view(data, total));
        return total;
    });
    // A line that could not be taken ends the transfer, and the answer is no answer.
    if (taken != total)
        s.headersComplete = false;
    return taken;
}

// libcurl calls this at intervals even when nothing moves, so only changed counters refresh
// lastActivityMs. This keeps a long upload from timing out, as no header or body need arrive
// meanwhile.
int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) noexcept {
    auto& s = *static_cast<RequestState*>(user);
    if (down != s.lastDown || up != s.lastUp) {
        s.lastDown = down;
        s.lastUp = up;
        s.lastActivityMs = SteadyMilliseconds();
    }
    return 0;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address) noexcept {
    return Guarded<curl_socket_t>(CURL_SOCKET_BAD, [&]() -> curl_socket_t {
        auto& s = *static_cast<RequestState*>(user);
        s.ReportRoundUpTo(INTERNET_STATUS_CONNECTING_TO_SERVER);
        s.connectionUsed = true;
        curl_socket_t fd =
            socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (fd != CURL_SOCKET_BAD && s.slot) {
            std::lock_guard<std::mutex> lock(s.slot->mutex);
            s.slot->sockets.push_back(fd);
        }
        return fd;
    });
}

// Called with the slot of the multi handle that keeps the connection, however long after
// the request that opened it.
int OnCloseSocket(void* user, curl_socket_t fd) noexcept {
    if (auto* slot = static_cast<MultiSlot*>(user)) {
        std::lock_guard<std::mutex> lock(slot->mutex);
        std::erase(slot->sockets, fd);
    }
    return close(fd);
}

// Sends the ACK of what was just read now instead of delayed. On a kept-alive
// connection the kernel delays the ACK of a small first segment (the answer's head), and
// a server that writes the head and the body apart (Nagle's rule on its side) then holds
// the body back until that ACK comes: some 40 ms for every answer, for every picture of
// a page. Called after each round of reading.
// Called after each round of reading, on the few sockets of the request's multi handle.
void AcknowledgeAtOnce(RequestState& s) {
    if (!s.slot)
        return;
    std::lock_guard<std::mutex> lock(s.slot->mutex);
    int on = 1;
    for (curl_socket_t fd : s.slot->sockets)
        setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

int OnPrerequest(void* user, char*, char*, int, int) noexcept {
    return Guarded<int>(CURL_PREREQFUNC_ABORT, [&]() -> int {
        // Called once a connection is there, new or reused, before the request goes out.
        auto& s = *static_cast<RequestState*>(user);
        s.connectionUsed = true;
        s.ReportRoundUpTo(INTERNET_STATUS_SENDING_REQUEST);
        return CURL_PREREQFUNC_OK;
    });
}

int OnDebug(CURL*, curl_infotype type, char*, size_t, void* user) noexcept {
    return Guarded<int>(0, [&]() -> int {
        auto& s = *static_cast<RequestState*>(user);
        if (type == CURLINFO_HEADER_OUT)
            s.ReportRoundUpTo(INTERNET_STATUS_RECEIVING_RESPONSE);
        return 0;
    });
}

} // namespace

void RequestState::ReportRoundUpTo(uint32_t status) {
    constexpr std::size_t kCount = std::size(kRoundStatus);
    std::size_t last = 0;
    while (last < kCount && kRoundStatus[last] != status)
        ++last;
    while (roundReported <= last && roundReported < kCount)
        Report(kRoundStatus[roundReported++]);
}

void TakeHeaderLine(RequestState& s, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    if (StartsWithNoCase(line, "HTTP/")) {
        s.ReportRoundUpTo(INTERNET_STATUS_RECEIVING_RESPONSE);
        s.responseLines.clear();
        s.responseLines.emplace_back(line);
        s.status = 0;
        std::size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            uint32_t code = 0;
            for (std::size_t i = space + 1;
                 i < line.size() && line[i] >= '0' && line[i] <= '9' && code < 1000; ++i)
                code = code * 10 + (line[i] - '0');
            s.status = code < 1000 ? code : 0;
        }
        return;
    }
    if (line.empty()) {
        // The end of one answer's headers; informational answers are followed by more.
        if (s.status >= 200 && !s.responseLines.empty()) {
            s.headersComplete = true;
            // Decided before the body's first byte, which libcurl decodes or not as
            // the option then says.
            s.keepEncoding = KeepsContentEncoding(s.responseLines, s.url);
            if (s.keepEncoding && s.easy)
                curl_easy_setopt(s.easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
            s.ReportRoundUpTo(INTERNET_STATUS_RESPONSE_RECEIVED);
        }
        return;
    }
    if (s.responseLines.empty())
        return; // header lines before any status line
    std::size_t text = line.find_first_not_of(" \t");
    if (text == std::string_view::npos)
        return; // a line of blanks only
    if (text > 0) {
        // A folded continuation of the header line before; right after the status
        // line there is nothing to continue.
        if (s.responseLines.size() > 1) {
            s.responseLines.back() += ' ';
            s.responseLines.back() += line.substr(text);
        }
        return;
    }
    std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos)
        return; // no header name
    s.responseLines.emplace_back(line);
}

void InstallCallbacks(RequestState& s, bool statusWanted) {
    CURL* e = s.easy;
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &s);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, s.slot.get());
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, OnPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
    if (statusWanted) {
        // Only to learn when the request has gone out.
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, OnDebug);
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, &s);
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    }
}

void ReadyForAnswer(RequestState& s) {
    s.status = 0;
    s.responseLines.clear();
    s.headersComplete = false;
    s.headBytes = 0;
    s.headTooLarge = false;
    s.transferDone = false;
    s.result = CURLE_OK;
    s.pending.clear();
    s.pendingStart = 0;
    s.paused = false;
    s.discardBody = false;
    if (s.keepEncoding && s.easy)
        curl_easy_setopt(s.easy, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    s.keepEncoding = false;
    s.roundReported = 0;
    s.lastDown = s.lastUp = 0;
}

std::size_t TakePending(RequestState& s, char* buffer, std::size_t size) {
    std::size_t available = s.pending.size() - s.pendingStart;
    std::size_t count = std::min(available, size);
    if (count) {
        std::memcpy(buffer, s.pending.data() + s.pendingStart, count);
        s.pendingStart += count;
    }
    if (s.pendingStart == s.pending.size()) {
        s.pending.clear();
        s.pendingStart = 0;
    } else if (s.pendingStart > (1u << 20) && s.pendingStart * 2 > s.pending.size()) {
        // Bytes are shifted only when more than 1 MiB has been read and that is over half of the
        // string, so less is moved than dropped. With 3 MiB held and 2 MiB read, 1 MiB is moved.
        s.pending.erase(0, s.pendingStart);
        s.pendingStart = 0;
    }
    // Resumes below 2 MiB although the pause comes at 4 MiB, so the transfer does not stop and
    // start on each read. curl_easy_pause may call OnBody before it returns, which is why pending
    // is brought in order first.
    if (s.paused && s.pending.size() - s.pendingStart < kMaxPending / 2) {
        s.paused = false;
        curl_easy_pause(s.easy, CURLPAUSE_CONT);
    }
    return count;
}

void Pump(RequestState& s, const std::function<bool()>& done) {
    std::shared_ptr<InternetCancel> cancel = s.cancel;
    CURLM* multi = s.multi;
    struct WakerScope {
        std::shared_ptr<InternetCancel> cancel;
        ~WakerScope() {
            if (cancel)
                cancel->SetWaker(nullptr);
        }
    } scope{cancel};
    if (cancel)
        cancel->SetWaker([multi] { curl_multi_wakeup(multi); });

    uint32_t timeoutMs = s.conn->session->receiveTimeoutMs;
    while (!done() && !s.transferDone) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        if (mc != CURLM_OK)
            throw InternetException(ERROR_INTERNET_INTERNAL_ERROR);
        AcknowledgeAtOnce(s);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == s.easy) {
                s.transferDone = true;
                s.result = msg->data.result;
            }
        }
        if (done() || s.transferDone)
            break;
        if (cancel && cancel->IsCancelled())
            throw InternetException(ERROR_INTERNET_OPERATION_CANCELLED);
        uint64_t now = SteadyMilliseconds();
        uint64_t idle = now - s.lastActivityMs;
        if (idle >= timeoutMs)
            throw InternetException(ERROR_INTERNET_TIMEOUT);
        uint64_t wait = std::min<uint64_t>(timeoutMs - idle, 1000);
        if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK)
            throw InternetException(ERROR_INTERNET_INTERNAL_ERROR);
    }
}

// The limit of 64 steps keeps a steady stream of tiny chunks from holding up the read. An error of
// the multi handle only ends the loop, because bytes already in the buffer are still to be
// returned.
void TakeArrived(RequestState& s) {
    for (int round = 0; round < 64 && !s.transferDone && s.targetFilled < s.targetSize; ++round) {
        std::size_t before = s.targetFilled;
        int running = 0;
        if (curl_multi_perform(s.multi, &running) != CURLM_OK)
            return;
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(s.multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == s.easy) {
                s.transferDone = true;
                s.result = msg->data.result;
            }
        }
        if (s.targetFilled == before)
            return;
    }
}

uint32_t MapCurlError(CURLcode code, bool inBody) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
        // In the body the connection broke after a valid answer had begun; before that there is no
        // usable answer at all.
        return inBody ? ERROR_INTERNET_CONNECTION_ABORTED : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // an answer without status line
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_INTERNET_OUT_OF_HANDLES;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}
