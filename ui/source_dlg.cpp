// The source editor: the decoded source in the editor, and saving it.
#include "ui/source_dlg.h"

#include <new>

#include "platform/message_box.h"
#include "platform/save_file.h"
#include "res/strings.h"
#include "ui/file_browser_dlg.h"

CSourceDlg::CSourceDlg(const char* source, std::size_t length, Window* parent)
    : Dialog(IDD_SOURCE, parent), m_bHasSource(source != nullptr),
      m_source(source ? std::string(source, length) : std::string()) {
    // Enter reaches the hidden default button, which does nothing: it neither closes the
    // dialog nor starts a new line.
    OnCommand(IDC_SOURCE_DEFAULT, [] {});
}

bool CSourceDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_shown = m_bHasSource ? DecodeSource(m_source) : SourceText{};
    SetItemText(IDC_SOURCE_TEXT, m_shown.text);
    FocusItem(IDC_SOURCE_DEFAULT);
    return true; // the focus stays where it was put
}

std::string CSourceDlg::BytesToSave(const std::u16string& text) const {
    if (m_bHasSource && text == m_shown.text)
        return m_source;
    return EncodeSource(text, m_shown);
}

void CSourceDlg::OnOK() {
    CFileBrowserDlg browser(u"All Files (*.html)|*.html||", CFileBrowserDlg::kOverwritePrompt);
    browser.SetTitle(u"Save File");
    browser.SetInitialDir(u"\\");
    browser.SetInitialFile(u"new.html");
    if (browser.DoModal() == IDOK) {
        std::string bytes;
        bool reserved = true;
        try {
            bytes = BytesToSave(GetItemText(IDC_SOURCE_TEXT));
        } catch (const std::bad_alloc&) {
            reserved = false; // nothing is saved and nothing is said
        }
        if (reserved && !SaveUserFile(browser.GetPathName(), bytes))
            MessageBoxString(IDS_HTML_WRITE_FAILED, MB_OK);
    }
    // Whatever happened, the editor closes; its text is gone.
    EndDialog(IDOK);
}
