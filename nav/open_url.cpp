// The navigation request: an address becomes a local file, a cached copy or an HTTP
// request with its headers, and the open source is handed to the transfer worker.
#include "nav/wavelark_doc.h"

#include "app/app_values.h"
#include "app/session.h"
#include "app/settings.h"
#include "nav/answer_type.h"
#include "nav/auth.h"
#include "nav/document_view.h"
#include "nav/resource_type.h"
#include "nav/secure_http.h"
#include "nav/status.h"
#include "nav/transfer.h"
#include "platform/clock.h"
#include "platform/device_fs.h"
#include "platform/internet.h"
#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/url_crack.h"
#include "res/strings.h"
#include "store/cookies.h"
#include "store/page_cache.h"
#include "ui/file_browser_dlg.h"

#include <cstring>
#include <utility>

namespace {

// The picture page fits in a block of this size, with its terminating zero.
constexpr std::size_t kPicturePageBlock = 1000;

std::string Ansi(unsigned stringId) {
    return WideToAnsi(LoadStringResource(stringId));
}

// A cached copy as a readable source, with the time it was stored.
struct CachedCopy {
    std::unique_ptr<InternetFile> file;
    uint64_t storedAt = 0;
    CachedBody body = CachedBody::Page; // what its answer was shown as
};

CachedCopy FindCachedSource(const std::u16string& address) {
    CachedCopy copy;
    std::unique_ptr<DeviceFile> found = FindCachedCopy(address, &copy.body);
    if (!found)
        return copy;
    std::u16string path = found->Path();
    found.reset();
    copy.storedAt = DeviceFileCreationTime(path);
    copy.file = OpenLocalInternetFile(path);
    return copy;
}

// Runs the acceptance rule over the Set-Cookie values of the first `count` answers of
// the request's chain, each against the address that sent it (`first` for the first).
void AcceptChainCookies(const HttpFile& request, const std::u16string& first, std::size_t count) {
    for (std::size_t answer = 0; answer < count; ++answer) {
        std::vector<std::string> values;
        std::string value;
        for (uint32_t i = 0; request.QueryAnswerHeader(answer, "Set-Cookie", value, i); ++i)
            values.push_back(value);
        if (values.empty())
            continue;
        AcceptCookies(answer == 0 ? first : AnsiToWide(request.GetAnswerUrl(answer)), values);
    }
}

} // namespace

int CWavelarkDoc::OpenUrl(const std::u16string& url, bool bImage, uint32_t* pLength, bool bNoCache,
                          bool bFromHistory, const char* postData) {
    // A request already waits for its answer: nothing else is fetched meanwhile.
    if (m_pWaitingCancel)
        return 0;
    // A form's data goes to its action exactly as resolved; links and typed addresses
    // get the directory '/' of the address rule.
    const bool form = postData != nullptr;
    std::u16string address = ResolveUrl(url, form);
    std::u16string path = form ? GetUrlPathAsWritten(address) : GetUrlPath(address, kUrlChars);
    std::u16string host = GetUrlHost(address, kHostChars);
    TransferRecord& record = m_pTransfer->m_record;
    record.pDownloadFile.reset();
    m_dwAnswerStatus = 0;
    m_bRequestStopped = false;
    int started = 0;
    bool download = false, handled = false;
    std::u16string downloadPath;
    const int scheme = GetUrlScheme(address);

    if (!bImage) {
        m_bPlainText = false;
        m_strPictureAnswer.clear();
        m_nResourceType = GetResourceType(path);
        if (std::exchange(m_bSaveTarget, false))
            m_nResourceType = kResourceProgram; // saved, whatever it is
        if (m_nResourceType == kResourcePicture) {
            ShowPicturePage(address, false);
            started = 1;
            handled = true;
        } else if (m_nResourceType == kResourceArchive || m_nResourceType == kResourceProgram) {
            if (scheme == kSchemeFile) {
                MessageBoxString(IDS_LOCAL_DOWNLOAD, MB_OK);
                return 0;
            }
            if (!AskDownloadFile(scheme, path, downloadPath))
                return 0;
            record.pDownloadFile = DeviceFile::Open(downloadPath, DeviceOpenMode::CreateWrite);
            if (!record.pDownloadFile) {
                MessageBoxString(IDS_DOWNLOAD_CREATE_FAILED, MB_OK);
                return 0;
            }
            download = true;
            bNoCache = true;
        }
    }

    if (!handled) {
        started = scheme == kSchemeFile ? OpenLocalFile(address, path, bImage, pLength)
                                        : OpenHttp(address, host, path, bImage, pLength, bNoCache,
                                                   download, downloadPath, postData);
    }
    if (download && !started) {
        // Nothing will be written: the empty file made for the download goes again.
        record.pDownloadFile.reset();
        DeviceDeleteFile(downloadPath);
    }

    if (std::exchange(m_bWaitStopped, false)) {
        // Stopped while waiting for the answer: a page ends as a stopped transfer does,
        // with one failure message to the view, which then clears the busy flag the
        // wait kept set. The view's image queue handles a stopped image at once.
        if (!bImage)
            PostToView(WM_TRANSFER_FAILED, 0, reinterpret_cast<LParam>(&m_pTransfer->m_record));
        m_bRequestStopped = true;
        return 0;
    }
    if (!bImage) {
        if (started && !download) {
            CUrlListPosition position = RecordNavigation(address, address, bFromHistory);
            m_posCurrent = position;
            m_pCurrentEntry = position != m_navList.end() ? position->get() : nullptr;
            if (m_pCurrentEntry) {
                CommitUrl(m_pCurrentEntry->m_strUrl);
                SetUrlBoxText(m_pCurrentEntry->m_strTitle);
            } else {
                CommitUrl(address);
                SetUrlBoxText(address);
            }
        } else if (!m_strUrl.empty()) {
            SetUrlBoxText(m_strUrl);
        } else if (m_pView) {
            m_pView->Navigate(LoadStringResource(IDS_ABOUT_BLANK), false, false, nullptr);
        }
    }
    return started;
}

