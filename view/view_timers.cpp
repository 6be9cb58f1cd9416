// The view's two timers: auto load (a periodic reload, or a META refresh redirect
// followed once) and the start page two seconds after the document started.
#include "app/settings.h"
#include "nav/wavelark_doc.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "view/meta_refresh.h"
#include "view/wavelark_view.h"

namespace {
std::u16string WithoutFragment(std::u16string url) {
    std::size_t hash = url.rfind(u'#');
    if (hash != std::u16string::npos)
        url.resize(hash);
    return url;
}
} // namespace

void CWavelarkView::ToggleAutoLoad() {
    if (m_bAutoLoadOn) {
        KillTimer(kAutoLoadTimer);
        m_bAutoLoadOn = false;
        return;
    }
    SetTimer(kAutoLoadTimer, static_cast<unsigned>(g_settings.RefreshPeriod) * 1000u);
    m_bAutoLoadOn = true;
}

void CWavelarkView::HandleMetaRefresh(const char* text, std::size_t length) {
    MetaRefresh refresh = FindMetaRefresh(text, length);
    if (!refresh.found)
        return;
    if (!refresh.url.empty()) {
        m_strRefreshUrl = AnsiToWide(refresh.url);
        uint16_t seconds = refresh.seconds ? refresh.seconds : 1;
        // A page that sends the browser to itself would be fetched every second: it
        // is reloaded no faster than every few seconds.
        if (m_pDocument && !m_pDocument->m_strUrl.empty() &&
            WithoutFragment(m_pDocument->ResolveUrl(m_strRefreshUrl)) ==
                WithoutFragment(m_pDocument->m_strUrl) &&
            seconds < kSelfRefreshMinSeconds)
            seconds = kSelfRefreshMinSeconds;
        g_settings.RefreshPeriod = seconds;
    } else if (refresh.seconds != 0) {
        g_settings.RefreshPeriod = refresh.seconds;
    } else {
        return;
    }
    m_bAutoLoadOn = false;
    ToggleAutoLoad();
}

LResult CWavelarkView::OnTimer(unsigned id) {
    if (id == kAutoLoadTimer) {
        if (g_settings.NotifyAcoustically)
            MessageBeep(0);
        if (Busy())
            return 0; // the next tick tries again
        if (m_strRefreshUrl.empty()) {
            // Reload: the current page again, past the cache.
            if (m_pDocument && !m_pDocument->m_strUrl.empty()) {
                SendMessage(WM_SHOW_DOCUMENT);
                Navigate(m_pDocument->m_strUrl, true, false, nullptr);
            }
        } else {
            ToggleAutoLoad();
            std::u16string url = std::move(m_strRefreshUrl);
            m_strRefreshUrl.clear();
            Navigate(url, false, false, nullptr);
        }
    } else if (id == kStartPageTimer) {
        // The start: the busy state ends and the first page is loaded.
        KillTimer(kStartPageTimer);
        if (m_pDocument)
            m_pDocument->m_bBusy = false;
        Navigate(m_strFirstPage.empty() ? g_settings.Start : m_strFirstPage, false, false, nullptr);
    }
    return 0;
}
