// The source editor (template 142): the last delivered page's source, editable, saved
// after OK to a file chosen with the file browser. The page shown is never changed.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dialog.h"
#include "ui/source_text.h"

constexpr unsigned IDD_SOURCE = 142;
constexpr unsigned IDC_SOURCE_DEFAULT = 1002; // hidden default button: takes Enter
constexpr unsigned IDC_SOURCE_TEXT = 1029;

class CSourceDlg : public Dialog {
  public:
    // `source`: the delivered page's `length` bytes, or nullptr before the first page.
    // The dialog keeps a copy: a page delivered while it is open replaces the view's.
    CSourceDlg(const char* source, std::size_t length, Window* parent = nullptr);

    void DoDataExchange(DataExchange& dx) override {}
    bool OnInitDialog() override;
    void OnOK() override;

    // The bytes a save writes for the editor's text: the delivered bytes themselves
    // while the text is unedited, else the text in the page's charset.
    std::string BytesToSave(const std::u16string& text) const;

  private:
    bool m_bHasSource;
    std::string m_source;
    SourceText m_shown; // the text put into the editor and how it was decoded
};
