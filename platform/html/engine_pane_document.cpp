// The panes' document on the page engine: pieces, decoding, parsing, the cascade with the
// page's sheets, layout, and the page scan (images, links, anchors).
#include "platform/html/engine_pane_document.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <malloc.h>

#include "platform/device_fs.h"
#include "platform/engine/cascade.h"
#include "platform/engine/computed_style.h"
#include "platform/engine/css_parser.h"
#include "platform/engine/hit_test.h"
#include "platform/engine/layout.h"
#include "platform/engine/text_run.h"
#include "platform/html/page_text.h"
#include "platform/page_charset.h"
#include "platform/text.h"
#include "platform/text/char_widths.h"

namespace {
constexpr size_t kMaxSheets = 64;
constexpr uint64_t kMaxSheetBytes = 4 * 1024 * 1024;
constexpr int kMaxImportDepth = 8;
constexpr size_t kMaxImages = 4096;
// Reading in parts: the first part holds the first screen (and the head before it);
// each later one is about as long as what came before, within bounds, so a page takes a
// few dozen parts and the parser's memory stays that of one part. A page that is in
// whole before its first part is taken and is short is parsed in one go.
constexpr size_t kFirstPartBytes = 16 * 1024;
constexpr size_t kMinPartBytes = 64 * 1024;
constexpr size_t kMaxPartBytes = 1024 * 1024;
constexpr size_t kWholeBelowBytes = 64 * 1024;
// Charset: a <meta> in the first bytes decides; the first part waits for them.
constexpr size_t kCharsetBytes = 4096;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string_view::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r\n\f");
    return std::string(s.substr(b, e - b + 1));
}

int AttrInt(const engine::Document& doc, engine::NodeId el, engine::AttrId name) {
    auto v = doc.attr(el, name);
    if (!v)
        return 0;
    long n = std::strtol(std::string(*v).c_str(), nullptr, 10);
    return (n > 0 && n < 100000) ? static_cast<int>(n) : 0;
}

// The text an <object> holds for when its picture does not come, white space collapsed and
// at most 200 bytes: what a failed object shows in its frame, as an <img> its alt text.
std::string FallbackText(const engine::Document& doc, engine::NodeId object) {
    std::string out;
    std::vector<engine::NodeId> stack;
    for (engine::NodeId c = doc.node(object).last_child; c != engine::kNoNode;
         c = doc.node(c).prev_sibling)
        stack.push_back(c);
    bool space = false;
    while (!stack.empty() && out.size() < 200) {
        const engine::NodeId n = stack.back();
        stack.pop_back();
        for (char ch : doc.text(n)) {
            if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') {
                space = !out.empty();
                continue;
            }
            if (space)
                out += ' ';
            space = false;
            out += ch;
        }
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back(c);
    }
    if (out.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        out.resize(cut);
    }
    return out;
}

std::string AttrText(const engine::Document& doc, engine::NodeId el, engine::AttrId name) {
    auto v = doc.attr(el, name);
    return v ? std::string(*v) : std::string();
}

bool IsMono(std::string_view family) {
    return family.find("mono") != std::string_view::npos ||
           family.find("courier") != std::string_view::npos;
}
} // namespace

engine::FontMetrics FixedTextMeasurer::Metrics(const engine::FontDesc& font) {
    const float size = std::clamp(font.size, 1.f, 2000.f);
    return {size, std::floor(size / 4) + 1, 0, std::floor(size / 2)};
}

float FixedTextMeasurer::Width(const engine::FontDesc& font, std::string_view utf8) {
    const float size = std::clamp(font.size, 1.f, 2000.f);
    return float(text::TextColumns(utf8)) * size * (IsMono(font.family) ? 0.6f : 0.5f);
}

EnginePaneDocument::EnginePaneDocument() = default;
EnginePaneDocument::~EnginePaneDocument() = default;

void EnginePaneDocument::SetMeasurer(engine::TextMeasurer* measurer) {
    m_measurer = measurer ? measurer : &m_fixed;
    m_fontMetrics.Use(m_measurer);
}

