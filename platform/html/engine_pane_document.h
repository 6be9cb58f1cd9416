// The HTML panes' document on the page engine (platform/engine): collects the text
// pieces, decodes the page bytes, parses, styles (the engine's default sheet, the page's
// <style> and the sheets the parent hands over by cookie) and lays the page out at the
// pane's width. It keeps what the pane reports and shows: inline images by cookie,
// links, anchors, the paint list of a region and the link under a point. Text is measured by a
// TextMeasurer the pane gives (the toolkit's fonts); without one, by fixed metrics, which is all
// the headless pane needs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/box_tree.h"
#include "platform/engine/document.h"
#include "platform/engine/paint_list.h"
#include "platform/engine/text_metrics.h"
#include "platform/html/engine_font_metrics.h"
#include "platform/html/page_forms.h"
#include "platform/html/page_images.h"
#include "platform/html/page_parts.h"
#include "platform/html/page_sheets.h"

namespace engine {
class StyleSheet;
class DocumentStyler;
struct LayoutOptions;
} // namespace engine

// Fixed metrics: an em's ascent over a quarter em's descent, half an em a character
// (six tenths in monospace), for a pane without a window. East Asian wide characters take
// twice that and combining marks nothing (platform/text/char_widths.h).
class FixedTextMeasurer : public engine::TextMeasurer {
  public:
    engine::FontMetrics Metrics(const engine::FontDesc& font) override;
    float Width(const engine::FontDesc& font, std::string_view utf8) override;
};

// The page's forms and their fields in document order (engine_page_forms.cpp);
// `fieldNodes` gets each form's fields' elements in the same order. The controls outside
// every form go to `formless` (their elements to `formlessNodes`): they show and take
// input, and send nothing.
std::vector<PaneForm>
ScanEngineForms(const engine::Document& doc,
                std::vector<std::vector<engine::NodeId>>* fieldNodes = nullptr,
                PaneForm* formless = nullptr, std::vector<engine::NodeId>* formlessNodes = nullptr);

// The text of every text node below `el`, in order (a button's label, a text area's
// first value).
std::string EngineElementText(const engine::Document& doc, engine::NodeId el);

// Where a form field's control stands after a layout: the content box of its replaced
// box (a <button>'s border box), in page coordinates (in window coordinates for a box fixed to the
// window), and the part of the page its ancestors' overflow leaves visible.
struct FieldPlace {
    size_t form = 0, field = 0;
    engine::NodeId node = engine::kNoNode;
    engine::PaintRect rect, clip;
    bool shown = false; // it has a box, is visible and not clipped away whole
    bool fixed = false;
    float fontSize = 13; // its text's size, zoom included
};

class EnginePaneDocument : private engine::ReplacedSizer {
  public:
    EnginePaneDocument();
    ~EnginePaneDocument() override;

    // The measurer of the pane's fonts (it must outlive this document); nullptr for the
    // fixed metrics.
    void SetMeasurer(engine::TextMeasurer* measurer);

    void Clear();
    void AddText(std::string_view bytes);
    void AddTextWide(std::u16string_view text);
    // The page is read as it arrives: once the bytes of its beginning are in, that part
    // is parsed, styled and laid out (the first screen), and each later part is parsed
    // and appended to the tree, only it (and the boxes it went into) laid out; boxes
    // above keep their layout. A later style sheet styles the whole page again.
    // Advance takes the next part whose bytes are in; false when none was ready (or
    // the page is done). End says the text is complete: with `whole` every remaining
    // part is taken before it returns, else only the first one (Advance takes the
    // rest, a part a call).
    bool Advance(int width);
    void End(int width, bool whole = true);
    // Parts wait to be taken after End.
    bool Pending() const { return m_ended && !m_complete; }
    void SetBaseUrl(const std::string& url) { m_baseUrl = url; }
    void SetViewport(int width, int height) {
        m_viewWidth = width;
        m_viewHeight = height;
    }
    // Lays the styled page out again at `width` (images' sizes, a new pane width).
    void Layout(int width);

    // Style sheets: requests for the parent, answers, and the restyle they call for.
    const std::vector<PaneSheet>& Sheets() const { return m_sheets; }
    std::vector<PaneSheet> TakeSheetRequests();
    bool SheetArrived(uint32_t cookie, std::string_view text);
    bool SheetFailed(uint32_t cookie);
    int ActiveSheetFetches() const;
    bool NeedsRestyle() const { return m_restylePending && ActiveSheetFetches() == 0; }
    // Styles the page again with every sheet that has arrived and lays it out; images
    // keep their cookies and pictures.
    void Restyle(int width);