int CWavelarkDoc::OpenLocalFile(const std::u16string& address, const std::u16string& path,
                                bool bImage, uint32_t* pLength) {
    if (!DeviceFileExists(path)) {
        if (!bImage) {
            ReportStatus(12005);
            SetUrlBoxText(m_strUrl);
        }
        return 0;
    }
    // The file may have gone since the check: then nothing is started.
    std::unique_ptr<InternetFile> file = OpenLocalInternetFile(path);
    if (!file)
        return 0;
    return StartFileTransfer(std::move(file), bImage, pLength);
}

int CWavelarkDoc::StartFileTransfer(std::unique_ptr<InternetFile> file, bool bImage,
                                    uint32_t* pLength) {
    // A local file or a cached copy: its length is known, and it is never cached again.
    uint64_t size = file->GetLength();
    uint32_t length = size > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<uint32_t>(size);
    if (bImage && pLength)
        *pLength = length;
    return m_pTransfer->StartTransfer(nullptr, std::move(file), length, bImage, 1);
}

int CWavelarkDoc::OpenHttp(const std::u16string& address, const std::u16string& host,
                           const std::u16string& path, bool bImage, uint32_t* pLength,
                           bool bNoCache, bool& bDownload, std::u16string& downloadPath,
                           const char* postData) {
    const int scheme = GetUrlScheme(address);
    if (scheme == kSchemeFtp || (scheme == kSchemeHttps && !FetchesSecurely(scheme)) ||
        scheme == kSchemeMailto) {
        if (!m_bQuietRefusal)
            ReportStatus(scheme == kSchemeFtp     ? IDS_REFUSED_FTP
                         : scheme == kSchemeHttps ? IDS_REFUSED_HTTPS
                                                  : IDS_REFUSED_MAILTO);
        return 0;
    }
    SetUrlBoxText(LoadStringResource(IDS_CONNECTING));

    InternetSession* session = GetInternetSession();
    CachedCopy cached;
    if (!bNoCache && !postData)
        cached = FindCachedSource(address);
    // The copy from the cache, shown as its first answer was: as plain text, or as the
    // picture its type said it was even though its address does not.
    auto startCached = [&] {
        if (!bImage) {
            m_bPlainText = cached.body == CachedBody::PlainText;
            if (cached.body == CachedBody::Picture && m_nResourceType == kResourcePage) {
                m_nResourceType = kResourcePicture;
                m_strPictureAnswer = address;
            }
        }
        return StartFileTransfer(std::move(cached.file), bImage, pLength);
    };

    std::unique_ptr<HttpConnection> connection;
    std::unique_ptr<HttpFile> request;
    int started = 0;
    // Where the request goes: the address asked for, or after a 401 that came at the
    // end of a redirect the address that answered it.
    std::u16string target = address, targetPath = path;
    const char* sendData = postData;
    try {
        CrackedUrl parts;
        uint16_t port = CrackUrl(address, parts) ? static_cast<uint16_t>(parts.port) : 0;
        if (session)
            connection =
                session->GetHttpConnection(host, port, {}, {}, ConnectionFlagsFor(address));
        if (!connection)
            return 0;
        for (;;) {
            request = connection->OpenRequest(sendData ? u"POST" : u"GET", targetPath);
            if (!request)
                return 0;
            if (sendData)
                request->AddRequestHeaders(Ansi(IDS_FORM_CONTENT_TYPE));
            else
                request->AddRequestHeaders(Ansi(bImage ? IDS_ACCEPT_IMAGE : IDS_ACCEPT_PAGE));
            if (AuthorizationFits(target))
                request->AddRequestHeaders(g_strAuthorizationHeader);
            if (g_settings.UseProxy)
                request->AddRequestHeaders(g_settings.ProxyAuthorization);
            std::string cookie;
            if (g_settings.AcceptAlways && BuildCookieHeader(target, cookie))
                request->AddRequestHeaders(Ansi(IDS_COOKIE_HEADER) + cookie);
            if (cached.file) {
                std::u16string date =
                    InternetTimeFromSystemTime(FileTimeToSystemTime(cached.storedAt));
                request->AddRequestHeaders(Ansi(IDS_IF_MODIFIED_SINCE) + WideToAnsi(date));
            }
            SendRequestWaiting(*request, sendData);
            uint32_t status = 0;
            request->QueryStatusCode(status);
            const std::size_t answers = request->GetAnswerCount();

            if (status == 401) {
                // The prompt, the header and the retry belong to the address that
                // answered 401; the redirects before it keep their cookies.
                if (g_settings.AcceptAlways)
                    AcceptChainCookies(*request, target, answers - 1);
                std::u16string answered =
                    answers > 1 ? AnsiToWide(request->GetEffectiveUrl()) : target;
                std::string header;
                if (!Authenticate(*request, header))
                    return 0;
                RememberAuthorization(header, answered);
                if (answers > 1) {
                    if (request->GetVerb() != u"POST")
                        sendData = nullptr; // the redirect turned the form into a GET
                    request.reset();
                    CrackedUrl at;
                    if (!CrackUrl(answered, at))
                        return 0;
                    std::u16string answeredHost = GetUrlHost(answered, kHostChars);
                    if (GetUrlHostAndPort(answered) != GetUrlHostAndPort(target) ||
                        GetUrlScheme(answered) != GetUrlScheme(target)) {
                        connection.reset();
                        connection =
                            session->GetHttpConnection(answeredHost, static_cast<uint16_t>(at.port),
                                                       {}, {}, ConnectionFlagsFor(answered));
                        if (!connection)
                            return 0;
                    }
                    target = answered;
                    targetPath = GetUrlPath(answered, kUrlChars);
                }
                request.reset();
                continue;
            }
            if (status == 407 && g_settings.UseProxy) {
                // The proxy refused the login it was sent: ask for its own and try again.
                if (!AuthenticateProxy(*request))
                    return 0;
                request.reset();
                continue;
            }
            if (status == 304 && cached.file)
                return startCached();

            cached.file.reset();
            // Each answer's cookies are taken against the address that sent it.
            if (g_settings.AcceptAlways)
                AcceptChainCookies(*request, target, answers);
            // A page asked for by its address is shown as its answer's type says.
            if (!bImage && !bDownload && m_nResourceType == kResourcePage) {
                switch (TakeAnswerType(*request, address, path, status, bDownload, downloadPath)) {
                case AnswerTaken::Go:
                    break;
                case AnswerTaken::Refused:
                    return 0;
                case AnswerTaken::Picture:
                    // Read like a page; the view turns it into the picture page.
                    m_strPictureAnswer = address;
                    break;
                }
            }
            CopyToBuffer(m_pTransfer->m_record.szUrl, kTransferUrlChars,
                         std::u16string_view(address).substr(0, kTransferUrlChars - 1));
            uint32_t length = 0;
            if (!request->QueryContentLength(length))
                length = 0;
            if (bImage && pLength)
                *pLength = length;
            m_dwAnswerStatus = status;
            CachedBody body = CachedBody::Page;
            if (!bImage && !bDownload)
                body = m_bPlainText                  ? CachedBody::PlainText
                       : !m_strPictureAnswer.empty() ? CachedBody::Picture
                                                     : CachedBody::Page;
            m_pTransfer->m_record.body = body;
            started = m_pTransfer->StartTransfer(std::move(connection), std::move(request), length,
                                                 bImage, bDownload ? 1 : 0);
            return started;
        }
    } catch (const InternetException& e) {
        // The host that failed: after a redirect, the one it led to.
        std::u16string failedHost =
            request ? GetUrlHost(AnsiToWide(request->GetEffectiveUrl()), kHostChars) : host;
        request.reset();
        connection.reset();
        if (m_bWaitStopped)
            return 0; // abandoned: no copy from the cache, no message
        // A server that could not prove who it is: a page gets a message naming the
        // host and what failed, and no cached copy is shown in its place.
        if (IsSecureFailure(e.m_dwError)) {
            if (!bImage)
                ReportSecureFailure(failedHost.empty() ? host : failedHost, e.m_dwError);
            return 0;
        }
        if (cached.file)
            return startCached(); // offline: the copy from the cache
        if (!bImage)
            ReportStatus(e.m_dwError);
        return 0;
    }
}