void EnginePaneDocument::Clear() {
    m_grower.reset();
    m_tree.reset();
    ++m_treeCount;
    ++m_pageCount;
    m_styles.reset();
    m_parsedStyles.clear();
    m_parsedSheets.clear();
    m_doc.reset();
    m_pieces.clear();
    m_pieces.shrink_to_fit();
    m_source.clear();
    m_source.shrink_to_fit();
    m_sourceIsPieces = true;
    m_ended = m_windows1252 = false;
    m_parts = PageParts(kMaxNesting);
    m_parsedTo = 0;
    m_charsetKnown = m_complete = m_partsFailed = false;
    m_partCount = 0;
    m_open.clear();
    m_boxLayouts.clear();
    m_baseUrl.clear();
    m_baseHref.clear();
    m_title.clear();
    m_sheets.clear();
    m_restylePending = false;
    m_images.clear();
    m_imageOfNode.clear();
    m_links.clear();
    m_linkNodes.clear();
    m_anchors.clear();
    m_forms.clear();
    m_fieldNodes.clear();
    m_formless = PaneForm();
    m_formlessNodes.clear();
    m_fieldPlaces.clear();
    m_placedLayout = ~0u;
    m_contentHeight = m_contentWidth = 0;
}

void EnginePaneDocument::AddText(std::string_view bytes) {
    m_pieces.append(bytes);
}

void EnginePaneDocument::AddTextWide(std::u16string_view text) {
    // Bytes kept from non-UTF-8 text become U+FFFD, so one such
    // byte in a generated page does not make the whole page read as Windows-1252.
    m_pieces += WideToValidUtf8(text);
}

void EnginePaneDocument::End(int width, bool whole) {
    if (m_ended)
        return;
    m_ended = true;
    if (whole) {
        while (Advance(width)) {
        }
    } else if (!m_doc) {
        Advance(width); // the first part, for the first screen
    }
}

bool EnginePaneDocument::Advance(int width) {
    if (m_complete)
        return false;
    const std::string_view all = m_pieces;
    if (!m_charsetKnown) {
        if (!m_ended && all.size() < kCharsetBytes)
            return false;
        m_windows1252 = MetaNamesWindows1252(all);
        // A byte-order mark says nothing the parser needs to see.
        if (!m_windows1252 && all.substr(0, 3) == "\xEF\xBB\xBF")
            m_parsedTo = 3;
        m_charsetKnown = true;
    }
    if (!m_doc && m_ended && all.size() < kWholeBelowBytes) {
        ParseWhole(width);
        return true;
    }
    if (m_partsFailed) {
        if (!m_ended)
            return false;
        ParseWhole(width);
        return true;
    }
    const size_t want =
        m_doc ? std::clamp(m_parsedTo, kMinPartBytes, kMaxPartBytes) : kFirstPartBytes;
    const size_t target = m_parsedTo + want;
    // The text is followed only as far as the next cut, in growing steps: the first part
    // of a long page that is all in does not wait for the whole of it to be scanned.
    size_t cut = m_parts.CutAtOrAfter(target);
    for (size_t step = kFirstPartBytes; cut == std::string::npos && m_parts.Scanned() < all.size();
         step *= 2) {
        const size_t upto = std::min(all.size(), std::max(target, m_parts.Scanned()) + step);
        m_parts.Scan(all.substr(0, upto), m_ended && upto == all.size());
        cut = m_parts.CutAtOrAfter(target);
        if (upto == all.size())
            break;
    }
    if (cut == std::string::npos || cut > m_parts.Scanned()) {
        if (!m_ended)
            return false;
        cut = all.size();
    }
    std::string limited;
    std::string_view part = all.substr(m_parsedTo, cut - m_parsedTo);
    if (m_parts.Limited(all, m_parsedTo, cut, limited))
        part = limited;
    std::string decoded;
    if (m_windows1252) {
        decoded = Windows1252ToUtf8(part);
        part = decoded;
    } else if (!IsValidUtf8(part)) {
        // Not UTF-8 after all: the whole page reads as Windows-1252.
        m_partsFailed = true;
        return m_ended ? Advance(width) : false;
    }
    const size_t before = m_partCount;
    if (!m_doc)
        FirstPart(part, width);
    else
        NextPart(part, width);
    if (m_partCount == before) // the part could not be appended
        return m_ended ? Advance(width) : false;
    m_parsedTo = cut;
    if (m_ended && cut == all.size())
        Complete();
    return true;
}

