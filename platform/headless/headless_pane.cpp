// The headless HTML pane: records every message and parses and lays out the page on the
// page engine, as the display pane does.
#include <memory>

#include "platform/headless/headless.h"
#include "platform/headless/headless_events.h"
#include "platform/headless/headless_pane_find.h"
#include "platform/html/engine_pane_document.h"
#include "platform/text.h"

namespace {
// Stands in for a display pane: messages from the program feed a page document, and the pane
// reports back to its parent through notifications. Text pieces are added and laid out as they
// arrive, the end of source completes the page, and pending image and style sheet requests then go
// to the parent, whose answers come back as messages carrying the same cookie. Tests read the page
// through the const accessors and act as a user through the link, form and find methods. Each
// handler works on the one document in m_doc, and the window system receives the event lines and
// decides whether messages are recorded.
class RecordingPane : public HeadlessHtmlPane {
    using FindZoom = HeadlessPaneFind;

  public:
    // The handlers are installed here, before the window is created, so messages that arrive
    // during creation already find them.
    explicit RecordingPane(HeadlessWindowSystem& system)
        : m_system(system), m_findZoom(*this, m_doc, [this](const std::string& e) { Event(e); }) {
        // Starts a new page. The records are cleared before this message is recorded, so it stands
        // first in the list. The shrink setting is not touched and carries over from page to page.
        OnMessage(WM_SETTEXT, [this](WParam, LParam) {
            m_records.clear(); // the record covers the current page only
            Record({WM_SETTEXT, {}});
            m_doc.Clear();
            m_scrolledTo.clear();
            m_scrollFound = false;
            m_findZoom.Cleared();
            Event("settext");
            return 1;
        });
        OnMessage(DTM_ADDTEXT, [this](WParam, LParam l) {
            const char* text = reinterpret_cast<const char*>(l);
            // The piece is read where it lies: the page is copied once, into the document.
            std::string_view piece = text ? text : "";
            if (m_system.KeepsRecords())
                Record({DTM_ADDTEXT, std::string(piece)});
            m_doc.AddText(piece);
            // Escaping copies the whole piece, so it is skipped when nobody would keep or print
            // the line.
            if (m_system.WantsEvents())
                Event("addtext " + EscapeEventText(piece));
            AdvanceParts();
            return 0;
        });
        OnMessage(DTM_ADDTEXTW, [this](WParam, LParam l) {
            const char16_t* text = reinterpret_cast<const char16_t*>(l);
            std::u16string_view piece = text ? text : u"";
            if (m_system.KeepsRecords())
                Record({DTM_ADDTEXTW, WideToAnsi(std::u16string(piece))});
            m_doc.AddTextWide(piece);
            if (m_system.WantsEvents())
                Event("addtextw " + EscapeEventText(piece));
            AdvanceParts();
            return 0;
        });
        OnMessage(DTM_ENDOFSOURCE, [this](WParam, LParam) {
            Record({DTM_ENDOFSOURCE, {}});
            m_doc.SetViewport(GetClientRect().Width(), GetClientRect().Height());
            // A pane without a width yet is laid out at 600; one that is 800 wide uses 800.
            m_doc.End(GetClientRect().Width() > 0 ? GetClientRect().Width() : 600);
            Event("end images=" + std::to_string(m_doc.Images().size()) +
                  " links=" + std::to_string(m_doc.Links().size()) +
                  " forms=" + std::to_string(m_doc.Forms().size()));
            // Each inline image is reported before end of source returns.
            ReportRequests();
            return 0;
        });
        OnMessage(DTM_SETBASEURL, [this](WParam, LParam l) {
            const char16_t* url = reinterpret_cast<const char16_t*>(l);
            m_doc.SetBaseUrl(url ? WideToAnsi(url) : std::string());
            return 0;
        });
        OnMessage(DTM_SETSTYLESHEET, [this](WParam, LParam l) -> LResult {
            auto* info = reinterpret_cast<const StyleSheetInfo*>(l);
            if (!info)
                return 0;
            // A null text counts as an empty sheet, whatever length the sender gave. The cookie
            // ties the sheet to the request it answers, and an unknown one is logged and answered
            // with 0.
            bool known =
                m_doc.SheetArrived(info->cookie, std::string_view(info->text ? info->text : "",
                                                                  info->text ? info->length : 0));
            Event("stylesheet " + std::to_string(info->cookie) + (known ? "" : " unknown"));
            return SheetAnswered(known);
        });
        OnMessage(DTM_STYLESHEETFAIL, [this](WParam, LParam l) -> LResult {
            bool known = m_doc.SheetFailed(static_cast<uint32_t>(l));
            Event("stylesheetfail " + std::to_string(l) + (known ? "" : " unknown"));
            // A failed sheet takes the same path as one that arrived, since the document may need
            // a restyle after either.
            return SheetAnswered(known);
        });
        OnMessage(DTM_SETIMAGE, [this](WParam, LParam l) {
            auto* info = reinterpret_cast<InlineImageInfo*>(l);
            if (!info)
                return 0;
            // Three ways to get the picture: a shared bitmap is held jointly, an owned one is
            // taken over and deleted with its last shared_ptr, and a borrowed one is copied,
            // because the sender keeps the original.
            std::shared_ptr<Bitmap> bitmap;
            if (info->shared) // only read, as every picture the pane shows
                bitmap = std::const_pointer_cast<Bitmap>(info->shared);
            else if (info->bitmap)
                bitmap = info->ownBitmap ? std::shared_ptr<Bitmap>(info->bitmap)
                                         : std::make_shared<Bitmap>(*info->bitmap);
            // Clearing the sender's pointer tells it that the bitmap has changed hands; a delete
            // on its side as well would free it twice.
            if (info->ownBitmap)
                info->bitmap = nullptr; // ours now
            Record({DTM_SETIMAGE, {}, info->cookie, info->width, info->height});
            // A message without any bitmap never reaches the document; it is logged as unknown and
            // answered with 0, just like a cookie the page does not have.
            bool known = bitmap && m_doc.SetImage(info->cookie, bitmap);
            // The layout width is never below 50: a client width of 30 is laid out at 50, one of
            // 640 at 640.
            if (known)
                m_doc.Layout(std::max(50, GetClientRect().Width()));
            Event("setimage " + std::to_string(info->cookie) + " " + std::to_string(info->width) +
                  "x" + std::to_string(info->height) + (known ? "" : " unknown"));
            return known ? 1 : 0;
        });
        OnMessage(DTM_IMAGEFAIL, [this](WParam, LParam l) {
            uint32_t cookie = static_cast<uint32_t>(l);
            Record({DTM_IMAGEFAIL, {}, cookie});
            bool known = m_doc.FailImage(cookie);
            // A new layout is made only when the failure alters the room the image takes.
            if (known && m_doc.ImageChangesLayout(cookie))
                m_doc.Layout(std::max(50, GetClientRect().Width())); // the alt text's room
            Event("imagefail " + std::to_string(cookie) + (known ? "" : " unknown"));
            return known ? 1 : 0;
        });
        // Shared by the 8-bit and UTF-16 anchor messages, which capture it by value because this
        // local is gone once the constructor returns. The name is stored even when the page lacks
        // the anchor, so ScrolledTo can give a name while ScrollFound is false. A negative AnchorY
        // means missing, and the scroll position then stays where it was.
        auto anchor = [this](const std::string& name, unsigned message) {
            Record({message, name});
            m_scrolledTo = name;
            m_scrollFound = m_doc.AnchorY(name) >= 0;
            if (m_scrollFound)
                m_findZoom.ScrollToAnchor(m_doc.AnchorY(name));
            Event("anchor " + EscapeEventText(name) + (m_scrollFound ? " found" : " missing"));
            return m_scrollFound ? 1 : 0;
        };
        OnMessage(DTM_ANCHOR, [anchor](WParam, LParam l) {
            const char* name = reinterpret_cast<const char*>(l);
            return anchor(name ? name : "", DTM_ANCHOR);
        });
        OnMessage(DTM_ANCHORW, [anchor](WParam, LParam l) {
            const char16_t* name = reinterpret_cast<const char16_t*>(l);
            return anchor(name ? WideToAnsi(name) : "", DTM_ANCHORW);
        });
        OnMessage(DTM_ENABLESHRINK, [this](WParam, LParam l) {
            Record({DTM_ENABLESHRINK, {}, static_cast<uint32_t>(l)});
            m_shrink = l != 0;
            return 0;
        });
        m_system.PaneCreated(this);
    }
    // Destroy is called here and not left to the base class: the document and the find state still
    // exist at this point for handlers that run while the window goes, whereas base destructors
    // run after the members are gone.
    ~RecordingPane() override {
        m_system.PaneDestroyed(this);
        Destroy();
    }

