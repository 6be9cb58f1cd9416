// The page engine behind both HTML panes: collects the text pieces, decodes the page
// bytes, parses and lays out with litehtml, and keeps what the pane reports and shows:
// inline images by cookie, links, forms and anchors. Drawing is left to a subclass (the
// FLTK pane); the base measures text with fixed metrics, which is all the headless pane
// needs.
#pragma once
#include <litehtml/litehtml.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/page_charset.h"
#include "platform/html/style_index.h"

const char* PaneMasterStyleSheet();
// An element that maps the presentational attributes litehtml leaves alone (body bgcolor,
// heading align, cellpadding, hr size, img align, ...) onto its style; nullptr for tags
// litehtml handles fully.
litehtml::element::ptr CreateHintedElement(const char* tagName,
                                           const std::shared_ptr<litehtml::document>& doc);

// Page bytes to UTF-8: a <meta charset> (or http-equiv content type) naming a single-byte
// Western charset decodes as Windows-1252; otherwise valid UTF-8 stays, and text that is
// not valid UTF-8 falls back to Windows-1252. `wasWindows1252` tells which was used.
std::string DecodePageText(std::string_view bytes, bool* wasWindows1252 = nullptr);
// Runs of white space as one space, leading and trailing ones dropped.
std::string CollapseSpaces(std::string_view text);
// Caps the nesting of elements at `maxDepth` (deeper start tags become text) so parsing
// and layout never recurse without bound.
std::string LimitNesting(std::string_view html, int maxDepth);

// Moves the margins of first and last child blocks up into their parents, as CSS
// collapsing does through nested blocks (litehtml does one level only).
void CollapseNestedMargins(const litehtml::element::ptr& root);
// Gives the body's background to the root when the root has none (CSS propagation).
void PropagateBodyBackground(const litehtml::element::ptr& root);
// Tables whose column widths the pane set after a first layout.
struct TouchedColumns {
    litehtml::element::ptr table;
    std::vector<litehtml::css_length> widths; // the columns' own widths, to restore
};
// Sets browser-like column widths where litehtml shares them badly; true when any was
// set (the page must be laid out again). ResetTableColumns takes them back.
bool ShareTableColumns(const litehtml::element::ptr& root, std::vector<TouchedColumns>& touched);
void ResetTableColumns(std::vector<TouchedColumns>& touched);
// A sheet without the rules nested in style rules (CSS 2 drops them whole); at-rule
// blocks are kept and their inner rules checked alike.
std::string DropNestedRules(const std::string& css, int depth);
// A <link> element that asks its pane for the screen style sheet it names.
litehtml::element::ptr CreateSheetLink(const std::shared_ptr<litehtml::document>& doc);
// `href` made absolute against `base` ("file://\\dir\\page.html" or "http://host/dir/"):
// dot segments resolved, the query kept; "" when it cannot be resolved.
std::string ResolvePageUrl(const std::string& base, const std::string& href);

// A style sheet the page asked for: local ones are read at once, others wait for the
// parent's answer.
struct PaneSheet {
    uint32_t cookie = 0;
    std::string url; // absolute
    enum class State { Pending, Loaded, Failed } state = State::Pending;
    std::string text;
    bool reported = false; // handed to the parent as a request
};
// A new slot for the sheet at `url` (absolute) under `cookie`. A local file (file:) is
// read at once, so the page is laid out with it the first time: the slot is then Loaded
// with the file's text, or Failed; either way it is never asked of the parent. Other
// addresses stay Pending for the parent to answer.
PaneSheet NewPaneSheet(const std::string& url, uint32_t cookie);

struct PaneImage {
    uint32_t cookie = 0;
    std::string src, alt;
    int attrWidth = 0, attrHeight = 0; // from the width/height attributes; 0: none
    enum class State { Pending, Shown, Failed } state = State::Pending;
    std::shared_ptr<Bitmap> bitmap;
    bool background = false; // a CSS background image, not an <img>
    bool reported = false;   // handed to the parent
};

struct FormOption {
    std::string text, value;
    bool selected = false;
};

