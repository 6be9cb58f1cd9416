// The page engine shared by the panes: pieces, decoding, litehtml layout, page scan.
#include "platform/html/pane_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/text.h"

namespace {
constexpr int kMaxNesting = 400;
// Layout memory grows with the number of words (about 120 bytes of memory per byte of
// text): beyond this the rest of a page is not laid out, and the page says so.
constexpr size_t kMaxLayoutBytes = 2 * 1024 * 1024;

std::string CutForLayout(const std::string& page) {
    if (page.size() <= kMaxLayoutBytes)
        return page;
    size_t cut = page.rfind('<', kMaxLayoutBytes);
    if (cut == std::string::npos || cut < kMaxLayoutBytes / 2)
        cut = kMaxLayoutBytes;
    while (cut > 0 && (static_cast<unsigned char>(page[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    std::string out = page.substr(0, cut);
    out += "<hr><p><i>The rest of this page (" + std::to_string((page.size() - cut) / 1024) +
           " KB) is too long to be shown.</i></p>";
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Attr(const litehtml::element::ptr& el, const char* name) {
    const char* v = el->get_attr(name);
    return v ? std::string(v) : std::string();
}

int AttrInt(const litehtml::element::ptr& el, const char* name) {
    const char* v = el->get_attr(name);
    if (!v)
        return 0;
    long n = std::strtol(v, nullptr, 10);
    return (n > 0 && n < 100000) ? static_cast<int>(n) : 0;
}

std::string ElementText(const litehtml::element::ptr& el) {
    litehtml::tstring text;
    el->get_text(text);
    return text;
}

std::string Collapse(const std::string& s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            space = !out.empty();
        } else {
            if (space)
                out += ' ';
            space = false;
            out += c;
        }
    }
    return out;
}
} // namespace

PaneDocument::PaneDocument() {
    m_context.load_master_stylesheet(PaneMasterStyleSheet());
}

PaneDocument::~PaneDocument() {
    m_doc.reset();
}

void PaneDocument::Clear() {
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
}

void PaneDocument::AddText(std::string_view bytes) {
    m_pieces.append(bytes);
}

void PaneDocument::AddTextWide(std::u16string_view text) {
    m_pieces += WideToAnsi(text);
}

void PaneDocument::End(int width) {
    m_source = DecodePageText(m_pieces, &m_windows1252);
    m_pieces.clear();
    m_pieces.shrink_to_fit();
    std::string limited = LimitNesting(CutForLayout(m_source), kMaxNesting);
    m_images.clear();
    m_links.clear();
    m_linkElements.clear();
    m_forms.clear();
    m_anchors.clear();
    m_title.clear();
    m_doc = litehtml::document::createFromUTF8(limited.c_str(), this, &m_context);
    m_ended = true;
    if (!m_doc)
        return;
    if (m_doc->root())
        Scan(m_doc->root(), -1);
    Layout(width);
}

void PaneDocument::Layout(int width) {
    if (m_doc)
        m_doc->render(std::max(width, 50));
}

void PaneDocument::Scan(const litehtml::element::ptr& root, int formIndex) {
    // Depth-first in document order, with an explicit stack.
    struct Item {
        litehtml::element::ptr el;
        int form;
    };
    std::vector<Item> stack{{root, formIndex}};
    while (!stack.empty()) {
        Item item = stack.back();
        stack.pop_back();
        const litehtml::element::ptr& el = item.el;
        int form = item.form;
        const char* tagName = el->get_tagName();
        std::string tag = tagName ? Lower(tagName) : std::string();
        if (!tag.empty()) {
            std::string id = Attr(el, "id");
            if (!id.empty() && !m_anchors.count(id))
                m_anchors[id] = el;
        }
        if (tag == "img") {
            PaneImage image;
            image.cookie = m_nextCookie++;
            image.src = Attr(el, "src");
            image.alt = Attr(el, "alt");
            image.attrWidth = AttrInt(el, "width");
            image.attrHeight = AttrInt(el, "height");
            if (!image.src.empty())
                m_images.push_back(std::move(image));
        } else if (tag == "a") {
            std::string name = Attr(el, "name");
            if (!name.empty() && !m_anchors.count(name))
                m_anchors[name] = el;
            if (el->get_attr("href")) {
                m_links.push_back(Attr(el, "href"));
                m_linkElements.push_back(el);
            }
        } else if (tag == "form") {
            PaneForm f;
            f.action = Attr(el, "action");
            f.method = Lower(Attr(el, "method")) == "post" ? "post" : "get";
            m_forms.push_back(std::move(f));
            form = static_cast<int>(m_forms.size()) - 1;
        } else if (form >= 0 &&
                   (tag == "input" || tag == "select" || tag == "textarea" || tag == "button")) {
            FormField field;
            field.element = el;
            field.name = Attr(el, "name");
            field.disabled = el->get_attr("disabled") != nullptr;
            using K = FormField::Kind;
            if (tag == "input") {
                std::string type = Lower(Attr(el, "type"));
                field.kind = type == "password"   ? K::Password
                             : type == "hidden"   ? K::Hidden
                             : type == "checkbox" ? K::CheckBox
                             : type == "radio"    ? K::Radio
                             : type == "submit"   ? K::Submit
                             : type == "reset"    ? K::Reset
                             : type == "button"   ? K::Button
                             : type == "image"    ? K::Image
                             : type == "file"     ? K::File
                                                  : K::Text;
                field.value = Attr(el, "value");
                field.checked = el->get_attr("checked") != nullptr;
                if (field.kind == K::Submit)
                    field.label = field.value.empty() ? "Submit" : field.value;
                else if (field.kind == K::Reset)
                    field.label = field.value.empty() ? "Reset" : field.value;
                else if (field.kind == K::Button || field.kind == K::Image)
                    field.label = field.value.empty() ? Attr(el, "alt") : field.value;
            } else if (tag == "button") {
                std::string type = Lower(Attr(el, "type"));
                field.kind = type == "reset" ? K::Reset : type == "button" ? K::Button : K::Submit;
                field.value = Attr(el, "value");
                field.label = Collapse(ElementText(el));
            } else if (tag == "textarea") {
                field.kind = K::TextArea;
                field.value = ElementText(el);
                if (!field.value.empty() && field.value[0] == '\n')
                    field.value.erase(0, 1);
            } else {
                field.kind = K::Select;
                field.multiple = el->get_attr("multiple") != nullptr;
                std::vector<litehtml::element::ptr> options;
                std::vector<litehtml::element::ptr> walk{el};
                while (!walk.empty()) {
                    auto e = walk.back();
                    walk.pop_back();
                    for (int i = static_cast<int>(e->get_children_count()) - 1; i >= 0; --i) {
                        auto child = e->get_child(i);
                        const char* n = child->get_tagName();
                        if (n && Lower(n) == "option")
                            options.push_back(child);
                        else
                            walk.push_back(child);
                    }
                }
                // `walk` visits children last-first; reverse to document order.
                std::reverse(options.begin(), options.end());
                for (const auto& o : options) {
                    FormOption option;
                    option.text = Collapse(ElementText(o));
                    option.value = o->get_attr("value") ? Attr(o, "value") : option.text;
                    option.selected = o->get_attr("selected") != nullptr;
                    field.options.push_back(std::move(option));
                }
                if (!field.multiple) {
                    bool seen = false; // a single select keeps only its last selected option
                    for (auto it = field.options.rbegin(); it != field.options.rend(); ++it) {
                        if (it->selected && seen)
                            it->selected = false;
                        seen = seen || it->selected;
                    }
                }
            }
            m_forms[form].fields.push_back(std::move(field));
            if (tag == "select" || tag == "textarea")
                continue; // their content is no further field
        }
        for (int i = static_cast<int>(el->get_children_count()) - 1; i >= 0; --i)
            stack.push_back(Item{el->get_child(i), form});
    }
    // A radio group keeps one checked button: the last one the page checked.
    for (PaneForm& f : m_forms) {
        for (size_t i = 0; i < f.fields.size(); ++i) {
            if (f.fields[i].kind != FormField::Kind::Radio || !f.fields[i].checked)
                continue;
            for (size_t k = 0; k < i; ++k)
                if (f.fields[k].kind == FormField::Kind::Radio &&
                    f.fields[k].name == f.fields[i].name)
                    f.fields[k].checked = false;
        }
    }
}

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
    return std::max(0, pos.y);
}

int PaneDocument::ContentHeight() const {
    return m_doc ? m_doc->height() : 0;
}
int PaneDocument::ContentWidth() const {
    return m_doc ? m_doc->width() : 0;
}

std::string PaneDocument::PlainText() const {
    if (!m_doc || !m_doc->root())
        return {};
    std::string text;
    std::vector<litehtml::element::ptr> stack{m_doc->root()};
    while (!stack.empty()) {
        auto el = stack.back();
        stack.pop_back();
        if (el->get_display() == litehtml::display_none)
            continue;
        size_t n = el->get_children_count();
        if (n == 0) {
            litehtml::tstring t;
            el->get_text(t);
            text += t;
            continue;
        }
        for (int i = static_cast<int>(n) - 1; i >= 0; --i)
            stack.push_back(el->get_child(i));
    }
    return Collapse(text);
}

bool PaneDocument::FindField(const litehtml::element::ptr& el, size_t& form, size_t& field) const {
    for (size_t f = 0; f < m_forms.size(); ++f)
        for (size_t i = 0; i < m_forms[f].fields.size(); ++i)
            if (m_forms[f].fields[i].element == el) {
                form = f;
                field = i;
                return true;
            }
    return false;
}

litehtml::uint_ptr PaneDocument::create_font(const litehtml::tchar_t* faceName, int size,
                                             int weight, litehtml::font_style italic,
                                             unsigned int decoration, litehtml::font_metrics* fm) {
    auto* font = new FixedFont;
    font->size = std::clamp(size, 4, 200);
    font->bold = weight >= 600;
    font->italic = italic == litehtml::fontStyleItalic;
    font->mono = faceName && std::strstr(faceName, "mono") != nullptr;
    font->decoration = decoration;
    if (fm) {
        fm->ascent = font->size;
        fm->descent = font->size / 4 + 1;
        fm->height = fm->ascent + fm->descent;
        fm->x_height = font->size / 2;
        fm->draw_spaces = decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(font);
}

void PaneDocument::delete_font(litehtml::uint_ptr hFont) {
    delete reinterpret_cast<FixedFont*>(hFont);
}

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
    if (image && image->state == PaneImage::State::Shown && image->bitmap) {
        sz.width = image->bitmap->width;
        sz.height = image->bitmap->height;
    } else if (image && (image->attrWidth || image->attrHeight)) {
        sz.width = image->attrWidth ? image->attrWidth : image->attrHeight;
        sz.height = image->attrHeight ? image->attrHeight : image->attrWidth;
    } else {
        sz.width = 20; // a small placeholder until the picture or its failure arrives
        sz.height = 20;
    }
}

void PaneDocument::set_caption(const litehtml::tchar_t* caption) {
    m_title = caption ? caption : "";
}

void PaneDocument::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) {
    if (onAnchorClick && url)
        onAnchorClick(url);
}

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
