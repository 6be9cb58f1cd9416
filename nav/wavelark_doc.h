// The document: the current address and its base, the navigation list, the history
// and favorites lists, the transfer worker with its events, and the busy flag.
#pragma once
#include "nav/url.h"
#include "platform/window.h"
#include "store/url_entry.h"

#include <cstdint>
#include <memory>
#include <string>

class CDocumentView;
class FrameWindow;
class CTransferState;
class InternetFile;
class HttpFile;
class InternetCancel;

class CWavelarkDoc : public CommandTarget, public CUrlBase {
  public:
    CWavelarkDoc();
    ~CWavelarkDoc() override;
    CWavelarkDoc(const CWavelarkDoc&) = delete;
    CWavelarkDoc& operator=(const CWavelarkDoc&) = delete;

    // The window that receives the transfer and store messages, and the frame whose
    // menu and URL box the document fills. Set by the application before start.
    void SetFirstView(CDocumentView* view) { m_pView = view; }
    CDocumentView* GetFirstView() const { return m_pView; }
    void SetFrame(FrameWindow* frame) { m_pFrame = frame; }
    FrameWindow* GetFrame() const { return m_pFrame; }

    bool OnNewDocument();
    void OnCloseDocument();

    // The navigation request: fetches a page, an inline image or a download and hands
    // it to the worker; 1 when a transfer was started (or the picture page posted).
    int OpenUrl(const std::u16string& url, bool bImage, uint32_t* pLength, bool bNoCache,
                bool bFromHistory, const char* postData);
    CUrlListPosition RecordNavigation(const std::u16string& url, const std::u16string& title,
                                      bool bFromHistory);
    bool AskDownloadFile(int scheme, const std::u16string& path, std::u16string& output);
    void ShowPicturePage(const std::u16string& address, bool bImage);
    // The picture page's markup for the picture at `address` (escaped, cut to fit).
    static std::string PicturePageText(const std::u16string& address);
    // Fetches `url` into a file the user chooses, whatever its type, through the same
    // download form as a file the browser cannot show (nav/save_target.cpp).
    void SaveTargetAs(const std::u16string& url);

    // The document commands (nav/doc_commands.cpp).
    void OnGotoUrl();
    void OnStop();
    void OnReload();
    void OnMoveBack();
    void OnMoveForward();
    void OnHome();
    void OnFileOpen();
    void OnFavorite(unsigned id);
    void OnClearFavorites();
    void OnClearHistory();
    void OnClearCache();
    void OnClearCookies();
    bool CanMoveBack() const;
    bool CanMoveForward() const;

    // True while a navigation request waits for its answer (the window stays alive).
    bool IsRequestWaiting() const { return m_pWaitingCancel != nullptr; }

    bool HasCurrentEntry() const { return m_pCurrentEntry != nullptr; }
    CTransferState& Transfer() { return *m_pTransfer; }

  private:
    // Created once with the document and kept for its whole life: a second New must not
    // replace the record a running worker holds.
    std::unique_ptr<CTransferState> m_pTransfer;

  public:
    int m_nResourceType = 0;
    // The page being read is plain text (its answer said text/plain): the view shows it
    // pre-formatted instead of laying it out.
    bool m_bPlainText = false;
    // The page being read is a picture (its answer said image/*) at this address: the
    // view shows the picture page and hands it the picture from this one answer.
    std::u16string m_strPictureAnswer;
    // The HTTP status of the answer the last started transfer reads; 0 for a local file
    // or a cached copy.
    uint32_t m_dwAnswerStatus = 0;
    // Set when the last request was abandoned by Stop while it waited for its answer.
    bool m_bRequestStopped = false;
    // Set by the view while it asks for a page's style sheet: a sheet the browser may
    // not fetch (ftp, https while that is off, mailto) is skipped without a message, as
    // a failed image is; only a page's own refusal is told.
    bool m_bQuietRefusal = false;
    // Set by SaveTargetAs for its request: the answer goes to a file.
    bool m_bSaveTarget = false;
    CUrlList m_navList;
    CUrlList m_historyList;
    CUrlList m_favoritesList;
    uint16_t m_nFavMenuItems = 0;
    CUrlListPosition m_posCurrent;        // m_navList.end() when there is none
    CUrlEntry* m_pCurrentEntry = nullptr; // the entry at m_posCurrent
    // Set while a transfer or the start is under way (the transfer state's flag).
    bool& m_bBusy;

  private:
    int OpenLocalFile(const std::u16string& address, const std::u16string& path, bool bImage,
                      uint32_t* pLength);
    int OpenHttp(const std::u16string& address, const std::u16string& host,
                 const std::u16string& path, bool bImage, uint32_t* pLength, bool bNoCache,
                 bool& bDownload, std::u16string& downloadPath, const char* postData);
    // What a page's answer turned out to be by its Content-Type: shown as it came, the
    // picture page instead, or a download the user refused (nothing fetched further).
    enum class AnswerTaken { Go, Picture, Refused };
    // Sets m_bPlainText; for a file to save, asks for it and makes bDownload true.
    AnswerTaken TakeAnswerType(const HttpFile& request, const std::u16string& address,
                               const std::u16string& path, uint32_t status, bool& bDownload,
                               std::u16string& downloadPath);
    int StartFileTransfer(std::unique_ptr<InternetFile> file, bool bImage, uint32_t* pLength);
    void PostToView(unsigned message, WParam wParam, LParam lParam);
    void RegisterCommands();
    void ShowDocumentPane();
    void NavigateView(const std::u16string& url, bool bNoCache, bool bFromHistory);
    // Sends the request while the window stays alive (nav/request_wait.cpp).
    void SendRequestWaiting(HttpFile& request, const char* postData);

    // The cancel token of the request that waits for its answer; none otherwise.
    std::shared_ptr<InternetCancel> m_pWaitingCancel;
    // Set when Stop or a close ended the wait; the navigation then ends as stopped.
    bool m_bWaitStopped = false;

    CDocumentView* m_pView = nullptr;
    FrameWindow* m_pFrame = nullptr;
    bool m_bInitialized = false;
};