struct FormField {
    enum class Kind {
        Text,
        Password,
        Hidden,
        CheckBox,
        Radio,
        Submit,
        Reset,
        Button,
        Image,
        Select,
        TextArea,
        File
    };
    Kind kind = Kind::Text;
    std::string name, value; // value: the current text, or the value sent when checked
    bool checked = false;
    bool disabled = false;
    bool multiple = false; // select
    std::vector<FormOption> options;
    std::string label; // button text
    litehtml::element::ptr element;
};

struct PaneForm {
    std::string action, method; // method lower case: "get" or "post"
    std::vector<FormField> fields;
};

struct FormSubmission {
    std::string target;
    std::optional<std::string> postData; // set for POST forms
};

// Builds what a submission sends: the successful fields in order, urlencoded (values
// in Windows-1252 when the page was, else UTF-8); `submitter` is the index of the
// activated submit button, -1 for none.
FormSubmission BuildSubmission(const PaneForm& form, int submitter, bool windows1252);
std::string UrlEncodeFormValue(std::string_view utf8, bool windows1252);

class PaneDocument : public litehtml::document_container {
  public:
    PaneDocument();
    virtual ~PaneDocument();

    void Clear();
    void AddText(std::string_view bytes);
    void AddTextWide(std::u16string_view text);
    // Decodes, parses and lays the page out at `width` pixels; assigns image cookies.
    void End(int width);
    // The page's own address, against which links to sheets are resolved.
    void SetBaseUrl(const std::string& url) { m_baseUrl = url; }
    // Sheets still to be asked of the parent (marked reported by this call).
    std::vector<PaneSheet> TakeSheetRequests();
    // The answer for a sheet; true when it was one asked for.
    bool SheetArrived(uint32_t cookie, std::string_view text);
    bool SheetFailed(uint32_t cookie);
    // Sheets asked for and not answered yet.
    int ActiveSheetFetches() const;
    // True when an answered sheet has not been applied yet and none is outstanding.
    bool NeedsRestyle() const { return m_restylePending && ActiveSheetFetches() == 0; }
    // Parses the page again with every sheet that has arrived, keeping image cookies and
    // what was typed into forms, and lays it out at `width`.
    void Restyle(int width);
    const std::vector<PaneSheet>& Sheets() const { return m_sheets; }
    // A <link> the page holds: fetched when it is a screen style sheet.
    void LinkedSheet(litehtml::document& doc, const char* rel, const char* type,
                     const char* media, const char* href);
    void Layout(int width);
    // The text size in percent of the page's own (pane_zoom.cpp); 100 leaves it as it is.
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    // Parses the ended page anew (its fonts follow the zoom) and lays it out at `width`,
    // keeping the images' cookies and pictures and what the user put in the forms.
    void Rebuild(int width) { Restyle(width); }
    // Counts layouts, so that what depends on element places knows when to measure again.
    unsigned LayoutCount() const { return m_layoutCount; }
    // Lets End lay out only the beginning of a long page (its first screens), the whole
    // page waiting for FinishLayout; off by default.
    void SetFirstScreenEarly(bool on) { m_firstScreenEarly = on; }
    // True while only the beginning of the page is laid out.
    bool WholePending() const { return m_wholePending; }
    // Parses and lays out the whole page after its beginning, keeping image cookies and
    // what was typed into forms, as Restyle does; nothing when nothing waits.
    void FinishLayout(int width);
    bool HasDocument() const { return static_cast<bool>(m_doc); }
    bool Ended() const { return m_ended; }
    const std::string& Source() const { return m_source; }

    std::vector<PaneImage>& Images() { return m_images; }
    // Images (and backgrounds) not yet reported to the parent, marked reported now.
    std::vector<PaneImage> TakeImageRequests();
    // True when the image's arrival or failure changes the layout (its size is not fixed
    // by its attributes).
    bool ImageChangesLayout(uint32_t cookie) const;
    bool SetImage(uint32_t cookie, std::shared_ptr<Bitmap> bitmap);
    bool FailImage(uint32_t cookie);

