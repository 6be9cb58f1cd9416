// The page engine shared by the panes: pieces, decoding, litehtml layout, page scan.
#include "platform/html/pane_document.h"
#include "platform/html/tree_walk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/html/visible_draw.h"
#include "platform/text.h"

namespace {
// Turns text handed in piece by piece into one laid-out page and keeps lists of what is on it.
// AddText and AddTextWide gather bytes, End decodes them and bounds their length and nesting, and
// Parse builds the litehtml document, fills the lists and calls Layout. Meanwhile litehtml calls
// back into the same object for fonts, image sizes and elements, so the order of steps in Parse
// matters. Later changes, such as a new sheet or the waiting rest of a long page, go through
// Reparse, which parses the kept text again and carries cookies and form input over.
constexpr int kMaxNesting = 160;
// Tables and cells (counted together) in one chain of nesting: 12 tables deep.
constexpr int kMaxTableNesting = 24;
// Layout memory grows with the number of words (about 120 bytes of memory per byte of
// text): beyond this the rest of a page is not laid out, and the page says so.
constexpr size_t kMaxLayoutBytes = 2 * 1024 * 1024;

// Cuts at the last '<' at or before the limit, so that a tag is not split. A page of 3145728 bytes
// with that '<' at 2097000 keeps 2097000 bytes, and the notice gives 1048728 / 1024 = 1024 KB.
std::string CutForLayout(const std::string& page) {
    if (page.size() <= kMaxLayoutBytes)
        return page;
    size_t cut = page.rfind('<', kMaxLayoutBytes);
    // A '<' found only in the first half would cost too much text, so the cut then falls at the
    // limit itself.
    if (cut == std::string::npos || cut < kMaxLayoutBytes / 2)
        cut = kMaxLayoutBytes;
    while (cut > 0 && (static_cast<unsigned char>(page[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    std::string out = page.substr(0, cut);
    out += "<hr><p><i>The rest of this page (" + std::to_string((page.size() - cut) / 1024) +
           " KB) is too long to be shown.</i></p>";
    return out;
}

// A page this long is first laid out by its beginning alone, so its first screen shows
// at once; the whole page follows (FinishLayout) and is laid out as it always is.
constexpr size_t kFirstScreenBytes = 64 * 1024;
// Comes to 256 KB, so the early pass covers at most a quarter of the page it is used on.
constexpr size_t kEarlyFirstScreenAbove = 4 * kFirstScreenBytes;

// The beginning of a page up to a tag near `bytes`: what its first screens show.
std::string Beginning(const std::string& page, size_t bytes) {
    size_t cut = page.rfind('<', bytes);
    if (cut == std::string::npos || cut < bytes / 2)
        cut = bytes;
    // UTF-8 continuation bytes have the bit form 10xxxxxx; stepping back over them puts the cut
    // before a whole character.
    while (cut > 0 && (static_cast<unsigned char>(page[cut]) & 0xC0) == 0x80)
        --cut;
    return page.substr(0, cut);
}

} // namespace

PaneDocument::PaneDocument() {
    m_context.load_master_stylesheet(PaneMasterStyleSheet());
}

// litehtml deletes its fonts through this container, so the document must go while the container
// still lives. Overrides in a subclass are no longer reached from here: one with its own fonts has
// to call Clear in its own destructor.
PaneDocument::~PaneDocument() {
    m_touchedColumns.clear();
    m_doc.reset();
}

// The cookie counters run on, so a late answer for a picture of the old page matches none of the
// new one. The base address is emptied too: SetBaseUrl belongs after Clear and before End.
void PaneDocument::Clear() {
    m_touchedColumns.clear();
    m_doc.reset();
    m_pieces.clear();
    m_source.clear();
    m_ended = false;
    m_windows1252 = false;
    m_title.clear();
    m_images.clear();
    m_links.clear();
    m_linkElements.clear();
    m_forms.clear();
    m_anchors.clear();
    m_limited.clear();
    m_baseUrl.clear();
    m_baseHref.clear();
    m_sheets.clear();
    m_restylePending = false;
    m_wholePending = false;
}

// Pieces are joined undecoded, so a character split between two calls is whole again when End
// decodes.
void PaneDocument::AddText(std::string_view bytes) {
    m_pieces.append(bytes);
}

void PaneDocument::AddTextWide(std::u16string_view text) {
    // Bytes kept from non-UTF-8 text become U+FFFD here: one such byte in a generated
    // page must not make the whole page read as Windows-1252.
    m_pieces += WideToValidUtf8(text);
}

// m_source keeps the whole decoded page, while m_limited holds the shortened, nesting-capped text
// that each later parse reads. Cutting first keeps the nesting pass to a bounded length.
void PaneDocument::End(int width) {
    m_source = DecodePageText(m_pieces, &m_windows1252);
    m_pieces.clear();
    m_pieces.shrink_to_fit();
    m_limited = LimitNesting(CutForLayout(m_source), kMaxNesting);
    m_ended = true;
    if (m_firstScreenEarly && m_limited.size() > kEarlyFirstScreenAbove) {
        std::string beginning = Beginning(m_limited, kFirstScreenBytes);
        Parse(width, &beginning);
        // Set only after Parse, which clears the flag at its start.
        m_wholePending = true;
        return;
    }
    Parse(width);
}

void PaneDocument::FinishLayout(int width) {
    if (m_wholePending)
        Reparse(width);
}

// The lists are emptied before litehtml runs, because its callbacks fill the title and the load
// requests during parsing. If no document results, the lists stay empty and no layout is made.
void PaneDocument::Parse(int width, const std::string* beginning) {
    m_wholePending = false;
    m_images.clear();
    m_links.clear();
    m_linkElements.clear();
    m_forms.clear();
    m_anchors.clear();
    m_title.clear();
    m_baseHref.clear();
    m_doc.reset();
    m_loadRequests.clear();
    {
        m_styleIndex.Clear(); // a sheet may sit where an earlier document's sat
        StyleIndex::Scope indexed(m_styleIndex);
        m_doc = litehtml::document::createFromUTF8(
            beginning ? beginning->c_str() : m_limited.c_str(), this, &m_context, ZoomStyles());
        m_styleIndex.Clear(); // the sheets' selectors stay with the elements that use them
    }
    if (!m_doc)
        return;
    // Pruning comes before Scan, so the elements in tables left out are not listed.
    PruneDeepTables();
    CollapseNestedMargins(m_doc->root());
    PropagateBodyBackground(m_doc->root());
    if (m_doc->root())
        Scan(m_doc->root(), -1);
    // Background images of the page and its sheets come through the same cookies.
    for (const std::string& src : m_loadRequests) {
        // A source already listed, by an <img> or by an earlier request, gets no second entry: ten
        // elements sharing one background cost one cookie.
        bool known = std::any_of(m_images.begin(), m_images.end(),
                                 [&src](const PaneImage& i) { return i.src == src; });
        if (known || m_images.size() >= 4096)
            continue;
        PaneImage image;
        image.cookie = m_nextCookie++;
        image.src = src;
        image.background = true;
        m_images.push_back(std::move(image));
    }
    m_loadRequests.clear();
    // Layout has to follow the filling of m_images, since get_image_size looks the sizes up there.
    Layout(width);
}

// Before End there is no text to parse, so only the flag is cleared. After it the whole page is
// parsed, which also completes a layout that had stopped at the beginning.
void PaneDocument::Restyle(int width) {
    m_restylePending = false;
    if (m_ended)
        Reparse(width);
}

void PaneDocument::Reparse(int width) {
    // The same text parses to the same images and fields in the same order: the
    // parent's cookies and the user's input carry over.
    std::vector<PaneImage> images = std::move(m_images);
    std::vector<PaneForm> forms = std::move(m_forms);
    Parse(width);
    // Each old image is handed on once. If a.gif appears twice with cookies 5 and 6, the two new
    // entries get 5 and 6 in order; an image without a match keeps its new cookie and is still to
    // be reported.
    std::vector<bool> used(images.size(), false);
    for (PaneImage& now : m_images)
        for (size_t k = 0; k < images.size(); ++k)
            if (!used[k] && images[k].src == now.src && images[k].background == now.background) {
                used[k] = true;
                now.cookie = images[k].cookie;
                now.state = images[k].state;
                now.bitmap = images[k].bitmap;
                now.reported = images[k].reported;
                break;
            }
    // Forms and fields are paired by position, and a pair that differs in kind or name keeps the
    // page's own values. Options are taken over only when their number is unchanged.
    for (size_t f = 0; f < m_forms.size() && f < forms.size(); ++f)
        for (size_t i = 0; i < m_forms[f].fields.size() && i < forms[f].fields.size(); ++i) {
            FormField& now = m_forms[f].fields[i];
            const FormField& was = forms[f].fields[i];
            if (now.kind != was.kind || now.name != was.name)
                continue;
            now.value = was.value;
            now.checked = was.checked;
            if (now.options.size() == was.options.size())
                now.options = was.options;
        }
    // Parse laid the page out before the bitmaps were handed back, so the images were measured as
    // still pending.
    if (!images.empty() || !m_images.empty())
        Layout(width); // the images' own sizes
}

// Table layout costs grow about threefold with every table nested in a table, whether
// by tags or by style: tables nested deeper than any real page does are left out.
void PaneDocument::PruneDeepTables() {
    if (!m_doc || !m_doc->root())
        return;
    auto tableLike = [](const litehtml::element& el) {
        litehtml::style_display d = el.get_display();
        return d == litehtml::display_table || d == litehtml::display_inline_table ||
               d == litehtml::display_table_cell;
    };
    struct Item {
        litehtml::element* el;
        int depth;
    };
    // An explicit stack avoids recursion. The bare pointers stay valid because the tree is not
    // changed until the walk is over.
    std::vector<Item> stack{{m_doc->root().get(), 0}};
    std::vector<litehtml::element::ptr> cut;
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        int depth = item.depth + (tableLike(*item.el) ? 1 : 0);
        // The depth counts this element too: twelve tables with their cells reach 24, and a
        // thirteenth table inside them makes 25 and is cut with all it holds. Its inside is not
        // walked, so no cut lies within another.
        if (depth > kMaxTableNesting) {
            cut.push_back(item.el->shared_from_this());
            continue;
        }
        ForEachChild(*item.el, [&](const litehtml::element::ptr& child) {
            if (!IsTextLeaf(*child))
                stack.push_back(Item{child.get(), depth});
        });
    }
    // Removal waits until here because taking a child out during the walk would change the list
    // being walked.
    for (const auto& el : cut)
        if (auto parent = el->parent())
            parent->removeChild(el);
}

// The count rises even without a document. Widths below 50, such as that of a pane not yet sized,
// are laid out at 50.
void PaneDocument::Layout(int width) {
    ++m_layoutCount;
    if (!m_doc)
        return;
    NextLayoutGeneration(); // the extents drawing skips by are stale
    // The columns' own widths must be back before the first render; otherwise ShareTableColumns
    // would judge a layout shaped by its own earlier widths.
    ResetTableColumns(m_touchedColumns);
    m_doc->render(std::max(width, 50));
    if (m_doc->root() && ShareTableColumns(m_doc->root(), m_touchedColumns))
        m_doc->render(std::max(width, 50));
}

// Only records the picture. The caller asks ImageChangesLayout and calls Layout itself; false
// means the cookie belongs to no image of this page.
bool PaneDocument::SetImage(uint32_t cookie, std::shared_ptr<Bitmap> bitmap) {
    for (PaneImage& image : m_images) {
        if (image.cookie == cookie) {
            image.bitmap = std::move(bitmap);
            image.state = PaneImage::State::Shown;
            return true;
        }
    }
    return false;
}

bool PaneDocument::FailImage(uint32_t cookie) {
    for (PaneImage& image : m_images) {
        if (image.cookie == cookie) {
            image.state = PaneImage::State::Failed;
            image.bitmap.reset();
            return true;
        }
    }
    return false;
}

// Marked before it is copied, so the copy handed out says reported as well. Reparse carries the
// mark over, which keeps a picture from being requested twice.
std::vector<PaneImage> PaneDocument::TakeImageRequests() {
    std::vector<PaneImage> out;
    for (PaneImage& image : m_images)
        if (!image.reported) {
            image.reported = true;
            out.push_back(image);
        }
    return out;
}

// Both attributes are needed to fix the size; with one alone, the other side still depends on the
// picture. An unknown cookie gives false.
bool PaneDocument::ImageChangesLayout(uint32_t cookie) const {
    for (const PaneImage& image : m_images)
        if (image.cookie == cookie)
            return !(image.attrWidth > 0 && image.attrHeight > 0);
    return false;
}

// Only notes the source, as the document is still being built; Parse makes image entries of the
// notes afterwards.
void PaneDocument::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) {
    if (src && *src && m_loadRequests.size() < 4096)
        m_loadRequests.emplace_back(src);
}

// One source can have several entries with different cookies, and an answer reaches just one of
// them. A shown entry is therefore preferred wherever it stands, then the first in the list.
const PaneImage* PaneDocument::ImageForSource(const std::string& src) const {
    const PaneImage* first = nullptr;
    for (const PaneImage& image : m_images) {
        if (image.src != src)
            continue;
        if (image.state == PaneImage::State::Shown)
            return &image;
        if (!first)
            first = &image;
    }
    return first;
}

int PaneDocument::AnchorY(const std::string& name) const {
    auto it = m_anchors.find(name);
    if (it == m_anchors.end())
        return -1;
    litehtml::position pos = it->second->get_placement();
    // A place above the top becomes 0, so it cannot be mistaken for the -1 that means no such
    // anchor.
    return std::max(0, pos.y);
}

int PaneDocument::ContentHeight() const {
    return m_doc ? m_doc->height() : 0;
}
litehtml::web_color PaneDocument::CanvasColour() const {
    litehtml::web_color white(255, 255, 255);
    if (!m_doc || !m_doc->root())
        return white;
    const litehtml::background* bg = m_doc->root()->get_background(true);
    // A background without a visible colour, for instance only a picture, counts as white.
    if (!bg || bg->m_color.alpha == 0)
        return white;
    return bg->m_color;
}

int PaneDocument::ContentWidth() const {
    return m_doc ? m_doc->width() : 0;
}

// The font belongs to litehtml until delete_font, which casts it back to FixedFont; a subclass
// that makes another type must override both. A size of 14 at 150 % zoom becomes 21, with ascent
// 21, descent 21 / 4 + 1 = 6 and height 27.
litehtml::uint_ptr PaneDocument::create_font(const litehtml::tchar_t* faceName, int size,
                                             int weight, litehtml::font_style italic,
                                             unsigned int decoration, litehtml::font_metrics* fm) {
    auto* font = new FixedFont;
    font->size = std::clamp(ZoomedSize(size), 4, 200);
    font->bold = weight >= 600;
    font->italic = italic == litehtml::fontStyleItalic;
    font->mono = faceName && std::strstr(faceName, "mono") != nullptr;
    font->decoration = decoration;
    if (fm) {
        fm->ascent = font->size;
        fm->descent = font->size / 4 + 1;
        fm->height = fm->ascent + fm->descent;
        fm->x_height = font->size / 2;
        // Spaces are drawn only for decorated fonts, so that an underline runs on between words.
        fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void PaneDocument::delete_font(litehtml::uint_ptr hFont) {
    delete reinterpret_cast<FixedFont*>(hFont);
}

// Counts characters, not bytes, by skipping continuation bytes. Four characters at size 14 give 4
// * 14 * 5 / 10 = 28 pixels, or 33 in a mono font; dividing last rounds only once.
int PaneDocument::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
    auto* font = reinterpret_cast<FixedFont*>(hFont);
    int size = font ? font->size : 14;
    size_t chars = 0;
    for (const char* p = text; p && *p; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80)
            ++chars;
    return static_cast<int>(chars) * size * (font && font->mono ? 6 : 5) / 10;
}

void PaneDocument::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                  litehtml::size& sz) {
    const PaneImage* image = src ? ImageForSource(src) : nullptr;
    // The bitmap's real size comes first, even when attributes are present; they serve until it
    // arrives or after it failed.
    if (image && image->state == PaneImage::State::Shown && image->bitmap) {
        sz.width = image->bitmap->width;
        sz.height = image->bitmap->height;
    } else if (image && (image->attrWidth || image->attrHeight)) {
        // A single attribute stands for both sides: width 80 alone reserves 80 by 80.
        sz.width = image->attrWidth ? image->attrWidth : image->attrHeight;
        sz.height = image->attrHeight ? image->attrHeight : image->attrWidth;
    } else if (image && image->state == PaneImage::State::Failed && !image->alt.empty() &&
               !image->background) {
        // A failed picture without a size gives way to its alt text, in a frame.
        litehtml::font_metrics fm;
        litehtml::uint_ptr font =
            create_font("sans-serif", 12, 400, litehtml::fontStyleNormal, 0, &fm);
        // Ten characters of alt text at 100 % zoom and with the base metrics give 60 + 8 = 68 wide
        // and 16 + 4 = 20 high.
        sz.width = std::min(text_width(image->alt.c_str(), font) + 8, 2000);
        sz.height = fm.height + 4;
        delete_font(font);
    } else {
        sz.width = 20; // a small placeholder until the picture or its failure arrives
        sz.height = 20;
    }
}

std::shared_ptr<litehtml::element>
PaneDocument::create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map&,
                             const std::shared_ptr<litehtml::document>& doc) {
    // Returning nullptr makes litehtml create its own element for the tag.
    if (!tag_name)
        return nullptr;
    if (std::strcmp(tag_name, "link") == 0)
        return CreateSheetLink(doc);
    return CreateHintedElement(tag_name, doc);
}

void PaneDocument::set_caption(const litehtml::tchar_t* caption) {
    m_title = caption ? caption : "";
}

void PaneDocument::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) {
    if (onAnchorClick && url)
        onAnchorClick(url);
}

