// CWavelarkView: the single view with its three HTML panes (document, list and
// frame-links pane) and the frame diagram it paints itself.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nav/document_view.h"
#include "platform/window.h"

class CWavelarkDoc;

constexpr unsigned IDC_HTML_DOC = 103;
constexpr unsigned IDC_HTML_LIST = 104;
constexpr unsigned IDC_HTML_FRAMES = 105;
constexpr unsigned ID_VIEW_FAVORITES = 32786;
constexpr unsigned ID_VIEW_DOCUMENT = 32787;
constexpr unsigned ID_VIEW_HISTORY = 32788;
constexpr unsigned ID_VIEW_LOADIMAGES = 32789;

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
    void ShowAboutPage(const std::u16string& url);
    void WriteAboutPage(unsigned stringId);

    void ShowDocumentPane();
    void ShowListPane(bool history);
    // Shows a whole page in a pane: clear, the text, end of source.
    void WritePage(Window* pane, const std::u16string& text);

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

    std::u16string m_strAnchor; // the fragment to scroll to when the load ends
    int32_t m_bNoCache = 0;

  private:
    LResult OnPageOrImage(WParam wParam, LParam lParam);
    LResult OnTransferFailed(WParam wParam, LParam lParam);
    LResult OnDownloadDone(LParam lParam);
    void EndOfLoad();
    void DrawView(class Painter& painter);
    CWavelarkDoc* m_pDocument = nullptr;
    std::u16string m_strFirstPage;
    bool Busy() const { return m_doc.isBusy && m_doc.isBusy(); }
    DocumentLink m_doc;
};