    // Link hrefs in document order, and the anchor element of each.
    const std::vector<std::string>& Links() const { return m_links; }
    const std::vector<litehtml::element::ptr>& LinkElements() const { return m_linkElements; }
    std::vector<PaneForm>& Forms() { return m_forms; }
    bool PageWasWindows1252() const { return m_windows1252; }
    // The y position of the element with id or <a name> `name`; -1 when none.
    int AnchorY(const std::string& name) const;
    int ContentHeight() const;
    // The colour behind the whole page: the root's (or the body's) background, else white.
    litehtml::web_color CanvasColour() const;
    int ContentWidth() const;
    std::string PlainText() const;
    const std::string& Title() const { return m_title; }
    litehtml::document::ptr Document() const { return m_doc; }
    // The form and field an element belongs to; false when it is no form field.
    bool FindField(const litehtml::element::ptr& el, size_t& form, size_t& field) const;

    // litehtml::document_container; the base uses fixed metrics and draws nothing.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {}
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 14; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {}
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {}
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override {}
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc,
              const litehtml::element::ptr& el) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                  bool valid_x, bool valid_y) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                   const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;
    void split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                    const std::function<void(const litehtml::tchar_t*)>& on_space) override;

    // A link click (set by the pane): the href of the activated anchor.
    std::function<void(const std::string& href)> onAnchorClick;
    void SetViewport(int width, int height) {
        m_viewWidth = width;
        m_viewHeight = height;
    }
    // The number of the list item being drawn (-1: none), and its marker text.
    void SetListItemNumber(int number) { m_listItemNumber = number; }
    static std::string ListMarkerText(litehtml::list_style_type type, int number);
    // The image shown for `src` (nullptr while none arrived) and its state.
    const PaneImage* ImageForSource(const std::string& src) const;

  protected:
    struct FixedFont {
        int size = 14;
        bool bold = false, italic = false, mono = false;
        unsigned decoration = 0;
    };
    int m_viewWidth = 600, m_viewHeight = 400;
    int m_listItemNumber = -1;
    // A font size of the page at the current zoom.
    int ZoomedSize(int size) const {
        if (m_zoom == 100)
            return size;
        long long zoomed = static_cast<long long>(size) * m_zoom / 100; // a page's huge sizes
        return static_cast<int>(std::clamp<long long>(zoomed, -(1 << 20), 1 << 20));
    }

  private:
    void Scan(const litehtml::element::ptr& el, int formIndex);
    // The page (or only `beginning`, its first part) parsed and laid out.
    void Parse(int width, const std::string* beginning = nullptr);
    void Reparse(int width);
    litehtml::css* ZoomStyles() const; // nullptr at 100 %
    bool m_firstScreenEarly = false;
    bool m_wholePending = false;
    PaneSheet* SheetFor(const std::string& url);
    std::string m_limited; // the decoded page as parsed
    std::vector<std::string> m_loadRequests;
    std::vector<TouchedColumns> m_touchedColumns; // sources litehtml asked for while parsing
    std::string m_baseUrl, m_baseHref;
    std::vector<PaneSheet> m_sheets;
    bool m_restylePending = false;
    uint32_t m_nextSheetCookie = 1;
    void PruneDeepTables();
    litehtml::context m_context;
    StyleIndex m_styleIndex;
    litehtml::document::ptr m_doc;
    std::string m_pieces; // raw bytes of DTM_ADDTEXT and UTF-8 of DTM_ADDTEXTW
    std::string m_source; // decoded UTF-8 page
    bool m_ended = false;
    bool m_windows1252 = false;
    std::string m_title;
    std::vector<PaneImage> m_images;
    std::vector<std::string> m_links;
    std::vector<litehtml::element::ptr> m_linkElements;
    std::vector<PaneForm> m_forms;
    std::map<std::string, litehtml::element::ptr> m_anchors;
    uint32_t m_nextCookie = 1;
    int m_zoom = 100;
    unsigned m_layoutCount = 0;
};
