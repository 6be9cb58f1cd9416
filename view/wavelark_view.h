// CWavelarkView: the single view with its three HTML panes (document, list and
// frame-links pane) and the frame diagram it paints itself.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nav/document_view.h"
#include "platform/window.h"
#include "store/url_entry.h"
#include "view/frameset_parser.h"

class CWavelarkDoc;
struct TransferRecord;

// Frees a data block of the transfers (platform/memory.h).
struct DataBlockFree {
    void operator()(char* block) const;
};
// A zero-filled data block holding `bytes` and a terminating zero.
std::unique_ptr<char[], DataBlockFree> DataBlockCopy(std::string_view bytes);

constexpr unsigned IDC_HTML_DOC = 103;
constexpr unsigned IDC_HTML_LIST = 104;
constexpr unsigned IDC_HTML_FRAMES = 105;
constexpr unsigned ID_VIEW_FAVORITES = 32786;
constexpr unsigned ID_VIEW_DOCUMENT = 32787;
constexpr unsigned ID_VIEW_HISTORY = 32788;
constexpr unsigned ID_VIEW_LOADIMAGES = 32789;
constexpr unsigned ID_VIEW_AUTOLOAD = 32816;
// Commands of our own, reached by the desktop keys (view_find_zoom.cpp).
constexpr unsigned ID_FIND = 33200;
constexpr unsigned ID_FIND_NEXT = 33201;
constexpr unsigned ID_FIND_PREVIOUS = 33202;
constexpr unsigned ID_ZOOM_IN = 33203;
constexpr unsigned ID_ZOOM_OUT = 33204;
constexpr unsigned ID_ZOOM_RESET = 33205;
// The commands of a pane's context menu that act on the link or the picture under the
// pointer, and Save Page As (view_context_menu.cpp).
constexpr unsigned ID_OPEN_LINK = 33210;
constexpr unsigned ID_COPY_LINK = 33211;
constexpr unsigned ID_SAVE_LINK = 33212;
constexpr unsigned ID_COPY_IMAGE = 33213;
constexpr unsigned ID_SAVE_IMAGE = 33214;
constexpr unsigned ID_SAVE_PAGE = 33215;
// Edit > Copy (also Ctrl+C and Ctrl+Insert): the URL box's selected text while it has the
// keyboard focus, else the text selected on the pane that shows.
constexpr unsigned ID_EDIT_COPY = 57634;

// The working buffer handed to the image decoder, and the largest decoded picture.
constexpr std::size_t kImageBufferSize = 100000;
constexpr uint32_t kMaxImageSide = 1000;
// The most characters of a link or image address taken from a pane: the address
// buffer of the navigation request.
constexpr std::size_t kPaneTargetChars = 1000;
// Posted by the view to itself: start the queued fetches a pane asked for after its
// load had ended.
constexpr unsigned WM_START_QUEUE = WM_USER + 40;
// A META refresh that sends a page to its own address waits at least this long.
constexpr uint16_t kSelfRefreshMinSeconds = 5;

// The most bytes of one linked style sheet handed to a pane (the pane's own limit);
// a larger sheet is skipped as one that failed.
constexpr uint32_t kMaxStyleSheetBytes = 4 * 1024 * 1024;

// One fetch the page started for itself, waiting in the queue: an inline image, or a
// linked or imported style sheet (fetched through the same path and cache; its bytes
// go back to the pane as they came).
struct CImageRequest {
    enum class Kind : uint8_t { Image, StyleSheet };
    std::u16string m_strUrl; // as the pane reported it
    uint32_t m_dwCookie = 0; // the pane's placeholder, or its sheet
    uint16_t m_nBitDepth = 24;
    Kind m_kind = Kind::Image;
    uint32_t m_nPage = 0; // the page that asked for it (the view's page generation)
};
// A plain-text answer as a page: the text pre-formatted, every '&', '<' and '>'
// written as a reference, up to its first zero byte.
std::string PlainTextPage(const char* text, std::size_t length);

// 8 when the text after the URL's last '.' holds "gif" or "GIF", else 24.
uint16_t ImageBitDepth(const std::u16string& url);

struct FrameRect {
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

class CWavelarkView : public CDocumentView {
  public:
    // What the view reads of the document; the document sets these when it exists.
    struct DocumentLink {
        std::function<bool()> isBusy;
        std::function<bool()> currentIsFrameset;
        std::function<void()> writeHistoryPage;
        std::function<void()> writeFavoritesPage;
    };

    CWavelarkView();
    ~CWavelarkView() override;

    bool CreateView(Window* frame, const Rect& rect);
    void SetDocumentLink(DocumentLink link) { m_doc = std::move(link); }

    // Connects the document: the view then takes its deliveries, answers about:
    // addresses and loads `firstPage` (or Start) when the start timer fires.
    void AttachDocument(CWavelarkDoc* doc, std::u16string firstPage = {});
    void Navigate(const std::u16string& url, bool bNoCache, bool bFromHistory,
                  const char* postData) override;
    // A page named at launch is loaded at once; the start page keeps its delay.
    unsigned StartPageDelay() const override {
        return m_strFirstPage.empty() ? kStartPageDelay : 1;
    }
    void ShowAboutPage(const std::u16string& url);
    void WriteAboutPage(unsigned stringId);

    void ShowDocumentPane();
    void ShowListPane(bool history);
    // Shows a whole page in a pane: clear, the text, end of source.
    void WritePage(Window* pane, const std::u16string& text);
    void WriteHistoryPage(const CUrlList& list);
    void WriteFavoritesPage(const CUrlList& list);
    void WriteFrameLinksPage();
    // Keeps the frames of a parsed frameset for the diagram and the frame-links page,
    // and marks the current navigation entry as a frameset.
    void StoreFrames(const FrameNodeList& nodes);