void EnginePaneDocument::ParseWhole(int width) {
    // The page in one go: its text as the parser sees it.
    const std::string_view all = m_pieces;
    if (PageReadsAsWindows1252(all)) {
        m_windows1252 = true;
        m_source = DecodePageText(all);
        m_sourceIsPieces = false;
    } else if (all.substr(0, 3) == "\xEF\xBB\xBF") {
        m_source = std::string(all.substr(3));
        m_sourceIsPieces = false;
    }
    m_partCount = 1;
    m_open.clear();
    // Parts parsed before keep what the parent knows of their pictures: the same
    // addresses in the same order get the same cookies.
    std::vector<PaneImage> before = std::move(m_images);
    Parse();
    std::vector<bool> used(before.size(), false);
    for (PaneImage& now : m_images)
        for (size_t k = 0; k < before.size(); ++k)
            if (!used[k] && before[k].src == now.src && !before[k].background) {
                used[k] = true;
                now.cookie = before[k].cookie;
                now.state = before[k].state;
                now.bitmap = before[k].bitmap;
                now.reported = before[k].reported;
                break;
            }
    for (size_t k = 0; k < before.size(); ++k)
        if (!used[k] && before[k].background)
            m_images.push_back(std::move(before[k])); // the sheets name them again
    m_complete = true;                                // styled and built whole, nothing left open
    Style(width);
    Complete();
}

void EnginePaneDocument::Complete() {
    m_complete = true;
    m_open.clear();
    if (m_windows1252 && m_sourceIsPieces) {
        m_source = Windows1252ToUtf8(m_pieces);
        m_sourceIsPieces = false;
    } else if (m_sourceIsPieces && m_parsedTo == 3 && m_partCount > 1) {
        m_source = m_pieces.substr(3); // without its byte-order mark
        m_sourceIsPieces = false;
    }
    m_fieldNodes.clear();
    m_forms = ScanEngineForms(*m_doc, &m_fieldNodes, &m_formless, &m_formlessNodes);
    m_fieldPlaces.clear();
    m_placedLayout = ~0u;
    m_parts = PageParts(kMaxNesting); // its positions are no longer needed
}

namespace {
// The parser's tree is many small blocks, freed at once after each part is copied into
// the document; the heap keeps those pages though nothing uses them, and what is built
// next (styles, boxes, lines) comes mostly from mapped stores of its own. Handing the
// free pages back keeps a page's peak at what it holds.
void ReturnParserPages() {
    malloc_trim(0);
}
} // namespace

void EnginePaneDocument::Parse() {
    m_grower.reset();
    m_tree.reset();
    ++m_treeCount;
    m_styles.reset();
    m_parsedStyles.clear(); // of the elements of the document before
    // The parts parsed before go first: the page is not held twice while it is parsed.
    m_doc.reset();
    const std::string& text = Source();
    // Elements nested deeper than the cap become text before parsing, as in the
    // litehtml pane: the parser's time grows with the square of the depth left open.
    if (m_sourceIsPieces) {
        // The scan the parts took goes on to the end (the text is the pieces as they came).
        m_parts.Scan(text, true);
        std::string limited;
        m_doc = std::make_unique<engine::Document>(engine::Document::Parse(
            m_parts.Limited(text, 0, text.size(), limited) ? std::string_view(limited)
                                                           : std::string_view(text)));
    } else {
        m_doc = std::make_unique<engine::Document>(
            engine::Document::Parse(LimitNesting(text, kMaxNesting)));
    }
    ReturnParserPages();
    Scan();
}

bool EnginePaneDocument::OpenPathPlain() const {
    namespace T = engine::Tag;
    for (engine::NodeId n : m_open)
        switch (m_doc->tag(n)) {
        case T::html:
        case T::body:
        case T::div:
        case T::section:
        case T::article:
        case T::main:
        case T::center:
        case T::header:
        case T::footer:
        case T::nav:
        case T::aside:
        case T::figure:
        case T::ul:
        case T::ol:
        case T::li:
        case T::dl:
        case T::dd:
        case T::dt:
        case T::address:
        case T::form:
        case T::blockquote:
            break;
        default:
            return false;
        }
    return !m_open.empty();
}

void EnginePaneDocument::FirstPart(std::string_view part, int width) {
    m_grower.reset();
    m_tree.reset();
    ++m_treeCount;
    m_styles.reset();
    m_parsedStyles.clear(); // of the elements of the document before
    m_doc = std::make_unique<engine::Document>(engine::Document::ParseFirst(part, m_open));
    ReturnParserPages();
    if (m_ended)
        m_doc->Reserve(m_pieces.size());
    m_partCount = 1;
    if (!OpenPathPlain())
        m_partsFailed = true; // shown as far as it came; the page is parsed whole at its end
    Scan();
    Style(width);
}

