// The HTML pane on FLTK with the page engine: the pane made and put on its page widget,
// the page's text taken a part at a time as it comes, and what the view is asked
// (anchors, the selection, find, zoom, a new size).
#include "platform/fltk/fltk_engine_html_pane.h"

#include <algorithm>

#include "platform/fltk/fltk_engine_pane.h"
#include "platform/fltk/fltk_pane_menu.h"
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_system.h"
#include "platform/html/pane_find.h"
#include "platform/html_pane.h"
#include "platform/text.h"

FltkEngineHtmlPane::FltkEngineHtmlPane() {
    m_doc.SetMeasurer(&m_measurer);
    HandleResources();
    HandleHotspots();
    OnMessage(WM_SIZE, [this](WParam, LParam) {
        if (m_widget) {
            Rect r = GetWindowRect();
            auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
            if (Fl_Group* g = peer ? peer->Group() : nullptr)
                m_widget->resize(g->x(), g->y(), std::max(r.Width(), 1), std::max(r.Height(), 1));
        }
        return 0;
    });
    OnMessage(WM_SETTEXT, [this](WParam, LParam) {
        m_relayoutPending = m_viewportRestylePending = false;
        m_endDeferred = m_partsDeferred = false;
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        m_anchorWanted.clear();
        m_doc.Clear();
        if (m_widget)
            m_widget->Cleared();
        return 1;
    });
    OnMessage(DTM_ADDTEXT, [this](WParam, LParam l) {
        if (const char* text = reinterpret_cast<const char*>(l)) {
            m_doc.AddText(text);
            SchedulePart();
        }
        return 0;
    });
    OnMessage(DTM_ADDTEXTW, [this](WParam, LParam l) {
        if (const char16_t* text = reinterpret_cast<const char16_t*>(l)) {
            m_doc.AddTextWide(text);
            SchedulePart();
        }
        return 0;
    });
    OnMessage(DTM_ENDOFSOURCE, [this](WParam, LParam) {
        if (Hidden())
            m_endDeferred = true;
        else
            EndOfSource();
        return 0;
    });
    OnMessage(DTM_SETBASEURL, [this](WParam, LParam l) {
        const char16_t* url = reinterpret_cast<const char16_t*>(l);
        m_doc.SetBaseUrl(url ? WideToAnsi(url) : std::string());
        return 0;
    });
    auto anchor = [this](const std::string& name) -> LResult {
        ShowDeferred();
        int y = m_doc.AnchorY(name);
        if (y < 0 && m_doc.Pending()) {
            m_anchorWanted = name; // looked for again as each part comes
            return 0;
        }
        m_anchorWanted.clear();
        if (y < 0)
            return 0;
        if (m_widget)
            m_widget->ScrollTo(y);
        return 1;
    };
    OnMessage(DTM_ANCHOR, [anchor](WParam, LParam l) {
        const char* name = reinterpret_cast<const char*>(l);
        return anchor(name ? name : "");
    });
    OnMessage(DTM_ANCHORW, [anchor](WParam, LParam l) {
        const char16_t* name = reinterpret_cast<const char16_t*>(l);
        return anchor(name ? WideToAnsi(name) : "");
    });
    OnMessage(DTM_HASSELECTION, [this](WParam, LParam) -> LResult {
        ShowDeferred();
        return m_widget && m_widget->HasSelection() ? 1 : 0;
    });
    OnMessage(DTM_COPY, [this](WParam, LParam) -> LResult {
        ShowDeferred();
        return m_widget && m_widget->CopySelection() ? 1 : 0;
    });
    OnMessage(DTM_ENABLESHRINK, [](WParam, LParam) { return 0; }); // images keep their size
    OnMessage(DTM_FINDBAR, [this](WParam, LParam) {
        ShowDeferred();
        if (m_widget)
            m_widget->Find().Open();
        return 1;
    });
    OnMessage(DTM_FINDSTEP, [this](WParam w, LParam l) -> LResult {
        ShowDeferred();
        return m_widget ? m_widget->Find().Step(w != 0, reinterpret_cast<const char*>(l)) : 0;
    });
    OnMessage(DTM_SETZOOM, [this](WParam w, LParam) -> LResult {
        ShowDeferred();
        if (!m_widget) {
            m_doc.SetZoom(static_cast<int>(w));
            return m_doc.Zoom();
        }
        const int before = m_doc.Zoom();
        // The page styled at the new size; the word at the view's top stays there.
        const int y =
            ZoomPage(m_doc, static_cast<int>(w), m_widget->PageWidth(), m_widget->Scroll());
        if (m_doc.Zoom() != before && m_doc.Ended()) {
            m_widget->PageChanged();
            m_widget->ScrollTo(y);
        }
        return m_doc.Zoom();
    });
    OnMessage(kViewportRestyle, [this](WParam, LParam) {
        m_viewportRestylePending = false;
        if (m_widget && m_doc.Ended()) {
            m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
            m_doc.Restyle(m_widget->PageWidth());
            m_widget->PageChanged();
            ReportRequests(); // sheets and pictures that rules of the new size name
        }
        return 0;
    });
}