CWavelarkDoc::AnswerTaken CWavelarkDoc::TakeAnswerType(const HttpFile& request,
                                                       const std::u16string& address,
                                                       const std::u16string& path, uint32_t status,
                                                       bool& bDownload,
                                                       std::u16string& downloadPath) {
    std::string type;
    AnswerKind kind =
        request.QueryHeader("Content-Type", type) ? AnswerKindOf(type) : AnswerKind::Unsaid;
    m_bPlainText = kind == AnswerKind::PlainText;
    // An error answer is the server's message about the address: it is shown.
    const bool success = status >= 200 && status < 300;
    if (kind == AnswerKind::Picture && success) {
        m_nResourceType = kResourcePicture;
        return AnswerTaken::Picture;
    }
    if (kind != AnswerKind::Download || !success)
        return AnswerTaken::Go;
    // A file to save: named by the server, else by the address (without its query).
    std::string disposition;
    std::u16string name;
    if (request.QueryHeader("Content-Disposition", disposition))
        name = AnsiToWide(DispositionFileName(disposition));
    if (name.empty())
        name = path.substr(0, path.find(u'?'));
    m_nResourceType = kResourceProgram;
    if (!AskDownloadFile(GetUrlScheme(address), name, downloadPath))
        return AnswerTaken::Refused;
    TransferRecord& record = m_pTransfer->m_record;
    record.pDownloadFile = DeviceFile::Open(downloadPath, DeviceOpenMode::CreateWrite);
    if (!record.pDownloadFile) {
        MessageBoxString(IDS_DOWNLOAD_CREATE_FAILED, MB_OK);
        return AnswerTaken::Refused;
    }
    bDownload = true;
    return AnswerTaken::Go;
}