void EnginePaneDocument::NextPart(std::string_view part, int width) {
    const engine::NodeId first = static_cast<engine::NodeId>(m_doc->size());
    if (m_ended)
        m_doc->Reserve(m_pieces.size() - m_parsedTo);
    const bool appended = m_doc->AppendPart(part, m_open);
    ReturnParserPages();
    if (!appended) {
        m_partsFailed = true;
        return;
    }
    ++m_partCount;
    if (!OpenPathPlain())
        m_partsFailed = true;
    Scan(first);
    // A style sheet in this part restyles the whole page.
    for (engine::NodeId n = first; n < m_doc->size(); ++n)
        if (m_doc->is_element(n) &&
            (m_doc->tag(n) == engine::Tag::style || m_doc->tag(n) == engine::Tag::link)) {
            Style(width);
            return;
        }
    m_styles->Continue();
    AddBackgrounds(first);
    std::vector<engine::BoxId> grown;
    if (!m_grower->Append(first, m_open, grown)) {
        Style(width);
        return;
    }
    LayoutGrown(width, grown);
}

void EnginePaneDocument::Scan(engine::NodeId from) {
    const engine::Document& doc = *m_doc;
    if (from == 0) {
        m_images.clear();
        m_imageOfNode.clear();
        m_links.clear();
        m_linkNodes.clear();
        m_anchors.clear();
        m_title.clear();
        m_baseHref.clear();
    }
    // Nodes are numbered in document order.
    for (engine::NodeId n = from; n < doc.size(); ++n) {
        if (!doc.is_element(n))
            continue;
        const engine::TagId tag = doc.tag(n);
        std::string id = AttrText(doc, n, engine::Attr::id);
        if (!id.empty())
            m_anchors.emplace(id, n);
        // <object> of a picture type shows the picture its data names, as <img> does.
        const bool object_image =
            tag == engine::Tag::object &&
            Lower(AttrText(doc, n, engine::Attr::type)).rfind("image/", 0) == 0;
        if (tag == engine::Tag::img || object_image) {
            PaneImage image;
            image.src = object_image ? AttrText(doc, n, doc.find_attr("data"))
                                     : AttrText(doc, n, engine::Attr::src);
            if (image.src.empty() || m_images.size() >= kMaxImages)
                continue;
            image.cookie = m_nextCookie++;
            image.alt = object_image ? FallbackText(doc, n) : AttrText(doc, n, engine::Attr::alt);
            image.attrWidth = AttrInt(doc, n, engine::Attr::width);
            image.attrHeight = AttrInt(doc, n, engine::Attr::height);
            m_imageOfNode[n] = m_images.size();
            m_images.push_back(std::move(image));
        } else if (tag == engine::Tag::a) {
            std::string name = AttrText(doc, n, engine::Attr::name);
            if (!name.empty())
                m_anchors.emplace(name, n);
            if (auto href = doc.attr(n, engine::Attr::href)) {
                m_links.emplace_back(*href);
                m_linkNodes.push_back(n);
            }
        } else if (tag == engine::Tag::title && m_title.empty()) {
            std::string text;
            for (engine::NodeId c : doc.children(n))
                text += doc.text(c);
            m_title = CollapseSpaces(text);
        } else if (tag == engine::Tag::base && m_baseHref.empty()) {
            std::string href = Trim(AttrText(doc, n, engine::Attr::href));
            if (!href.empty())
                m_baseHref = ResolvePageUrl(m_baseUrl, href);
        }
    }
}

std::string EnginePaneDocument::PageBase() const {
    return !m_baseHref.empty() ? m_baseHref : m_baseUrl;
}

PaneSheet* EnginePaneDocument::SheetFor(const std::string& url) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.url == url)
            return &sheet;
    if (m_sheets.size() >= kMaxSheets)
        return nullptr;
    PaneSheet sheet = NewPaneSheet(url, m_nextSheetCookie++);
    m_sheets.push_back(std::move(sheet));
    return &m_sheets.back();
}

const engine::StyleSheet& EnginePaneDocument::ParsedStyle(engine::NodeId element,
                                                          std::string_view css) {
    std::unique_ptr<engine::StyleSheet>& parsed = m_parsedStyles[element];
    if (!parsed)
        parsed = std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(css));
    return *parsed;
}

const engine::StyleSheet& EnginePaneDocument::ParsedSheet(const PaneSheet& sheet) {
    std::unique_ptr<engine::StyleSheet>& parsed = m_parsedSheets[sheet.url];
    if (!parsed) // a sheet's text never changes once it has come
        parsed = std::make_unique<engine::StyleSheet>(engine::StyleSheet::Parse(sheet.text));
    return *parsed;
}

