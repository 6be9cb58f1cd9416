// The pages the browser writes itself: the history page and the favorites page in the
// list pane, the frame-links page in the frame-links pane, and plain text as a page.
#include "nav/url.h"
#include "platform/html_pane.h"
#include "platform/text.h"
#include "view/wavelark_view.h"

namespace {
// A text placed into the page's markup: the characters that would end an attribute or
// open a tag are written as references, so an address never changes the page around it.
std::u16string Escaped(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The rows are built whole, however long their addresses: nothing is cut.
void AddText(Window* pane, const char* text) {
    pane->SendMessage(DTM_ADDTEXT, 0, reinterpret_cast<LParam>(text));
}
void AddRow(Window* pane, const std::u16string& row) {
    pane->SendMessage(DTM_ADDTEXTW, 0, reinterpret_cast<LParam>(row.c_str()));
}

// A path of 26 characters or more is shown as "..." and its last 25 characters.
std::u16string DisplayPath(const std::u16string& path) {
    if (path.size() < 26)
        return path;
    std::size_t from = path.size() - 25;
    if (path[from] >= 0xDC00 && path[from] <= 0xDFFF)
        ++from; // never start inside a surrogate pair
    return u"..." + path.substr(from);
}
} // namespace

void CWavelarkView::WriteHistoryPage(const CUrlList& list) {
    Window* pane = m_wndListPane.get();
    if (!m_bListIsHistory || !pane)
        return;
    pane->SendMessage(WM_SETTEXT, 0, 0);
    AddText(pane, "<html><body><b>Recent documents:</b>");
    std::u16string previousHost;
    for (const auto& entry : list) {
        std::u16string path = GetUrlPath(entry->m_strUrl, kHostChars);
        std::u16string host = GetUrlHost(entry->m_strUrl, kHostChars);
        if (host.empty())
            host = u"Local";
        if (!EqualsNoCase(host, previousHost)) {
            AddRow(pane, u"<p><b><font color=\"#FF0000\" size=\"2\">" + Escaped(host) +
                             u"</font></b></a>");
            previousHost = host;
        }
        AddRow(pane, u"<p><blockquote><a href = \"" + Escaped(entry->m_strUrl) +
                         u"\"><b><font size=\"2\">" + Escaped(DisplayPath(path)) +
                         u"</font></b></a></blockquote>");
    }
    AddText(pane, "<p>...</body></html>");
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
}

void CWavelarkView::WriteFavoritesPage(const CUrlList& list) {
    Window* pane = m_wndListPane.get();
    if (m_bListIsHistory || !pane)
        return;
    pane->SendMessage(WM_SETTEXT, 0, 0);
    AddText(pane, "<html><body><b>Your favorites:</b>");
    for (const auto& entry : list)
        AddRow(pane, u"<p><a href = \"" + Escaped(entry->m_strUrl) + u"\"><b><font size=\"2\">" +
                         Escaped(entry->m_strTitle) + u"</font></b></a>");
    AddText(pane, "</body></html>");
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
}

void CWavelarkView::WriteFrameLinksPage() {
    Window* pane = m_wndFramePane.get();
    if (!pane)
        return;
    pane->SendMessage(WM_SETTEXT, 0, 0);
    AddText(pane, "<html><body><b>Frame contains these links:</b>");
    for (std::size_t k = 0; k < m_nFrames && k < m_frameUrls.size(); ++k) {
        std::u16string url = Escaped(m_frameUrls[k]);
        AddRow(pane, u"<p><b><font size=\"2\">" + FormatWide(u"%d", static_cast<int>(k + 1)) +
                         u"</b> <a href = \"" + url + u"\"><b>" + url + u"</b></font></a>");
    }
    AddText(pane, "</body></html>");
    pane->SendMessage(DTM_ENDOFSOURCE, 0, 0);
}

std::string PlainTextPage(const char* text, std::size_t length) {
    std::string page = "<html><body><pre>";
    page.reserve(page.size() + length + length / 8 + 32);
    for (std::size_t i = 0; i < length && text[i]; ++i) {
        switch (text[i]) {
        case '&':
            page += "&amp;";
            break;
        case '<':
            page += "&lt;";
            break;
        case '>':
            page += "&gt;";
            break;
        default:
            page += text[i];
        }
    }
    page += "</pre></body></html>";
    return page;
}
