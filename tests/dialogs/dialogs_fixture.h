// The dialogs on the headless window system: default settings, a private device root
// with the store folder \store\, the page cache and cookie store, and a document with a
// view that records what it is sent.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "nav/document_view.h"
#include "nav/wavelark_doc.h"
#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/text.h"
#include "store/cookies.h"
#include "store/page_cache.h"
#include "support/temp_env.h"

// A script for the next dialog with template `id`.
inline DialogScript On(unsigned id) {
    DialogScript script;
    script.templateId = id;
    return script;
}

// Takes the real view's place as the document's first view. Navigate does nothing, so a navigation
// asked of it has no effect.
class ListView : public CDocumentView {
  public:
    ListView() {
        // The id is captured by value, so a record carries the message its own handler was
        // registered for. The LParam is kept as it came, for comparison as an address.
        for (unsigned m : {WM_HISTORY_CHANGED, WM_FAVORITES_CHANGED})
            OnMessage(m, [this, m](WParam, LParam l) {
                messages.push_back({m, l});
                return 0;
            });
        Create(WindowKind::Frame, nullptr, Rect{0, 0, 100, 100});
    }
    void Navigate(const std::u16string&, bool, bool, const char*) override {}
    std::vector<std::pair<unsigned, LParam>> messages;
};

class DialogsTest : public ::testing::Test {
  protected:
    // The headless system goes in before the view creates its window, and CachePath is set after
    // the defaults, which would replace it.
    void SetUp() override {
        ui = &InstallHeadless();
        SetDefaultSettings();
        g_settings.CachePath = u"\\store\\";
        std::filesystem::create_directories(env.HostPath("\\store"));
        CreateCacheIndex();
        CreateCookieStore();
        doc = std::make_unique<CWavelarkDoc>();
        view = std::make_unique<ListView>();
        doc->SetFirstView(view.get());
    }
    // The document holds a raw pointer to the view, so it goes first; the window system goes last,
    // after the view's window.
    void TearDown() override {
        ClearCache(false);
        DeleteCacheIndex();
        ClearCookies(false);
        DeleteCookieStore();
        doc.reset();
        view.reset();
        SetDefaultSettings();
        InstallWindowSystem(nullptr);
    }

    // Needs at least one dialog to have run: back() on an empty list is undefined.
    const DialogRecord& LastDialog() const { return ui->Dialogs().back(); }
    // The fallback text differs from an empty string, so a control absent from the record cannot
    // pass for an empty field.
    static std::u16string Value(const DialogRecord& record, unsigned id) {
        for (const auto& [control, value] : record.values)
            if (control == id)
                return value;
        return u"<none>";
    }
    // Ids in the order the boxes came; the refusal of a number field counts as 0.
    std::vector<unsigned> BoxIds() const {
        std::vector<unsigned> ids;
        for (const auto& box : ui->MessageBoxes())
            ids.push_back(box.stringId);
        return ids;
    }
    void Script(DialogScript script) { ui->QueueDialogScript(std::move(script)); }

    TempEnvironment env;
    HeadlessWindowSystem* ui = nullptr;
    std::unique_ptr<CWavelarkDoc> doc;
    std::unique_ptr<ListView> view;
};
