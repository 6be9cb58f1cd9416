// Status texts and error messages.
#include "nav/status.h"

#include "app/settings.h"
#include "platform/message_box.h"
#include "platform/url_box.h"
#include "res/strings.h"

#include <mutex>

namespace {

std::mutex g_boxMutex;
UrlBox* g_urlBox = nullptr;

struct StatusText {
    uint32_t code;
    unsigned stringId;
};

// Status codes of the session's callback and their texts, in the order a request
// meets them.
constexpr StatusText kStatusTexts[] = {
    {10, 1}, {11, 2}, {20, 3},  {21, 4},  {30, 5},  {31, 6},   {40, 7},
    {41, 8}, {50, 9}, {51, 10}, {60, 11}, {70, 12}, {100, 13}, {110, 14},
};

bool IsMessageCode(uint32_t code) {
    return code >= IDS_ERROR_FIRST;
}

} // namespace

void SetStatusUrlBox(UrlBox* box) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_urlBox = box;
}

bool HasStatusUrlBox() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    return g_urlBox != nullptr;
}

void SetUrlBoxText(const std::u16string& text) {
    // The lock only guards the registration; the box itself queues the text for the
    // user-interface thread without waiting for it.
    std::lock_guard<std::mutex> lock(g_boxMutex);
    if (g_urlBox)
        g_urlBox->SetTextFromAnyThread(text);
}

unsigned StatusStringFor(uint32_t code) {
    if (code >= IDS_REFUSED_HTTPS && code <= IDS_ANSWER_TOO_LARGE)
        return code;
    if (code >= IDS_ERROR_HTTP)
        return IDS_ERROR_HTTP;
    if (code >= IDS_ERROR_FTP)
        return IDS_ERROR_FTP;
    if (code >= IDS_ERROR_SECURITY)
        return IDS_ERROR_SECURITY;
    if (code >= IDS_ERROR_FIRST)
        return code;
    for (const StatusText& s : kStatusTexts)
        if (s.code == code)
            return s.stringId;
    return 0;
}

void ReportStatus(uint32_t code) {
    if (!HasStatusUrlBox())
        return;
    unsigned id = StatusStringFor(code);
    if (IsMessageCode(code)) {
        MessageBoxString(id, MB_OK);
    } else if (id && g_settings.Verbose) {
        SetUrlBoxText(LoadStringResource(id));
    }
}