void EnginePaneDocument::AddSheet(const engine::StyleSheet& sheet, const std::string& url,
                                  const std::string& media,
                                  std::vector<const engine::MediaQueryList*> imports, int depth,
                                  std::vector<engine::AuthorSheet>& out) {
    // An @import applies before the sheet that names it, relative to that sheet, and only
    // where its media list (and those above it) matches.
    const std::string base = url.empty() ? PageBase() : url;
    for (const engine::ImportRule& rule : sheet.imports) {
        // An import only a printer would use is not even fetched, as a print-only <link>.
        const auto& queries = rule.media.queries;
        if (!queries.empty() && std::all_of(queries.begin(), queries.end(),
                                            [](const auto& q) { return q.never && !q.negated; }))
            continue;
        std::string absolute = ResolvePageUrl(base, Trim(rule.url));
        if (absolute.empty())
            continue;
        const PaneSheet* imported = SheetFor(absolute); // only until the next SheetFor
        if (imported && imported->state == PaneSheet::State::Loaded && depth < kMaxImportDepth) {
            std::vector<const engine::MediaQueryList*> under = imports;
            under.push_back(&rule.media);
            AddSheet(ParsedSheet(*imported), absolute, media, std::move(under), depth + 1, out);
        }
    }
    engine::AuthorSheet entry;
    entry.sheet = &sheet;
    entry.media = media;
    entry.base_url = url;
    if (!imports.empty()) { // the import that named it, and those above that one
        entry.import_media = imports.back();
        imports.pop_back();
        entry.outer_import_media = std::move(imports);
    }
    out.push_back(std::move(entry));
}

void EnginePaneDocument::Style(int width) {
    if (!m_doc)
        return;
    m_grower.reset();
    m_tree.reset();
    ++m_treeCount;
    m_styles.reset();
    std::vector<engine::AuthorSheet> sheets;
    for (const engine::PageSheet& ps : engine::FindPageSheets(*m_doc)) {
        const std::string media = Lower(Trim(ps.media));
        if (!ps.is_link) {
            AddSheet(ParsedStyle(ps.element, ps.text), std::string(), media, {}, 0, sheets);
            continue;
        }
        // CSS only, and only sheets a screen uses.
        std::string type = Lower(Trim(AttrText(*m_doc, ps.element, engine::Attr::type)));
        if (!type.empty() && type.compare(0, 8, "text/css") != 0)
            continue;
        if (!media.empty() && media.find("screen") == std::string::npos &&
            media.find("all") == std::string::npos)
            continue;
        std::string absolute = ResolvePageUrl(PageBase(), Trim(ps.href));
        if (absolute.empty())
            continue;
        const PaneSheet* sheet = SheetFor(absolute);
        if (sheet && sheet->state == PaneSheet::State::Loaded)
            AddSheet(ParsedSheet(*sheet), absolute, media, {}, 0, sheets);
    }
    engine::StyleOptions options;
    options.viewport_width = float(m_viewWidth);
    options.viewport_height = float(m_viewHeight);
    options.zoom = float(m_zoom) / 100.f;
    options.base_url = PageBase();
    m_fontMetrics.Use(m_measurer);
    options.metrics = &m_fontMetrics;
    m_styles = std::make_unique<engine::DocumentStyler>(*m_doc, sheets, options);
    // A rule that matches by what follows an element would be wrong on the part that has
    // come: the rest of the page is then parsed whole once it is in.
    if (!m_complete && m_styles->LooksAhead())
        m_partsFailed = true;
    AddBackgrounds(0);
    m_tree = std::make_unique<engine::BoxTree>();
    m_grower = std::make_unique<engine::GrowingBoxTree>(*m_doc, m_styles->styles(), *m_tree);
    m_grower->Build(m_complete ? std::vector<engine::NodeId>{} : m_open);
    ++m_treeCount;
    LayoutGrown(width, {});
}

void EnginePaneDocument::AddBackgrounds(engine::NodeId from) {
    // Background images of the page and its sheets come through the same cookies as the
    // pictures, after them, once per address.
    const engine::DocumentStyles& styles = m_styles->styles();
    for (engine::NodeId n = from; n < m_doc->size(); ++n) {
        const engine::ComputedStyle* s = m_doc->is_element(n) ? styles.style(n) : nullptr;
        if (!s || s->background_image.empty())
            continue;
        const std::string& src = s->background_image;
        bool known = std::any_of(m_images.begin(), m_images.end(),
                                 [&src](const PaneImage& i) { return i.src == src; });
        if (known || m_images.size() >= kMaxImages)
            continue;
        PaneImage image;
        image.cookie = m_nextCookie++;
        image.src = src;
        image.background = true;
        m_images.push_back(std::move(image));
    }
}