    // Auto load: timer 1 on or off; the META refresh handling of a delivered page.
    void ToggleAutoLoad();
    void HandleMetaRefresh(const char* text, std::size_t length);

    Window* DocPane() const { return m_wndDocPane.get(); }
    Window* ListPane() const { return m_wndListPane.get(); }
    Window* FramePane() const { return m_wndFramePane.get(); }

    std::unique_ptr<Window> m_wndDocPane;
    std::unique_ptr<Window> m_wndListPane;
    std::unique_ptr<Window> m_wndFramePane;
    int32_t m_bDocumentShown = 1;
    int32_t m_bHistoryShown = 0;
    int32_t m_bFavoritesShown = 0;
    std::array<FrameRect, 20> m_frameRects{};
    std::vector<std::u16string> m_frameUrls;
    uint16_t m_nFrames = 0;
    bool m_bListIsHistory = true;

    std::deque<std::unique_ptr<CImageRequest>> m_imageQueue;
    // The text of the last page given to the document pane, zero-terminated, as it
    // arrived (the source editor shows and saves it); m_nSourceLength bytes before the zero.
    // It is the delivered data block itself, taken over from the transfer, not a copy.
    std::unique_ptr<char[], DataBlockFree> m_pSource;
    uint32_t m_nSourceLength = 0;
    int32_t m_bNoCache = 0;
    std::u16string m_strAnchor; // the fragment to scroll to when the load ends
    std::unique_ptr<uint8_t[]> m_pImageBuffer;
    // Image bytes still to hand to the decoder: the request sets the length it learns.
    uint32_t m_dwImageBytesLeft = 0;
    // Counts the pages given to the document pane: a sheet asked for by an earlier page
    // never reaches a later one.
    uint32_t m_nPageGeneration = 0;

    bool m_bAutoLoadOn = false;
    std::u16string m_strRefreshUrl;

  private:
    void RegisterMessages();
    // Find in page on the pane that shows, and the document pane's text zoom.
    void RegisterFindZoom();
    // The context menu's items for what a pane has under the pointer, and their commands.
    void RegisterContextMenu();
    LResult OnContextMenu(const struct NmPaneContext& context);
    void SavePage();
    void RegisterCopy();
    // What the last context menu was opened on: its pane, link and picture addresses.
    unsigned m_nContextPane = 0;
    std::u16string m_strContextLink, m_strContextImage;
    Window* ShownPane() const;
    void SetZoom(int percent);
    int m_zoom = 100;
    LResult OnPageOrImage(WParam wParam, LParam lParam);
    // More of a page has arrived: the document pane is given it at once.
    LResult OnTransferPiece(TransferRecord& record);
    // The transfer whose page the pane is being given as it arrives (its serial; 0 for
    // none), how many bytes it has had, and whether a zero byte ended what it takes.
    uint32_t m_nStreamSerial = 0;
    uint32_t m_nStreamed = 0;
    bool m_bStreamEnded = false;
    void DeliverPage(TransferRecord& record);
    // The message about an answer cut at its size limit (`limit` bytes).
    void TellCutAtLimit(bool image, uint32_t limit);
    // The page generation whose images were last told to be cut.
    uint32_t m_nCutImageToldPage = UINT32_MAX;
    void DeliverImage(TransferRecord& record);
    void DeliverStyleSheet(TransferRecord& record);
    // Queues a sheet the document pane asked for, behind the sheets already waiting and
    // before the images; starts it when nothing else is fetching.
    void QueueStyleSheet(const std::u16string& url, uint32_t cookie);
    // Tells the document pane that a queued fetch will not come.
    void FailRequest(const CImageRequest& request);
    // Fails every queued fetch, front to back, and empties the queue.
    void FailQueue();
    void DeliveryTail(TransferRecord& record);
    void RequestNextImage();
    // Hands the front image its picture from the picture cache, if kept there, and
    // takes it off the queue; false when it must be fetched.
    bool HandCachedPicture();
    // Decodes `length` bytes at `data`, of which it takes at most *bytesLeft (counted
    // down); false when they are no picture the decoder reads.
    bool Decode(const uint8_t* data, uint32_t length, uint32_t* bytesLeft, uint16_t bitDepth,
                struct Bitmap& bitmap);
    // Decodes the picture a page's answer turned out to be, for its picture page's image.
    void TakeAnswerPicture(const uint8_t* data, uint32_t length, const std::u16string& address);
    LResult OnTransferFailed(WParam wParam, LParam lParam);
    LResult OnDownloadDone(LParam lParam);
    LResult OnPaneNotify(const NotifyHeader& header);
    LResult OnTimer(unsigned id);
    void EndOfLoad();
    // Ends the hold on the page cache's index writes; the write owed goes to the worker.
    void ReleaseCacheIndexWrites();
    void DrawView(class Painter& painter);
    CWavelarkDoc* m_pDocument = nullptr;
    std::u16string m_strFirstPage;
    // The front of m_imageQueue has a transfer running (or is being delivered).
    bool m_bFrontInFlight = false;
    // The resolved address of the front image, under which its picture is kept.
    std::u16string m_strFrontAddress;
    // The picture of the picture page being shown, decoded from the page's own answer,
    // and its resolved address: handed to the page's image without a request.
    std::shared_ptr<const Bitmap> m_pAnswerPicture;
    std::u16string m_strAnswerPicture;
    // Counts the failures that emptied the queue (a Stop may come while a request waits).
    uint32_t m_nQueueFailures = 0;
    // A page is being given to the document pane: what it asks for is fetched after it.
    bool m_bDeliveringPage = false;
    bool Busy() const { return m_doc.isBusy && m_doc.isBusy(); }
    DocumentLink m_doc;
};