    int Zoom() const { return m_zoom; }
    // The text size in percent (bounded 30..300); the page is styled anew by Rebuild.
    void SetZoom(int percent);
    void Rebuild(int width) { Restyle(width); }

    std::vector<PaneImage>& Images() { return m_images; }
    const std::vector<PaneImage>& Images() const { return m_images; }
    std::vector<PaneImage> TakeImageRequests();
    bool ImageChangesLayout(uint32_t cookie) const;
    // `resized`, when given, learns whether the picture gives its <img> another size
    // than the one it was laid out with (false: the layout stands, a drawing shows it).
    bool SetImage(uint32_t cookie, std::shared_ptr<Bitmap> bitmap, bool* resized = nullptr);
    bool FailImage(uint32_t cookie);
    // The picture of an <img> element (nullptr for other elements).
    const PaneImage* ImageOfElement(engine::NodeId element) const;

    const std::vector<std::string>& Links() const { return m_links; }
    // The forms, their fields as the user left them (the widgets over the page and the
    // headless pane fill them in). They are read once per page: restyling and laying the
    // page out again keep what was typed, checked and chosen.
    std::vector<PaneForm>& Forms() { return m_forms; }
    // Form `form` of Forms(); at Forms().size() the controls outside every form, which
    // send nothing; nullptr past that.
    PaneForm* FormAt(size_t form);
    // The element of field `field` of FormAt(form) (kNoNode when none).
    engine::NodeId FieldNode(size_t form, size_t field) const;
    // Every field of FormAt(0), FormAt(1) ... but the hidden ones, in document order,
    // placed by the last layout.
    const std::vector<FieldPlace>& FieldPlaces();
    // The control that a click at page point (x, y) reaches through a <label> (its `for`
    // control, else the first control inside it); kNoNode when the point is on no label.
    engine::NodeId LabelledControlAt(float x, float y) const;
    bool PageWasWindows1252() const { return m_windows1252; }
    bool HasDocument() const { return static_cast<bool>(m_doc); }
    bool Ended() const { return m_ended; }
    const std::string& Source() const { return m_sourceIsPieces ? m_pieces : m_source; }
    const std::string& Title() const { return m_title; }
    // The text of the page that is shown (display:none and the head left out), its
    // white space collapsed.
    std::string PlainText() const;

    // The top of the element with id or <a name> `name`; -1 when none.
    int AnchorY(const std::string& name) const;
    int ContentHeight() const { return m_contentHeight; }
    int ContentWidth() const { return m_contentWidth; }
    // The colour behind the page: the root's or the body's background, else white.
    engine::Color CanvasColour() const;

    // What to draw for the page rectangle (x, y, w, h), the window's top left at (sx, sy).
    engine::PaintList Paint(float x, float y, float w, float h, float sx, float sy) const;
    // The href of the link at page point (x, y) as written, or "" when none; `index` (when
    // given) gets its place in Links().
    std::string LinkAt(float x, float y, size_t* index = nullptr) const;
    // The src of the <img> at page point (x, y) as written, or "" when none.
    std::string ImageAt(float x, float y) const;
    // A link's or an image's address as written, made absolute against the page's base.
    std::string ResolveLink(const std::string& href) const {
        return ResolvePageUrl(PageBase(), href);
    }
    const engine::Document* Doc() const { return m_doc.get(); }
    const engine::BoxTree* Tree() const { return m_tree.get(); }
    // Counts layouts, so what depends on boxes' places knows when to look again.
    unsigned LayoutCount() const { return m_layoutCount; }
    // Counts box trees built: what holds box ids knows when they are gone.
    unsigned TreeCount() const { return m_treeCount; }
    // With counting on, how often each box of the tree was laid out (by box id).
    void CountBoxLayouts(bool on) { m_countLayouts = on; }
    const std::vector<uint32_t>& BoxLayouts() const { return m_boxLayouts; }
    // How many parts the page was parsed in (1 for a page parsed whole).
    unsigned Parts() const { return m_partCount; }
    // Counts pages begun (Clear): a tree built again for the same page (a restyle, a
    // zoom) holds the same text.
    unsigned PageCount() const { return m_pageCount; }
    engine::TextMeasurer& Measurer() const { return *m_measurer; }

