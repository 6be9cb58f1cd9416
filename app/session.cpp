// The internet session and the Connection command.
#include "app/session.h"

#include "app/connection_dlg.h"
#include "app/secure_settings.h"
#include "app/settings.h"
#include "nav/status.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "res/strings.h"

namespace {

// Owned here; GetInternetSession lends a plain pointer, which a confirmed Connection dialog or
// CloseInternetSession makes invalid.
std::unique_ptr<CWavelarkSession> g_pSession;

// Reads one "%d": blanks, an optional sign, at least one digit. Large values keep
// their low bits, as only the low 8 bits are used.
bool ReadNumber(std::u16string_view text, std::size_t& pos, int64_t& value) {
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\n' ||
                                 text[pos] == u'\r' || text[pos] == u'\v' || text[pos] == u'\f'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-'))
        negative = text[pos++] == u'-';
    std::size_t start = pos;
    // Unsigned, so an overlong number wraps modulo 2^64 without undefined behaviour and its low 8
    // bits stay right.
    uint64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9')
        magnitude = magnitude * 10 + (text[pos++] - u'0');
    // pos may already have passed blanks and a sign here, so a caller cannot retry from it;
    // ParseProxyAddress gives up at once.
    if (pos == start)
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// Stores the address under the host name that MakeWavelarkSession gives as the proxy. LoadSettings
// reads the same value back for the dialog.
void WriteProxyHostEntry(const uint8_t bytes[4]) {
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::LocalMachine, u"Comm\\Tcpip\\Hosts\\Gatehop", true, &key) != REG_OK)
        return;
    RegSetValue(key, u"Ipaddr", REG_BINARY, bytes, 4);
    RegCloseKey(key);
}

// Cuts to the length WriteString stores, so the running settings match what the next start reads.
std::u16string Bounded(const std::u16string& text) {
    return text.size() > kMaxSettingChars ? text.substr(0, kMaxSettingChars) : text;
}

} // namespace

void CWavelarkSession::OnStatusCallback(uint32_t context, uint32_t status, const void* info,
                                        uint32_t infoLength) {
    ReportStatus(status);
}

std::unique_ptr<CWavelarkSession> MakeWavelarkSession() {
    // Any InternetException during set-up becomes a null result, and the unique_ptr releases a
    // half-configured session.
    try {
        std::unique_ptr<CWavelarkSession> session;
        if (g_settings.UseProxy) {
            // The proxy is given by name, since its address lives in the host table; port 8080
            // yields "Gatehop:8080".
            std::u16string proxy =
                FormatWide(u"Gatehop:%d", static_cast<int>(g_settings.ProxyPort));
            session =
                std::make_unique<CWavelarkSession>(u"Wavelark", 1, INTERNET_OPEN_TYPE_PROXY, proxy);
        } else {
            session =
                std::make_unique<CWavelarkSession>(u"Wavelark", 1, INTERNET_OPEN_TYPE_PRECONFIG);
        }
        // The option is in milliseconds: 20 seconds become 20000. Widening first keeps the product
        // in 32 bits, as 65535 * 1000 still fits.
        session->SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT,
                           static_cast<uint32_t>(g_settings.TimeOut) * 1000);
        ApplySecureSettings(*session);
        session->EnableStatusCallback(true);
        return session;
    } catch (const InternetException&) {
        return nullptr;
    }
}

bool CreateInternetSession() {
    g_pSession = MakeWavelarkSession();
    return g_pSession != nullptr;
}

void CloseInternetSession() {
    // The destructor calls Close again, so Close must bear a second call.
    if (g_pSession)
        g_pSession->Close();
    g_pSession.reset();
}

CWavelarkSession* GetInternetSession() {
    return g_pSession.get();
}

bool ParseProxyAddress(std::u16string_view text, uint8_t bytes[4]) {
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            // The dot must follow the digits directly: "1 .2.3.4" fails, while "1. 2.3.4" is read
            // because ReadNumber skips blanks before a number.
            if (pos >= text.size() || text[pos] != u'.')
                return false;
            ++pos;
        }
        int64_t value = 0;
        if (!ReadNumber(text, pos, value))
            return false;
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
    }
    return true;
}

void OnConfigureConnection() {
    CConnectionDlg dialog;
    dialog.m_bUseProxy = g_settings.UseProxy != 0;
    dialog.m_nTimeOut = g_settings.TimeOut;
    dialog.m_strAddress = g_settings.ProxyAddress;
    dialog.m_strPassword = g_settings.ProxyPassword;
    dialog.m_strUser = g_settings.ProxyUser;
    dialog.m_nPort = g_settings.ProxyPort;
    dialog.m_bSecureHttp = g_settings.SecureHttp != 0;
    if (dialog.DoModal() != IDOK)
        return;

    g_settings.UseProxy = dialog.m_bUseProxy ? 1 : 0;
    g_settings.TimeOut = static_cast<uint16_t>(dialog.m_nTimeOut);
    g_settings.SecureHttp = dialog.m_bSecureHttp ? 1 : 0;
    if (g_settings.UseProxy) {
        g_settings.ProxyAddress = dialog.m_strAddress;
        uint8_t bytes[4] = {};
        if (dialog.m_strAddress.size() > kMaxProxyAddressChars ||
            !ParseProxyAddress(dialog.m_strAddress, bytes)) {
            MessageBoxString(IDS_ERROR_INVALID_PROXY, MB_OK);
            g_settings.UseProxy = 0;
            if (g_pSession)
                ApplySecureSettings(*g_pSession);
            SaveSettings();
            return;
        }
        WriteProxyHostEntry(bytes);
        g_settings.ProxyPassword = Bounded(dialog.m_strPassword);
        g_settings.ProxyUser = Bounded(dialog.m_strUser);
        g_settings.ProxyPort = static_cast<uint16_t>(dialog.m_nPort);
        BuildProxyAuthorization();
    }
    // A new session on every confirmation. A transfer still reading keeps the objects
    // of the old session alive; they need nothing of the session object itself.
    if (auto session = MakeWavelarkSession()) {
        if (g_pSession)
            g_pSession->Close();
        g_pSession = std::move(session);
    }
    // Confirmed values reach the registry now, not only at a clean exit.
    SaveSettings();
}