engine::LayoutOptions EnginePaneDocument::LayoutOptionsFor(int width) {
    engine::LayoutOptions options;
    options.viewport_width = float(std::max(width, 50));
    options.viewport_height = float(m_viewHeight);
    options.measurer = m_measurer;
    options.replaced = this;
    options.box_layouts = m_countLayouts ? &m_boxLayouts : nullptr;
    return options;
}

void EnginePaneDocument::Layout(int width) {
    ++m_layoutCount;
    if (!m_tree || m_tree->size() == 0)
        return;
    engine::LayoutOptions options = LayoutOptionsFor(width);
    engine::LayoutTree(*m_tree, options);
    MeasureContent();
}

void EnginePaneDocument::LayoutGrown(int width, const std::vector<engine::BoxId>& grown) {
    ++m_layoutCount;
    if (!m_tree || m_tree->size() == 0)
        return;
    engine::LayoutOptions options = LayoutOptionsFor(width);
    std::vector<engine::BoxId> open =
        m_complete ? std::vector<engine::BoxId>{} : m_grower->OpenBoxes();
    engine::LayoutGrownTree(*m_tree, options, grown, open);
    MeasureContent();
}

void EnginePaneDocument::MeasureContent() {
    // The page reaches as far as its boxes and its lines do, and sideways as far as its
    // text does (a long word overflows its block). A glyph's ascent above a tight line
    // adds nothing, and neither does the room the paint walk's extents keep around text.
    // What a box clipping its overflow holds (a wide code listing that scrolls in its own
    // frame) stays inside it and widens nothing.
    float bottom = 0, right = 0;
    std::vector<engine::BoxId> stack{m_tree->root()};
    while (!stack.empty()) {
        const engine::Box& b = m_tree->box(stack.back());
        stack.pop_back();
        right = std::max(right, b.x + b.width);
        if (b.kind != engine::BoxKind::Text && b.kind != engine::BoxKind::Inline &&
            b.kind != engine::BoxKind::LineBreak)
            bottom = std::max(bottom, b.y + b.height);
        const bool clips = !b.anonymous() && b.kind != engine::BoxKind::Inline &&
                           b.kind != engine::BoxKind::Text && b.parent != engine::kNoBox &&
                           b.parent != m_tree->root() &&
                           (b.style->overflow_x != engine::Overflow::Visible ||
                            b.style->overflow_y != engine::Overflow::Visible);
        if (clips)
            continue;
        for (uint32_t l = b.first_line; l < b.first_line + b.line_count; ++l)
            bottom = std::max(bottom, m_tree->lines()[l].y + m_tree->lines()[l].height);
        for (engine::BoxId c = b.first_child; c != engine::kNoBox; c = m_tree->box(c).next_sibling)
            stack.push_back(c);
    }
    const engine::Box& root = m_tree->box(m_tree->root());
    bottom = std::max(bottom, root.y + root.height + root.margin.bottom);
    m_contentHeight = static_cast<int>(std::ceil(std::min(bottom, 1e8f)));
    m_contentWidth = static_cast<int>(std::ceil(std::min(right, 1e8f)));
}

void EnginePaneDocument::Restyle(int width) {
    m_restylePending = false;
    if (m_ended && m_doc)
        Style(width);
}

void EnginePaneDocument::SetZoom(int percent) {
    m_zoom = std::clamp(percent, 30, 300);
}

std::vector<PaneSheet> EnginePaneDocument::TakeSheetRequests() {
    std::vector<PaneSheet> out;
    for (PaneSheet& sheet : m_sheets)
        if (!sheet.reported && sheet.state == PaneSheet::State::Pending) {
            sheet.reported = true;
            out.push_back(sheet);
        }
    return out;
}

bool EnginePaneDocument::SheetArrived(uint32_t cookie, std::string_view text) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.cookie == cookie && sheet.state == PaneSheet::State::Pending) {
            sheet.text.assign(text.data(), std::min<size_t>(text.size(), kMaxSheetBytes));
            sheet.state = PaneSheet::State::Loaded;
            m_restylePending = true;
            return true;
        }
    return false;
}

bool EnginePaneDocument::SheetFailed(uint32_t cookie) {
    for (PaneSheet& sheet : m_sheets)
        if (sheet.cookie == cookie && sheet.state == PaneSheet::State::Pending) {
            sheet.state = PaneSheet::State::Failed;
            m_restylePending = true;
            return true;
        }
    return false;
}

int EnginePaneDocument::ActiveSheetFetches() const {
    return static_cast<int>(std::count_if(m_sheets.begin(), m_sheets.end(), [](const PaneSheet& s) {
        return s.state == PaneSheet::State::Pending;
    }));
}