bool CWavelarkDoc::AskDownloadFile(int scheme, const std::u16string& path, std::u16string& output) {
    // The proposed name is the last part of the path; backslashes count as separators
    // too, so an address cannot propose a name that leaves the chosen directory.
    std::size_t cut = path.find_last_of(u"/\\");
    std::u16string name = cut == std::u16string::npos ? path : path.substr(cut + 1);
    CFileBrowserDlg dialog(u"All Files (*.*)|*.*||", CFileBrowserDlg::kOverwritePrompt);
    dialog.SetTitle(u"Download File");
    dialog.SetInitialDir(u"\\");
    dialog.SetInitialFile(name.substr(0, CFileBrowserDlg::kMaxPath));
    if (dialog.DoModal() != IDOK)
        return false;
    output = dialog.GetPathName();
    return true;
}

std::string CWavelarkDoc::PicturePageText(const std::u16string& address) {
    static constexpr char kHead[] = "<html><body><b>Wavelark loaded for you:</b><p><img src=\"";
    static constexpr char kTail[] = "\"></p></body></html>";
    // The address is outside input: quotes and angle brackets must not end the attribute.
    std::string src;
    for (char c : WideToAnsi(address)) {
        switch (c) {
        case '"':
            src += "&quot;";
            break;
        case '<':
            src += "&lt;";
            break;
        case '>':
            src += "&gt;";
            break;
        case '&':
            src += "&amp;";
            break;
        default:
            src += c;
        }
    }
    std::size_t room = kPicturePageBlock - 1 - (sizeof kHead - 1) - (sizeof kTail - 1);
    std::string_view cut = CutUtf8(src, room);
    // Never cut inside an entity.
    std::size_t amp = cut.rfind('&');
    if (amp != std::string_view::npos && cut.find(';', amp) == std::string_view::npos)
        cut = cut.substr(0, amp);
    return std::string(kHead) + std::string(cut) + kTail;
}

void CWavelarkDoc::ShowPicturePage(const std::u16string& address, bool bImage) {
    constexpr std::size_t kBlock = kPicturePageBlock;
    std::string page = PicturePageText(address);

    auto* block = static_cast<uint8_t*>(AllocZeroedBlock(kBlock));
    if (!block) {
        MessageBoxString(IDS_NO_MEMORY, MB_OK);
        return;
    }
    std::memcpy(block, page.data(), page.size());
    TransferRecord& rec = m_pTransfer->m_record;
    rec.bImage = bImage ? 1 : 0;
    rec.pData = block;
    rec.dwLength = static_cast<uint32_t>(page.size());
    PostToView(WM_TRANSFER_DONE, bImage ? 1 : 0, reinterpret_cast<LParam>(&rec));
}