    const std::vector<HeadlessHtmlPane::Record>& Messages() const override { return m_records; }
    void ClearMessages() override { m_records.clear(); }
    const std::string& Source() const override { return m_doc.Source(); }
    bool Ended() const override { return m_doc.Ended(); }
    // Builds the list anew on each call in m_imageView and answers a reference to it, so the next
    // call overwrites what an earlier caller still holds. The shown size stays 0 by 0 until the
    // image has a bitmap.
    const std::vector<Image>& Images() const override {
        m_imageView.clear();
        for (const PaneImage& p : const_cast<EnginePaneDocument&>(m_doc).Images()) {
            Image image;
            image.cookie = p.cookie;
            image.src = p.src;
            image.alt = p.alt;
            image.width = p.attrWidth;
            image.height = p.attrHeight;
            image.state = p.state == PaneImage::State::Shown    ? Image::State::Shown
                          : p.state == PaneImage::State::Failed ? Image::State::Failed
                                                                : Image::State::Pending;
            if (p.bitmap) {
                image.shownWidth = p.bitmap->width;
                image.shownHeight = p.bitmap->height;
            }
            m_imageView.push_back(image);
        }
        return m_imageView;
    }
    std::vector<std::string> Links() const override { return m_doc.Links(); }
    std::string PlainText() const override { return m_doc.PlainText(); }
    std::string Title() const override { return m_doc.Title(); }