bool FltkEngineHtmlPane::Hidden() const {
    auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
    Fl_Group* g = peer ? peer->Group() : nullptr;
    return m_widget && g && !g->visible(); // its own flag: hidden by the view, not unmapped
}

void FltkEngineHtmlPane::EndOfSource() {
    if (m_widget)
        m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
    // The first part now, for the first screen; the rest a part a turn.
    m_doc.End(m_widget ? m_widget->PageWidth() : 600, false);
    if (m_widget) {
        m_widget->PageChanged();
        if (!m_doc.Pending())
            m_widget->BuildForms(); // the page's forms are known once it is all in
    }
    ReportRequests(); // the inline images of what is parsed before end of source returns
    if (m_doc.Pending())
        SchedulePart();
}

void FltkEngineHtmlPane::ShowDeferred() {
    if (m_endDeferred) {
        m_endDeferred = m_partsDeferred = false;
        EndOfSource();
    } else if (m_partsDeferred) {
        m_partsDeferred = false;
        SchedulePart();
    }
}

void FltkEngineHtmlPane::TakePart() {
    if (Hidden()) { // taken when the pane is shown
        m_partsDeferred = true;
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        return;
    }
    // What the last part (or a sheet's restyle) changed is shown before the next part is
    // taken: a long part, or the page parsed whole, must not hold back the first screen.
    if (Fl::damage())
        Fl::flush();
    const int width = m_widget ? m_widget->PageWidth() : 600;
    const bool took = m_doc.Advance(width);
    if (!took) {
        // The next piece of text, or nothing more, brings the next part.
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        return;
    }
    if (m_widget)
        m_widget->PageChanged();
    ReportRequests();
    if (!m_anchorWanted.empty()) {
        const int y = m_doc.AnchorY(m_anchorWanted);
        if (y >= 0 || !m_doc.Pending()) {
            if (y >= 0 && m_widget)
                m_widget->ScrollTo(y);
            m_anchorWanted.clear();
        }
    }
    if (!m_doc.Pending()) {
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        if (m_widget)
            m_widget->BuildForms();
    }
}

bool FltkEngineHtmlPane::Attach() {
    auto* peer = dynamic_cast<FltkPeerBase*>(Peer());
    if (!peer)
        return false;
    Fl_Group* g = peer->Group();
    g->begin();
    m_widget =
        new EnginePageWidget(m_doc, g->x(), g->y(), std::max(g->w(), 1), std::max(g->h(), 1));
    g->end();
    m_widget->onLink = [this](const std::string& href) { QueueHotspot(href); };
    m_widget->onContextMenu = [this](float px, float py, int wx, int wy) {
        std::string link = m_doc.LinkAt(px, py), image = m_doc.ImageAt(px, py);
        link = link.empty() ? link : m_doc.ResolveLink(link);
        image = image.empty() ? image : m_doc.ResolveLink(image);
        FltkPaneContextMenu(*this, link.c_str(), image.c_str(), wx, wy);
    };
    m_widget->onSubmit = [this](const FormSubmission& s) { QueueHotspot(s.target, s.postData); };
    m_widget->onShown = [this] { ShowDeferred(); };
    // A new window size restyles the page: media queries and vw/vh lengths depend on
    // it. One restyle for a run of sizes.
    m_widget->onSizeChanged = [this] {
        m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
        if (m_doc.Ended() && !m_viewportRestylePending) {
            m_viewportRestylePending = true;
            PostMessage(kViewportRestyle);
        }
    };
    m_doc.SetViewport(m_widget->PageWidth(), m_widget->PageHeight());
    return true;
}

std::unique_ptr<Window> CreateFltkEnginePane(Window& parent, unsigned id,
                                             const std::u16string& name, const Rect& rect) {
    auto pane = std::make_unique<FltkEngineHtmlPane>();
    if (!pane->Create(WindowKind::Child, &parent, rect, id, name) || !pane->Attach())
        return nullptr;
    pane->SendMessage(WM_SIZE, 0, MakeLParam(rect.Width(), rect.Height()));
    return pane;
}

std::unique_ptr<Window> FltkWindowSystem::CreateHtmlPane(Window& parent, unsigned id,
                                                         const std::u16string& name,
                                                         const Rect& rect) {
    return CreateFltkEnginePane(parent, id, name, rect);
}