std::vector<PaneImage> EnginePaneDocument::TakeImageRequests() {
    std::vector<PaneImage> out;
    for (PaneImage& image : m_images)
        if (!image.reported) {
            image.reported = true;
            out.push_back(image);
        }
    return out;
}

bool EnginePaneDocument::ImageChangesLayout(uint32_t cookie) const {
    for (const PaneImage& image : m_images)
        if (image.cookie == cookie)
            return !image.background && !(image.attrWidth > 0 && image.attrHeight > 0);
    return false;
}

bool EnginePaneDocument::SizedByStyle(size_t image) const {
    // A picture whose box has a width and a height in pixels takes that room whatever
    // its own size: it is drawn into it, the page is not laid out again.
    if (!m_styles)
        return false;
    for (const auto& [node, index] : m_imageOfNode)
        if (index == image) {
            const engine::ComputedStyle* s = m_styles->styles().style(node);
            return s && s->width.is_fixed() && !s->width.has_percent() && s->height.is_fixed() &&
                   !s->height.has_percent();
        }
    return false;
}

bool EnginePaneDocument::SetImage(uint32_t cookie, std::shared_ptr<Bitmap> bitmap, bool* resized) {
    for (PaneImage& image : m_images)
        if (image.cookie == cookie) {
            if (resized) {
                // The size layout took for a picture still to come: its width and height
                // attributes. A background sizes no box.
                const bool sized = image.state == PaneImage::State::Pending &&
                                   image.attrWidth > 0 && image.attrHeight > 0;
                *resized = !image.background &&
                           !(sized && bitmap && bitmap->width == image.attrWidth &&
                             bitmap->height == image.attrHeight) &&
                           !SizedByStyle(static_cast<size_t>(&image - m_images.data()));
            }
            image.bitmap = std::move(bitmap);
            image.state = PaneImage::State::Shown;
            return true;
        }
    return false;
}

bool EnginePaneDocument::FailImage(uint32_t cookie) {
    for (PaneImage& image : m_images)
        if (image.cookie == cookie) {
            image.state = PaneImage::State::Failed;
            image.bitmap.reset();
            return true;
        }
    return false;
}

const PaneImage* EnginePaneDocument::ImageOfElement(engine::NodeId element) const {
    auto it = m_imageOfNode.find(element);
    return it == m_imageOfNode.end() ? nullptr : &m_images[it->second];
}

engine::ReplacedSize EnginePaneDocument::SizeOf(engine::NodeId element) {
    const engine::Document& doc = *m_doc;
    engine::FontDesc font{"sans-serif", 13.f * float(m_zoom) / 100.f};
    if (const PaneImage* image = ImageOfElement(element)) {
        if (image->state == PaneImage::State::Shown && image->bitmap)
            return {float(image->bitmap->width), float(image->bitmap->height), true};
        if (image->attrWidth || image->attrHeight)
            return {float(image->attrWidth ? image->attrWidth : image->attrHeight),
                    float(image->attrHeight ? image->attrHeight : image->attrWidth), true};
        if (image->state == PaneImage::State::Failed && !image->alt.empty()) {
            // A failed picture without a size gives way to its alt text, in a frame.
            engine::FontMetrics m = m_measurer->Metrics(font);
            return {std::min(m_measurer->Width(font, image->alt) + 8, 2000.f),
                    std::ceil(m.ascent + m.descent) + 4, true};
        }
        return {20, 20, true}; // a placeholder until the picture or its failure arrives
    }
    // Form controls: the sizes of the toolkit's widgets the pane puts there.
    const engine::TagId tag = doc.tag(element);
    const float line =
        std::ceil(m_measurer->Metrics(font).ascent + m_measurer->Metrics(font).descent);
    if (tag == engine::Tag::input) {
        std::string type = Lower(AttrText(doc, element, engine::Attr::type));
        if (type == "hidden")
            return {0, 0, true};
        if (type == "checkbox" || type == "radio")
            return {13, 13, true};
        if (type == "submit" || type == "reset" || type == "button") {
            std::string label = AttrText(doc, element, engine::Attr::value);
            if (label.empty())
                label = type == "reset" ? "Reset" : type == "submit" ? "Submit" : "";
            return {m_measurer->Width(font, label) + 16, line + 8, true};
        }
        int size = AttrInt(doc, element, doc.find_attr("size"));
        return {size > 0 ? std::min(size, 200) * 7.f + 8 : 150.f, line + 8, true};
    }
    if (tag == engine::Tag::select)
        return {120, line + 8, true};
    if (tag == engine::Tag::textarea) {
        int cols = AttrInt(doc, element, engine::Attr::cols),
            rows = AttrInt(doc, element, engine::Attr::rows);
        return {(cols > 0 ? std::min(cols, 200) : 20) * 7.f + 8,
                (rows > 0 ? std::min(rows, 100) : 2) * line + 8, true};
    }
    if (tag == engine::Tag::button) // its padding and border are the page's
        return {std::min(m_measurer->Width(font, CollapseSpaces(EngineElementText(doc, element))),
                         2000.f),
                line, true};
    return {0, 0, false};
}