// Works byte by byte; the cast to unsigned char is needed because toupper and tolower are
// undefined for negative values.
void PaneDocument::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    if (tt == litehtml::text_transform_uppercase)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    else if (tt == litehtml::text_transform_lowercase)
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    else if (tt == litehtml::text_transform_capitalize && !text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

void PaneDocument::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, m_viewWidth, m_viewHeight);
}

// Media queries see the size given to SetViewport, not the layout width, so the viewport has to be
// set before the page is parsed.
void PaneDocument::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = m_viewWidth;
    media.height = media.device_height = m_viewHeight;
    media.color = 8;
    media.color_index = 256;
    media.monochrome = 0;
    media.resolution = 96;
}

void PaneDocument::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "en";
    culture.clear();
}

std::string PaneDocument::ListMarkerText(litehtml::list_style_type type, int number) {
    auto alpha = [](int n, char first) {
        std::string out;
        // There is no digit for zero, hence the n - 1: 26 gives z, and 27 gives a, then (27 - 1) /
        // 26 = 1, another a, so aa.
        for (; n > 0; n = (n - 1) / 26)
            out.insert(out.begin(), static_cast<char>(first + (n - 1) % 26));
        return out;
    };
    auto roman = [](int n, bool upper) {
        static const std::pair<int, const char*> parts[] = {
            {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
            {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        std::string out;
        // Taking the largest value first works because pairs such as cm and iv have their own
        // entries: 1994 becomes m, cm, xc, iv.
        for (const auto& [value, text] : parts)
            for (; n >= value; n -= value)
                out += text;
        if (upper)
            for (char& c : out)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    // Roman numerals here cover 1 to 3999; other numbers, like zero and negative ones in the
    // letter styles, are written in digits.
    bool fits = number > 0 && number < 4000;
    switch (type) {
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
        return (number > 0 ? alpha(number, 'a') : std::to_string(number)) + ".";
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin:
        return (number > 0 ? alpha(number, 'A') : std::to_string(number)) + ".";
    case litehtml::list_style_type_lower_roman:
        return (fits ? roman(number, false) : std::to_string(number)) + ".";
    case litehtml::list_style_type_upper_roman:
        return (fits ? roman(number, true) : std::to_string(number)) + ".";
    default:
        return std::to_string(number) + ".";
    }
}
