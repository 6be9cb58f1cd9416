// TLS of https requests on libcurl: the certificate chain and the host name are always
// verified, against the system's certificate store and the session's extra
// authorities. There is no option that turns verification off.
#include "platform/linux/internet_core.h"

#include "platform/device_fs.h"
#include "platform/text.h"

#include <fstream>
#include <sstream>

namespace {

// Debian's ca-certificates: the bundle and the hashed directory it is made from.
constexpr char kSystemBundle[] = "/etc/ssl/certs/ca-certificates.crt";
constexpr char kSystemDirectory[] = "/etc/ssl/certs";

// Certificate verification results libcurl reports for its TLS library
// (CURLINFO_SSL_VERIFYRESULT).
constexpr long kNotChecked = 1;
constexpr long kUnableToGetIssuer = 2;
constexpr long kNotYetValid = 9;
constexpr long kExpired = 10;
constexpr long kSelfSigned = 18;
constexpr long kSelfSignedInChain = 19;
constexpr long kUnableToGetIssuerLocally = 20;
constexpr long kUnableToVerifyLeaf = 21;
constexpr long kRevoked = 23;
constexpr long kHostMismatch = 62;
constexpr long kIpMismatch = 64;

bool HoldsCertificate(const std::string& pem) {
    return pem.find("-----BEGIN CERTIFICATE-----") != std::string::npos;
}

std::string ReadHostFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool IsSecureUrl(std::string_view url) {
    return url.size() >= 8 && EqualsNoCaseAnsi(url.substr(0, 8), "https://");
}

bool InternetSession::SetSecureOptions(bool enabled, std::u16string_view extraCaFile) {
    m_core->secureEnabled = enabled;
    std::shared_ptr<const std::string> bundle;
    bool ok = true;
    if (!extraCaFile.empty()) {
        std::string extra;
        ok = DeviceReadFile(extraCaFile, extra) && HoldsCertificate(extra);
        if (ok) {
            // One bundle of both: the system's authorities and the extra ones.
            std::string all = ReadHostFile(kSystemBundle);
            if (!all.empty() && all.back() != '\n')
                all += '\n';
            all += extra;
            bundle = std::make_shared<const std::string>(std::move(all));
        }
    }
    std::lock_guard<std::mutex> lock(m_core->tlsMutex);
    m_core->caBundle = std::move(bundle);
    return ok;
}

void ConfigureTls(RequestState& s) {
    SessionCore& session = *s.conn->session;
    CURL* e = s.easy;
    bool secure = s.conn->secure || session.secureEnabled;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, secure ? "http,https" : "http");
    if (!secure)
        return;
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    {
        std::lock_guard<std::mutex> lock(session.tlsMutex);
        s.caBundle = session.caBundle;
    }
    if (s.caBundle) {
        curl_blob blob{const_cast<char*>(s.caBundle->data()), s.caBundle->size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    } else {
        curl_easy_setopt(e, CURLOPT_CAINFO, kSystemBundle);
        curl_easy_setopt(e, CURLOPT_CAPATH, kSystemDirectory);
    }
}

void SeparateProxyHeaders(RequestState& s) {
    curl_easy_setopt(s.easy, CURLOPT_PROXYHEADER, nullptr);
    s.proxyHeaders.reset();
    if (!IsSecureUrl(s.url))
        return; // a plain request through the proxy is the proxy's to read whole
    curl_slist* server = nullptr;
    curl_slist* proxy = nullptr;
    for (curl_slist* line = s.headerList; line; line = line->next) {
        std::string_view text = line->data;
        bool forProxy = text.size() > 6 && EqualsNoCaseAnsi(text.substr(0, 6), "Proxy-");
        (forProxy ? proxy : server) = curl_slist_append(forProxy ? proxy : server, line->data);
    }
    curl_slist_free_all(s.headerList);
    s.headerList = server;
    s.proxyHeaders.reset(proxy);
    curl_easy_setopt(s.easy, CURLOPT_HTTPHEADER, s.headerList);
    curl_easy_setopt(s.easy, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    curl_easy_setopt(s.easy, CURLOPT_PROXYHEADER, proxy);
}

uint32_t RequestFailureError(RequestState& s) {
    switch (s.result) {
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        if (s.easy)
            curl_easy_getinfo(s.easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        switch (verify) {
        // libcurl checks the host name first and records the chain's result only after
        // it: 1 ("not checked yet") or 0 there means the name did not match.
        case 0:
        case kNotChecked:
        case kHostMismatch:
        case kIpMismatch:
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case kNotYetValid:
        case kExpired:
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        case kSelfSigned:
            return ERROR_INTERNET_SEC_INVALID_CERT;
        case kUnableToGetIssuer:
        case kSelfSignedInChain:
        case kUnableToGetIssuerLocally:
        case kUnableToVerifyLeaf:
            return ERROR_INTERNET_INVALID_CA;
        case kRevoked:
            return ERROR_INTERNET_SEC_CERT_REVOKED;
        default:
            return ERROR_INTERNET_SEC_CERT_ERRORS;
        }
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default:
        return MapCurlError(s.result, false);
    }
}
