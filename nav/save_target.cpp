// Save Link As and Save Image As: the address is fetched as a download, whatever its type.
#include "nav/wavelark_doc.h"

void CWavelarkDoc::SaveTargetAs(const std::u16string& url) {
    if (m_bBusy || url.empty())
        return;
    // The request offers the file dialog, refuses a local file and writes the answer to
    // the chosen file, as for an address the browser cannot show.
    m_bSaveTarget = true;
    OpenUrl(url.substr(0, url.find(u'#')), false, nullptr, true, false, nullptr);
    m_bSaveTarget = false;
}
