// A pane's context menu: Copy while text is selected on the pane; over a link Open Link,
// Copy Link Address and Save Link As...; over a picture Copy Image Address and Save Image
// As...; elsewhere on the page Back, Forward, Reload, Source Code... and Save Page As....
// Every item is a command with its
// enabling rule: the page's items are the Edit menu's commands, the link's follow the
// rule of a link click (nothing while the document is busy), a save starts a transfer as
// Goto URL does, and Save Page As has the rule of Source Code. Also Edit > Copy.
#include "view/wavelark_view.h"

#include "nav/doc_commands.h"
#include "nav/resource_type.h"
#include "nav/wavelark_doc.h"
#include "platform/frame_window.h"
#include "platform/html_pane.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/save_file.h"
#include "platform/text.h"
#include "platform/window_system.h"
#include "res/strings.h"
#include "ui/dialog_commands.h"
#include "ui/file_browser_dlg.h"

namespace {
// The file name an address proposes: the last part of its path, without query or fragment.
std::u16string ProposedName(const std::u16string& url) {
    std::u16string path = url.substr(0, url.find_first_of(u"?#"));
    const size_t scheme = path.find(u"://");
    const size_t start = scheme == std::u16string::npos ? 0 : path.find(u'/', scheme + 3);
    if (start == std::u16string::npos)
        return {};
    path = path.substr(start);
    const size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}
} // namespace

LResult CWavelarkView::OnContextMenu(const NmPaneContext& context) {
    m_nContextPane = context.hdr.idFrom;
    m_strContextLink = context.link ? AnsiToWide(context.link) : std::u16string();
    m_strContextImage = context.image ? AnsiToWide(context.image) : std::u16string();
    if (!context.menu)
        return 0;
    Menu& menu = *context.menu;
    // Text selected on the pane: Copy comes first, whatever is under the pointer.
    if (context.hdr.from && context.hdr.from->SendMessage(DTM_HASSELECTION, 0, 0) != 0) {
        menu.AppendItem(u"Copy", ID_EDIT_COPY);
        menu.AppendSeparator();
    }
    const size_t own = menu.Count();
    if (!m_strContextLink.empty()) {
        menu.AppendItem(u"Open Link", ID_OPEN_LINK);
        menu.AppendItem(u"Copy Link Address", ID_COPY_LINK);
        menu.AppendItem(u"Save Link As...", ID_SAVE_LINK);
    }
    if (!m_strContextImage.empty()) {
        if (menu.Count() > own)
            menu.AppendSeparator();
        menu.AppendItem(u"Copy Image Address", ID_COPY_IMAGE);
        menu.AppendItem(u"Save Image As...", ID_SAVE_IMAGE);
    }
    if (menu.Count() == own) {
        menu.AppendItem(u"Back", ID_MOVE_BACK);
        menu.AppendItem(u"Forward", ID_MOVE_FORWARD);
        menu.AppendItem(u"Reload", ID_RELOAD);
        menu.AppendSeparator();
        menu.AppendItem(u"Source Code...", ID_EDIT_SOURCE);
        menu.AppendItem(u"Save Page As...", ID_SAVE_PAGE);
    }
    return 1;
}

void CWavelarkView::RegisterContextMenu() {
    auto hasLink = [this] { return !m_strContextLink.empty(); };
    auto hasImage = [this] { return !m_strContextImage.empty(); };
    OnCommand(
        ID_OPEN_LINK,
        [this] {
            if (Busy() || m_strContextLink.empty())
                return;
            // A link to a place on the page shown scrolls there, as its click does.
            const std::u16string& url = m_strContextLink;
            const size_t hash = url.find(u'#');
            if (m_nContextPane == IDC_HTML_DOC && hash != std::u16string::npos && m_pDocument &&
                url.compare(0, hash, m_pDocument->m_strUrl) == 0 && m_wndDocPane) {
                std::string name = WideToAnsi(url.substr(hash + 1));
                m_wndDocPane->SendMessage(DTM_ANCHOR, 0, reinterpret_cast<LParam>(name.c_str()));
                return;
            }
            Navigate(url, false, false, nullptr);
        },
        [this, hasLink](CommandUI& ui) { ui.Enable(hasLink() && !Busy()); });
    OnCommand(
        ID_COPY_LINK,
        [this] {
            if (WindowSystem* system = CurrentWindowSystem(); system && !m_strContextLink.empty())
                system->CopyText(WideToAnsi(m_strContextLink));
        },
        [hasLink](CommandUI& ui) { ui.Enable(hasLink()); });
    OnCommand(
        ID_COPY_IMAGE,
        [this] {
            if (WindowSystem* system = CurrentWindowSystem(); system && !m_strContextImage.empty())
                system->CopyText(WideToAnsi(m_strContextImage));
        },
        [hasImage](CommandUI& ui) { ui.Enable(hasImage()); });
    OnCommand(
        ID_SAVE_LINK,
        [this] {
            if (m_pDocument)
                m_pDocument->SaveTargetAs(m_strContextLink);
        },
        [this, hasLink](CommandUI& ui) { ui.Enable(hasLink() && m_pDocument && !Busy()); });
    OnCommand(
        ID_SAVE_IMAGE,
        [this] {
            if (m_pDocument)
                m_pDocument->SaveTargetAs(m_strContextImage);
        },
        [this, hasImage](CommandUI& ui) { ui.Enable(hasImage() && m_pDocument && !Busy()); });
    OnCommand(
        ID_SAVE_PAGE, [this] { SavePage(); },
        [this](CommandUI& ui) { ui.Enable(m_pDocument && !m_pDocument->m_strUrl.empty()); });
}

void CWavelarkView::RegisterCopy() {
    auto frame = [this] { return dynamic_cast<FrameWindow*>(GetParent()); };
    OnCommand(
        ID_EDIT_COPY,
        [this, frame] {
            if (FrameWindow* f = frame(); f && f->UrlBoxHasFocus())
                f->CopyUrlBoxSelection();
            else if (Window* pane = ShownPane())
                pane->SendMessage(DTM_COPY, 0, 0);
        },
        [this, frame](CommandUI& ui) {
            FrameWindow* f = frame();
            Window* pane = ShownPane();
            ui.Enable((f && f->UrlBoxHasFocus()) ||
                      (pane && pane->SendMessage(DTM_HASSELECTION, 0, 0) != 0));
        });
}

void CWavelarkView::SavePage() {
    if (!m_pDocument || m_pDocument->m_strUrl.empty())
        return;
    // The page as it arrived, byte for byte.
    std::u16string name = ProposedName(m_pDocument->m_strUrl);
    CFileBrowserDlg browser(u"All Files (*.*)|*.*||", CFileBrowserDlg::kOverwritePrompt);
    browser.SetTitle(u"Save Page");
    browser.SetInitialDir(u"\\");
    browser.SetInitialFile(name.empty() ? std::u16string(u"page.html")
                                        : name.substr(0, CFileBrowserDlg::kMaxPath));
    if (browser.DoModal() != IDOK)
        return;
    std::string_view bytes(m_pSource ? m_pSource.get() : "", m_pSource ? m_nSourceLength : 0);
    if (!SaveUserFile(browser.GetPathName(), bytes))
        MessageBoxString(IDS_HTML_WRITE_FAILED, MB_OK);
}
