// The style sheets and pictures of the engine pane's page: taken as they come, one restyle
// once the last sheet is in and one layout for a run of pictures, and the requests for
// those the page names passed on to the parent.
#include "platform/fltk/fltk_engine_html_pane.h"

#include <memory>

#include "platform/html_pane.h"

void FltkEngineHtmlPane::HandleResources() {
    auto sheetAnswered = [this](bool known) -> LResult {
        if (known && m_doc.NeedsRestyle())
            PostMessage(kRestyle); // one restyle once the last sheet is in
        return known ? 1 : 0;
    };
    OnMessage(DTM_SETSTYLESHEET, [this, sheetAnswered](WParam, LParam l) {
        auto* info = reinterpret_cast<const StyleSheetInfo*>(l);
        if (!info)
            return LResult{0};
        return sheetAnswered(
            m_doc.SheetArrived(info->cookie, std::string_view(info->text ? info->text : "",
                                                              info->text ? info->length : 0)));
    });
    OnMessage(DTM_STYLESHEETFAIL, [this, sheetAnswered](WParam, LParam l) {
        return sheetAnswered(m_doc.SheetFailed(static_cast<uint32_t>(l)));
    });
    OnMessage(kRestyle, [this](WParam, LParam) {
        if (!m_doc.NeedsRestyle() || !m_widget)
            return 0;
        m_doc.Restyle(m_widget->PageWidth());
        m_widget->PageChanged();
        ReportRequests(); // sheets the new ones import, backgrounds they name
        return 0;
    });
    OnMessage(DTM_SETIMAGE, [this](WParam, LParam l) -> LResult {
        auto* info = reinterpret_cast<InlineImageInfo*>(l);
        if (!info || (!info->bitmap && !info->shared))
            return 0;
        // A shared picture is only read, as every picture the pane shows.
        std::shared_ptr<Bitmap> bitmap =
            info->shared      ? std::const_pointer_cast<Bitmap>(info->shared)
            : info->ownBitmap ? std::shared_ptr<Bitmap>(info->bitmap)
                              : std::make_shared<Bitmap>(*info->bitmap);
        if (info->ownBitmap && !info->shared)
            info->bitmap = nullptr;
        bool resized = true;
        if (!bitmap->IsValid() || !m_doc.SetImage(info->cookie, bitmap, &resized))
            return 0;
        // A picture of the size it was laid out at is only drawn: no layout for each of
        // a page's many pictures.
        if (resized || !m_widget)
            Relayout();
        else
            m_widget->PictureArrived(info->cookie);
        return 1;
    });
    OnMessage(DTM_IMAGEFAIL, [this](WParam, LParam l) -> LResult {
        const uint32_t cookie = static_cast<uint32_t>(l);
        if (!m_doc.FailImage(cookie))
            return 0;
        // Its alt text takes the place; a background or a picture sized by its
        // attributes keeps its room and is only drawn again.
        if (m_doc.ImageChangesLayout(cookie) || !m_widget)
            Relayout();
        else
            m_widget->PictureArrived(cookie);
        return 1;
    });
    OnMessage(kRelayout, [this](WParam, LParam) {
        m_relayoutPending = false;
        if (m_widget) {
            m_doc.Layout(m_widget->PageWidth());
            m_widget->PageChanged();
        }
        return 0;
    });
}

void FltkEngineHtmlPane::Relayout() {
    // One layout for a run of pictures arriving together.
    if (!m_relayoutPending) {
        m_relayoutPending = true;
        PostMessage(kRelayout);
    }
}

void FltkEngineHtmlPane::ReportRequests() {
    for (const PaneImage& image : m_doc.TakeImageRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_INLINE_IMAGE;
        nm.target = image.src.c_str();
        nm.cookie = image.cookie;
        NotifyParent(nm.hdr);
    }
    for (const PaneSheet& sheet : m_doc.TakeSheetRequests()) {
        NmHtmlView nm;
        nm.hdr.code = NM_STYLESHEET;
        nm.target = sheet.url.c_str();
        nm.cookie = sheet.cookie;
        NotifyParent(nm.hdr);
    }
}
