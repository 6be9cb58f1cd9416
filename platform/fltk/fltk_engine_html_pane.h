// The HTML pane window on FLTK with the page engine: takes the pane's messages (text,
// sheets, pictures, anchors, find, zoom) for its document and its page widget, and tells
// its parent of clicked links, submitted forms and the resources the page asks for. Its
// members are defined in fltk_engine_pane.cpp (making it, the page's text as it comes,
// what the view is asked), fltk_engine_pane_resources.cpp (style sheets and pictures) and
// fltk_engine_pane_notify.cpp (what goes to the parent).
#pragma once
#include <FL/Fl.H>

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/fltk/fltk_engine_page_widget.h"
#include "platform/fltk/fltk_text_metrics.h"
#include "platform/html/engine_pane_document.h"
#include "platform/window.h"

class FltkEngineHtmlPane : public Window {
  public:
    FltkEngineHtmlPane();
    ~FltkEngineHtmlPane() override {
        Fl::remove_idle(&FltkEngineHtmlPane::PartStep, this);
        Destroy();
    }
    bool Attach();
    EnginePageWidget* Widget() { return m_widget; }
    // The document, laid out first when its layout waits for the pane to be shown.
    EnginePaneDocument& Doc() {
        ShowDeferred();
        return m_doc;
    }

  private:
    static constexpr unsigned kDeliverHotspot = WM_USER + 0x3F0;
    static constexpr unsigned kRelayout = WM_USER + 0x3F1;
    static constexpr unsigned kRestyle = WM_USER + 0x3F2;
    static constexpr unsigned kViewportRestyle = WM_USER + 0x3F3;

    // The messages of style sheets and pictures, and of the layouts they bring.
    void HandleResources();
    // The message that hands the parent the next queued link or form.
    void HandleHotspots();
    void QueueHotspot(const std::string& target, std::optional<std::string> data = std::nullopt);
    void ReportRequests();
    void Relayout();
    // A hidden pane (the list pane, kept current while the document pane shows) takes
    // its text but lays it out only when it is shown or asked about: laying out opens
    // and shapes fonts that a session may never need.
    bool Hidden() const;
    void EndOfSource();
    void ShowDeferred();
    // The page is laid out a part at a time as its text comes, each part in a turn of
    // the event loop of its own (an idle callback: the loop draws what changed and takes
    // the user's input between two), so what is laid out is drawn, and can be scrolled,
    // while the rest is read.
    void SchedulePart() {
        if (!Fl::has_idle(&FltkEngineHtmlPane::PartStep, this))
            Fl::add_idle(&FltkEngineHtmlPane::PartStep, this);
    }
    static void PartStep(void* self) { static_cast<FltkEngineHtmlPane*>(self)->TakePart(); }
    void TakePart();
    std::string m_anchorWanted; // a fragment asked for before its part came
    FltkTextMeasurer m_measurer;
    EnginePaneDocument m_doc;
    EnginePageWidget* m_widget = nullptr;
    std::deque<std::pair<std::string, std::optional<std::string>>> m_hotspots; // target, form data
    bool m_relayoutPending = false;
    bool m_viewportRestylePending = false;
    bool m_endDeferred = false;   // the end of source came while hidden
    bool m_partsDeferred = false; // parts were waiting while hidden
};