    bool ActivateLink(const std::string& href) override {
        const auto& links = m_doc.Links();
        // The comparison is exact, so "Index.htm" does not match a link to "index.htm".
        for (size_t i = 0; i < links.size(); ++i)
            if (links[i] == href)
                return ActivateLinkIndex(i);
        return false;
    }
    bool ActivateLinkIndex(size_t index) override {
        if (index >= m_doc.Links().size())
            return false;
        // The target is copied out first, as the parent may load another page while handling the
        // click and so clear the document's links.
        std::string target = m_doc.Links()[index];
        Hotspot(target, nullptr);
        return true;
    }
    size_t FormCount() const override {
        return const_cast<EnginePaneDocument&>(m_doc).Forms().size();
    }
    // The values are written into the document's own form, so they stay for later submissions, and
    // they stay even when the call then answers false for want of the named button. A name that
    // matches no field is ignored.
    bool SubmitForm(size_t formIndex, const std::vector<FormField>& values,
                    const std::string& submitName) override {
        auto& forms = m_doc.Forms();
        if (formIndex >= forms.size())
            return false;
        PaneForm& form = forms[formIndex];
        using K = ::FormField::Kind;
        for (const FormField& v : values) {
            bool radioSeen = false;
            for (::FormField& f : form.fields) {
                if (f.name != v.name)
                    continue;
                if (f.kind == K::CheckBox) {
                    // Boxes that share a name are set one at a time: with boxes "a" and "b", the
                    // value "b" checks the second and leaves the first alone, while "" clears
                    // both. A box without a value of its own is matched by "on".
                    if (v.value.empty() || f.value == v.value ||
                        (f.value.empty() && v.value == "on"))
                        f.checked = !v.value.empty();
                } else if (f.kind == K::Radio) {
                    // Checking one radio button clears the others of its name; an empty value
                    // clears them all.
                    f.checked = f.value == v.value && !v.value.empty();
                    radioSeen = true;
                } else if (f.kind == K::Select) {
                    // In a multiple list each value adds to the selection, so two entries with the
                    // same name select two options. In a single list the new value replaces the
                    // old choice.
                    for (FormOption& o : f.options)
                        o.selected =
                            f.multiple ? (o.selected || o.value == v.value) : o.value == v.value;
                } else if (f.kind == K::Text || f.kind == K::Password || f.kind == K::Hidden ||
                           f.kind == K::TextArea) {
                    // Just the first text field of this name takes the value.
                    f.value = v.value;
                    break;
                }
            }
            (void)radioSeen;
        }
        // -1 stands for a submission without a button. An empty submitName picks the first enabled
        // submit or image button, if there is one; a given name must match an enabled button.
        int submitter = -1;
        for (size_t i = 0; i < form.fields.size(); ++i) {
            const ::FormField& f = form.fields[i];
            if ((f.kind == K::Submit || f.kind == K::Image) && !f.disabled &&
                (submitName.empty() || f.name == submitName)) {
                submitter = static_cast<int>(i);
                break;
            }
        }
        if (!submitName.empty() && submitter < 0)
            return false;
        FormSubmission s = BuildSubmission(form, submitter, m_doc.PageWasWindows1252());
        // Both pointers lead into s, which lives until the notification has returned. Without post
        // data the parent sees a null data pointer, which differs from empty data.
        Hotspot(s.target, s.postData ? &*s.postData : nullptr);
        return true;
    }
    const std::string& ScrolledTo() const override { return m_scrolledTo; }
    bool ScrollFound() const override { return m_scrollFound; }
    bool ShrinkEnabled() const override { return m_shrink; }
    int ScrollY() const override { return m_findZoom.ScrollY(); }
    FindState Find() override { return m_findZoom.State(); }
    bool EnterFindText(const std::string& text) override { return m_findZoom.EnterText(text); }
    int ZoomPercent() const override { return m_doc.Zoom(); }