int EnginePaneDocument::AnchorY(const std::string& name) const {
    auto it = m_anchors.find(name);
    if (it == m_anchors.end() || !m_tree)
        return -1;
    engine::NodeRect r = engine::RectOfNode(*m_tree, it->second);
    if (!r.found) {
        // An empty <a name> has no box of its own: the first box after it marks the place.
        for (engine::NodeId n = it->second + 1; n < m_doc->size() && !r.found; ++n)
            r = engine::RectOfNode(*m_tree, n);
        if (!r.found)
            return 0;
    }
    return std::max(0, static_cast<int>(r.y));
}

engine::Color EnginePaneDocument::CanvasColour() const {
    if (m_tree && m_tree->size()) {
        const engine::Color canvas = engine::CanvasColor(*m_tree);
        if (!canvas.transparent())
            return canvas;
    }
    return engine::Color::Rgb(255, 255, 255);
}

const engine::PaintIndex* EnginePaneDocument::Index() const {
    if (!m_tree)
        return nullptr;
    if (m_indexedTree != m_tree.get() || m_indexedLayout != m_layoutCount ||
        m_indexedSize != m_tree->size()) {
        m_paintIndex.Build(*m_tree);
        m_indexedTree = m_tree.get();
        m_indexedLayout = m_layoutCount;
        m_indexedSize = m_tree->size();
    }
    return &m_paintIndex;
}

engine::PaintList EnginePaneDocument::Paint(float x, float y, float w, float h, float sx,
                                            float sy) const {
    if (!m_tree || m_tree->size() == 0)
        return {};
    engine::PaintOptions po;
    po.region = {x, y, w, h};
    po.scroll_x = sx;
    po.scroll_y = sy;
    po.index = Index();
    return engine::BuildPaintList(*m_tree, po);
}

std::string EnginePaneDocument::LinkAt(float x, float y, size_t* index) const {
    if (!m_tree || m_tree->size() == 0)
        return {};
    engine::HitResult hit = engine::HitTest(*m_tree, x, y, 0, 0, Index());
    engine::NodeId link =
        hit.node == engine::kNoNode ? engine::kNoNode : engine::LinkAt(*m_doc, hit.node);
    if (link == engine::kNoNode)
        return {};
    auto it = std::find(m_linkNodes.begin(), m_linkNodes.end(), link);
    if (it == m_linkNodes.end())
        return {}; // an <area>: not among the page's links
    if (index)
        *index = static_cast<size_t>(it - m_linkNodes.begin());
    return m_links[static_cast<size_t>(it - m_linkNodes.begin())];
}

std::string EnginePaneDocument::ImageAt(float x, float y) const {
    if (!m_tree || m_tree->size() == 0)
        return {};
    engine::HitResult hit = engine::HitTest(*m_tree, x, y, 0, 0, Index());
    auto it = m_imageOfNode.find(hit.element);
    return it == m_imageOfNode.end() || it->second >= m_images.size() ? std::string()
                                                                      : m_images[it->second].src;
}

std::string EnginePaneDocument::PlainText() const {
    if (!m_doc || !m_styles)
        return {};
    const engine::DocumentStyles& styles = m_styles->styles();
    const engine::Document& doc = *m_doc;
    std::string text;
    // Depth first in document order; hidden subtrees are skipped whole.
    std::vector<engine::NodeId> stack{doc.root()};
    while (!stack.empty()) {
        engine::NodeId n = stack.back();
        stack.pop_back();
        if (doc.is_text(n)) {
            text += doc.text(n);
            continue;
        }
        if (doc.is_element(n)) {
            const engine::ComputedStyle* s = styles.style(n);
            const engine::TagId tag = doc.tag(n);
            if ((s && s->display == engine::Display::None) || tag == engine::Tag::head ||
                tag == engine::Tag::script || tag == engine::Tag::style)
                continue;
        }
        for (engine::NodeId c = doc.node(n).last_child; c != engine::kNoNode;
             c = doc.node(c).prev_sibling)
            stack.push_back(c);
    }
    return CollapseSpaces(text);
}