  private:
    engine::ReplacedSize SizeOf(engine::NodeId element) override;
    void Parse();
    // Whether the box of the picture m_images[image] has its size from the page's style.
    bool SizedByStyle(size_t image) const;
    void ParseWhole(int width);
    void FirstPart(std::string_view part, int width);
    void NextPart(std::string_view part, int width);
    void Complete();
    bool OpenPathPlain() const;
    void Scan(engine::NodeId from = 0);
    void AddBackgrounds(engine::NodeId from);
    void Style(int width);
    void LayoutGrown(int width, const std::vector<engine::BoxId>& grown);
    void MeasureContent();
    engine::LayoutOptions LayoutOptionsFor(int width);
    // The paint index of the tree as it is laid out now: made again by the first paint
    // or hit test after a layout.
    const engine::PaintIndex* Index() const;
    // Adds a sheet (and first what it imports, under `imports`: the media lists of the
    // @import rules that brought it in) to the cascade's list.
    void AddSheet(const engine::StyleSheet& sheet, const std::string& url, const std::string& media,
                  std::vector<const engine::MediaQueryList*> imports, int depth,
                  std::vector<engine::AuthorSheet>& out);
    // The sheet of a <style> element or of the sheet fetched from `url`, parsed the first
    // time it is asked for and kept for every later restyle of the page.
    const engine::StyleSheet& ParsedStyle(engine::NodeId element, std::string_view css);
    const engine::StyleSheet& ParsedSheet(const PaneSheet& sheet);
    PaneSheet* SheetFor(const std::string& url);
    std::string PageBase() const;

    FixedTextMeasurer m_fixed;
    engine::TextMeasurer* m_measurer = &m_fixed;
    MeasuredFontMetrics m_fontMetrics; // ex and ch, from m_measurer
    // The page's bytes as they came; m_source only when they read otherwise (Windows-1252,
    // a byte-order mark), else Source() is m_pieces itself.
    std::string m_pieces, m_source;
    bool m_sourceIsPieces = true;
    bool m_ended = false, m_windows1252 = false;
    // Reading in parts: how far the bytes are parsed, the elements open there.
    static constexpr int kMaxNesting = 160; // as in the litehtml pane (LimitNesting)
    PageParts m_parts{kMaxNesting};
    size_t m_parsedTo = 0;
    bool m_charsetKnown = false, m_complete = false;
    bool m_partsFailed = false; // the rest cannot be appended: the page is parsed whole
    unsigned m_partCount = 0;
    std::vector<engine::NodeId> m_open;
    bool m_countLayouts = false;
    std::vector<uint32_t> m_boxLayouts;
    std::string m_baseUrl, m_baseHref, m_title;
    int m_viewWidth = 600, m_viewHeight = 400;
    int m_zoom = 100;
    unsigned m_layoutCount = 0, m_treeCount = 0, m_pageCount = 0;
    int m_contentHeight = 0, m_contentWidth = 0;
    mutable engine::PaintIndex m_paintIndex;
    mutable const engine::BoxTree* m_indexedTree = nullptr;
    mutable unsigned m_indexedLayout = 0;
    mutable size_t m_indexedSize = 0;

    // Destroyed tree first, then styles, then sheets and document: each points into the
    // ones after it. The parsed sheets live as long as the page (by <style> element and
    // by the address a sheet came from).
    std::unique_ptr<engine::Document> m_doc;
    std::map<engine::NodeId, std::unique_ptr<engine::StyleSheet>> m_parsedStyles;
    std::map<std::string, std::unique_ptr<engine::StyleSheet>> m_parsedSheets;
    std::unique_ptr<engine::DocumentStyler> m_styles;
    std::unique_ptr<engine::BoxTree> m_tree;
    std::unique_ptr<engine::GrowingBoxTree> m_grower; // builds m_tree, points into it

    std::vector<PaneSheet> m_sheets;
    uint32_t m_nextSheetCookie = 1;
    bool m_restylePending = false;
    std::vector<PaneImage> m_images;
    std::map<engine::NodeId, size_t> m_imageOfNode;
    uint32_t m_nextCookie = 1;
    std::vector<std::string> m_links;
    std::vector<engine::NodeId> m_linkNodes;
    std::map<std::string, engine::NodeId> m_anchors;
    std::vector<PaneForm> m_forms;
    std::vector<std::vector<engine::NodeId>> m_fieldNodes;
    PaneForm m_formless;
    std::vector<engine::NodeId> m_formlessNodes;
    std::vector<FieldPlace> m_fieldPlaces;
    unsigned m_placedLayout = ~0u, m_placedTree = ~0u;
};