    EnginePaneDocument* EngineDocument() override { return &m_doc; }

  private:
    // The page is read as it arrives: the parts whose bytes are in are laid out now.
    void AdvanceParts() {
        m_doc.SetViewport(GetClientRect().Width(), GetClientRect().Height());
        const int width = GetClientRect().Width() > 0 ? GetClientRect().Width() : 600;
        // Advance is repeated until it answers false; the guard ends the loop after 100000 steps
        // should that never happen.
        for (int guard = 0; guard < 100000 && m_doc.Advance(width); ++guard) {
        }
    }
    LResult SheetAnswered(bool known) {
        if (known && m_doc.NeedsRestyle()) {
            m_doc.Restyle(std::max(50, GetClientRect().Width()));
            ReportRequests(); // sheets the new ones import, backgrounds they name
        }
        return known ? 1 : 0;
    }
    // Images are announced before style sheets. Each event is logged ahead of its notification, so
    // the log shows a request before an answer the parent gives at once. The target pointer
    // borrows the request's string and is good only during the call.
    void ReportRequests() {
        for (const PaneImage& image : m_doc.TakeImageRequests()) {
            NmHtmlView nm;
            nm.hdr.code = NM_INLINE_IMAGE;
            nm.target = image.src.c_str();
            nm.cookie = image.cookie;
            Event("image " + std::to_string(image.cookie) + " " + EscapeEventText(image.src));
            NotifyParent(nm.hdr);
        }
        for (const PaneSheet& sheet : m_doc.TakeSheetRequests()) {
            NmHtmlView nm;
            nm.hdr.code = NM_STYLESHEET;
            nm.target = sheet.url.c_str();
            nm.cookie = sheet.cookie;
            Event("stylesheet-request " + std::to_string(sheet.cookie) + " " +
                  EscapeEventText(sheet.url));
            NotifyParent(nm.hdr);
        }
    }
    // Handlers can call this without checking, as it drops the record when none are kept. The text
    // handlers check beforehand as well, to save copying the piece.
    void Record(HeadlessHtmlPane::Record r) {
        if (m_system.KeepsRecords())
            m_records.push_back(std::move(r));
    }
    void Event(const std::string& what) {
        m_system.Event("pane " + std::to_string(GetId()) + " " + what);
    }
    void Hotspot(const std::string& target, const std::string* data) {
        NmHtmlView nm;
        nm.hdr.code = NM_HOTSPOT;
        nm.target = target.c_str();
        nm.data = data ? data->c_str() : nullptr;
        Event("hotspot " + EscapeEventText(target) +
              (data ? " data=" + EscapeEventText(*data) : ""));
        NotifyParent(nm.hdr);
    }

    HeadlessWindowSystem& m_system;
    EnginePaneDocument m_doc;
    std::vector<HeadlessHtmlPane::Record> m_records;
    // Mutable because the const Images() refills it.
    mutable std::vector<Image> m_imageView;
    std::string m_scrolledTo;
    bool m_scrollFound = false;
    bool m_shrink = true;
    FindZoom m_findZoom; // after m_doc, which it uses
};
} // namespace

std::unique_ptr<Window> HeadlessWindowSystem::CreateHtmlPane(Window& parent, unsigned id,
                                                             const std::u16string& name,
                                                             const Rect& rect) {
    // The constructor has already announced the pane to the system. If Create fails, the
    // unique_ptr deletes the pane on return, and its destructor withdraws it again.
    auto pane = std::make_unique<RecordingPane>(*this);
    if (!pane->Create(WindowKind::Child, &parent, rect, id, name))
        return nullptr;
    return pane;
}
