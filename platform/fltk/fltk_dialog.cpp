// Modal dialogs on FLTK: widgets built from the template, kept in step with the
// dialog's controls both ways.
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Tree.H>

#include <map>
#include <memory>

#include "platform/dialog.h"
#include "platform/fltk/fltk_system.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace {
// Runs a template's dialog in a modal FLTK window until it ends, and returns its result.
// RunModalDialog builds the window through DialogWidgets, installs a change listener, calls
// OnInitDialog and then waits for FLTK events. Changes in the controls reach the widgets through
// Sync, by control id; clicks, choices and tree events go back through the static callbacks, while
// typed text is collected by ReadAll. Tree updates are put off to a zero timeout. The listener
// refers to the DialogWidgets object, so it has to be removed before that object goes.
constexpr int kButtonRow = 34;

// The id of the template's default push button; 0 when it has none.
unsigned DefaultButtonId(const Dialog& dialog) {
    // If several buttons carry the default style, the first in template order wins.
    for (const ControlTemplate& t : dialog.Template()->controls)
        if (t.kind == ControlKind::Button && (t.style & StyleDefault))
            return t.id;
    return 0;
}

// A multi-line edit field that does not take Enter for itself when the dialog has a
// default button: Enter goes to that button, as on the original platform.
class DialogTextEditor : public Fl_Text_Editor {
  public:
    DialogTextEditor(int x, int y, int w, int h, Dialog& dialog, unsigned defaultId)
        : Fl_Text_Editor(x, y, w, h), m_dialog(dialog), m_defaultId(defaultId) {}
    int handle(int event) override {
        // Without a default button m_defaultId is 0, so Enter falls through to the editor and
        // starts a new line.
        if (m_defaultId && event == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            m_dialog.UserClick(m_defaultId);
            // Returning 1 tells FLTK the key is used up; no line break is inserted.
            return 1;
        }
        return Fl_Text_Editor::handle(event);
    }

  private:
    Dialog& m_dialog;
    unsigned m_defaultId;
};

// Owns the window and what its widgets point to. The window deletes its child widgets, so the maps
// hold plain pointers into it, while label texts, buffers and images are kept here because FLTK
// stores only their addresses. Callbacks and the tree timeout hold this object's address, so it
// can be neither copied nor moved.
class DialogWidgets {
  public:
    explicit DialogWidgets(Dialog& dialog) : m_dialog(dialog) {}
    // The window goes first, with the widgets in it, while the text buffers and images
    // they show still exist; those go after it, with the members.
    ~DialogWidgets() {
        // A queued tree sync carries this pointer and would otherwise fire on a deleted object.
        Fl::remove_timeout(&DialogWidgets::SyncTrees, this);
        for (auto& [id, editor] : m_editors)
            editor->buffer(nullptr);
        m_editors.clear();
        m_widgets.clear();
        m_ids.clear();
        // Members are destroyed in reverse order and m_window is declared before the buffers and
        // images, so without this reset it would go after them.
        m_window.reset();
    }
    DialogWidgets(const DialogWidgets&) = delete;
    DialogWidgets& operator=(const DialogWidgets&) = delete;

    // Makes the window and its widgets; the window stays this object's.
    Fl_Double_Window& Build() {
        const DialogTemplate* t = m_dialog.Template();
        // The minimum width leaves room for both buttons: at w = 200, OK spans 30 to 110 and
        // Cancel 115 to 195. The extra row lies below the template's area, with the buttons 5
        // pixels into it.
        int w = std::max(DialogUnitsX(t->width), 200), h = DialogUnitsY(t->height) + kButtonRow;
        m_caption = Utf8(m_dialog.Caption());
        Fl_Group* current = Fl_Group::current();
        // FLTK puts a new widget into the current group. Clearing it keeps this window from
        // becoming a child of some group being built; the window's constructor then makes itself
        // current, so everything created before end() lands in it.
        Fl_Group::current(nullptr);
        m_window = std::make_unique<Fl_Double_Window>(w, h, m_caption.c_str());
        for (DialogControl& c : m_dialog.Controls())
            Make(c);
        // The caption's OK button of the original platform becomes an OK and a Cancel button.
        // Enter presses OK unless the template names a default button of its own.
        Fl_Button* ok = DefaultButtonId(m_dialog)
                            ? new Fl_Button(w - 170, h - kButtonRow + 5, 80, 25, "OK")
                            : new Fl_Return_Button(w - 170, h - kButtonRow + 5, 80, 25, "OK");
        ok->callback([](Fl_Widget*, void* d) { static_cast<DialogWidgets*>(d)->Ok(); }, this);
        auto* cancel = new Fl_Button(w - 85, h - kButtonRow + 5, 80, 25, "Cancel");
        cancel->callback(
            [](Fl_Widget*, void* d) { static_cast<DialogWidgets*>(d)->m_dialog.OnCancel(); }, this);
        m_window->end();
        m_window->callback(
            [](Fl_Widget*, void* d) { static_cast<DialogWidgets*>(d)->m_dialog.OnCancel(); }, this);
        Fl_Group::current(current);
        // Has to be set before the window is shown, which RunModalDialog does later.
        m_window->set_modal();
        return *m_window;
    }

    void Ok() {
        ReadAll();
        m_dialog.OnOK();
        // OnOK may leave the dialog open; the keyboard then goes to the item the dialog names as
        // focused. The count() test keeps operator[] from adding a null widget for an id that has
        // none.
        if (!m_dialog.IsEnded() && m_dialog.FocusedItem() &&
            m_widgets.count(m_dialog.FocusedItem()))
            m_widgets[m_dialog.FocusedItem()]->take_focus();
    }

    // Typed texts go to the controls before the dialog reads them.
    void ReadAll() {
        for (DialogControl& c : m_dialog.Controls()) {
            auto it = m_widgets.find(c.id);
            // Controls with kNoControlId are never entered in m_widgets and are skipped here.
            if (it == m_widgets.end())
                continue;
            // Only multi-line fields are in m_editors. They are not Fl_Input_ widgets, so this
            // test must come before the cast in the next branch.
            if (m_editors.count(c.id)) {
                // Fl_Text_Buffer::text() returns a malloc'd copy that the caller frees.
                char* text = m_buffers[c.id]->text();
                m_dialog.UserSetText(c.id, AnsiToWide(text));
                free(text);
            } else if (c.kind == ControlKind::Edit) {
                m_dialog.UserSetText(c.id,
                                     AnsiToWide(static_cast<Fl_Input_*>(it->second)->value()));
            } else if (c.kind == ControlKind::ComboBox && (c.style & StyleEditable)) {
                m_dialog.UserSetText(
                    c.id, AnsiToWide(static_cast<Fl_Input_Choice*>(it->second)->value()));
            }
        }
    }

    // Copies a control's state to its widget, or the dialog's caption to the window when id is 0.
    // Make calls it for each new widget with an id, the change listener afterwards. An id without
    // a control or widget is ignored.
    void Sync(unsigned id) {
        if (id == 0) {
            // FLTK keeps the pointer it was given, and this assignment may move the text, so
            // label() must be called again with the new address.
            m_caption = Utf8(m_dialog.Caption());
            if (m_window)
                m_window->label(m_caption.c_str());
            return;
        }
        DialogControl* c = m_dialog.Control(id);
        auto it = m_widgets.find(id);
        if (!c || it == m_widgets.end())
            return;
        Fl_Widget* w = it->second;
        if (c->enabled)
            w->activate();
        else
            w->deactivate();
        if (c->visible)
            w->show();
        else
            w->hide();
        std::string text = Utf8(c->text);
        switch (c->kind) {
        case ControlKind::Edit:
            if (m_editors.count(id))
                m_buffers[id]->text(text.c_str());
            else
                static_cast<Fl_Input_*>(w)->value(text.c_str());
            break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
            static_cast<Fl_Button*>(w)->value(c->checked ? 1 : 0);
            break;
        case ControlKind::ComboBox:
            if (c->style & StyleEditable) {
                auto* combo = static_cast<Fl_Input_Choice*>(w);
                // The menu is emptied and refilled in the control's order, so a menu index is also
                // an index into the control's items.
                combo->clear();
                for (auto& item : c->items)
                    combo->add(Escape(Utf8(item)).c_str());
                combo->value(text.c_str());
            } else {
                auto* choice = static_cast<Fl_Choice*>(w);
                choice->clear();
                for (auto& item : c->items)
                    choice->add(Escape(Utf8(item)).c_str());
                if (c->selection >= 0)
                    choice->value(c->selection);
            }
            break;
        case ControlKind::ListBox: {
            auto* list = static_cast<Fl_Hold_Browser*>(w);
            list->clear();
            for (auto& item : c->items)
                list->add(Utf8(item).c_str());
            if (c->selection >= 0)
                list->select(c->selection + 1);
            break;
        }
        case ControlKind::TreeView:
            // Never rebuilt inside the tree's own callback: it still holds its items.
            if (!m_treeSyncQueued) {
                // The flag folds several changes into one timeout. A zero delay runs it from a
                // later pass of the event loop, after the current callback has returned.
                m_treeSyncQueued = true;
                Fl::add_timeout(0.0, &DialogWidgets::SyncTrees, this);
            }
            break;
        default:
            break;
        }
        w->redraw();
    }

  private:
    // Quotes the characters that FLTK's menus treat as codes. "A/B" becomes "A\/B" and stays one
    // item; unquoted it would open a submenu A, and the menu's indexes would no longer match the
    // control's.
    static std::string Escape(const std::string& s) {
        std::string out;
        for (char ch : s) {
            if (ch == '/' || ch == '\\' || ch == '&' || ch == '_')
                out += '\\';
            out += ch;
        }
        return out;
    }

    // Creates the widget for one control, records it in the maps and lets Sync fill in its state.
    // It must run while the window is the current group, as the widgets are not added to it
    // explicitly.
    void Make(DialogControl& c) {
        const ControlTemplate& t = *c.tmpl;
        int x = DialogUnitsX(t.x), y = DialogUnitsY(t.y), w = DialogUnitsX(t.width),
            h = DialogUnitsY(t.height);
        // The text needs a fixed address for as long as the widget lives. Each string has its own
        // allocation, so m_labels can grow without moving it.
        auto label = std::make_unique<std::string>(Utf8(c.text));
        const char* text = label->c_str();
        m_labels.push_back(std::move(label));
        Fl_Widget* widget = nullptr;
        switch (c.kind) {
        case ControlKind::Label: {
            auto* box = new Fl_Box(x, y, w, h, text);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
            widget = box;
            break;
        }
        case ControlKind::GroupBox: {
            // The frame starts 6 pixels lower but keeps its bottom edge: y 10 with height 50 gives
            // y 16 with height 44, both ending at 60.
            auto* box = new Fl_Box(FL_ENGRAVED_FRAME, x, y + 6, w, h - 6, text);
            box->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
            widget = box;
            break;
        }
        case ControlKind::Edit:
            // Edit fields get no callback here; their text reaches the dialog when ReadAll runs.
            if (t.style & StyleMultiLine) {
                auto* editor =
                    new DialogTextEditor(x, y, w, h, m_dialog, DefaultButtonId(m_dialog));
                auto buffer = std::make_unique<Fl_Text_Buffer>();
                // The editor only borrows the buffer, which m_buffers owns. Both maps must be
                // filled before the Sync at the end of Make, which uses them to recognise a
                // multi-line field.
                editor->buffer(buffer.get());
                editor->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
                m_editors[c.id] = editor;
                m_buffers[c.id] = std::move(buffer);
                widget = editor;
            } else if (t.style & StyleReadOnly) {
                widget = new Fl_Output(x, y, w, h);
            } else if (t.style & StylePassword) {
                widget = new Fl_Secret_Input(x, y, w, h);
            } else {
                widget = new Fl_Input(x, y, w, h);
            }
            break;
        case ControlKind::CheckBox:
            widget = new Fl_Check_Button(x, y, w, h, text);
            widget->callback(&DialogWidgets::Clicked, this);
            break;
        case ControlKind::RadioButton:
            widget = new Fl_Round_Button(x, y, w, h, text);
            widget->callback(&DialogWidgets::Clicked, this);
            break;
        case ControlKind::Button:
            widget = new Fl_Button(x, y, w, h, text);
            widget->callback(&DialogWidgets::Clicked, this);
            break;
        case ControlKind::ComboBox:
            // The template's height is not used for either kind of combo box; the closed field is
            // 12 dialog units high.
            if (t.style & StyleEditable) {
                widget = new Fl_Input_Choice(x, y, w, DialogUnitsY(12));
            } else {
                widget = new Fl_Choice(x, y, w, DialogUnitsY(12));
            }
            widget->callback(&DialogWidgets::Selected, this);
            break;
        case ControlKind::ListBox:
            widget = new Fl_Hold_Browser(x, y, w, h);
            widget->callback(&DialogWidgets::Selected, this);
            break;
        case ControlKind::TreeView: {
            auto* tree = new Fl_Tree(x, y, w, h);
            // Fl_Tree has a root item of its own that stands for nothing in the model, so it is
            // hidden.
            tree->showroot(0);
            tree->selectmode(FL_TREE_SELECT_SINGLE);
            tree->callback(&DialogWidgets::TreeEvent, this);
            widget = tree;
            break;
        }
        case ControlKind::Picture: {
            auto* box = new Fl_Box(x, y, w, h);
            if (auto bitmap = LoadBitmapResource(t.bitmapId)) {
                m_images.emplace_back(MakeFltkImage(*bitmap));
                box->image(m_images.back().get());
            }
            widget = box;
            break;
        }
        }
        if (!widget)
            return;
        widget->labelsize(12);
        // labelsize() does not reach the text inside a widget, and these classes share no base
        // with a textsize(), so each family is tried in turn.
        if (auto* input = dynamic_cast<Fl_Input_*>(widget))
            input->textsize(12);
        else if (auto* menu = dynamic_cast<Fl_Menu_*>(widget))
            menu->textsize(12);
        else if (auto* browser = dynamic_cast<Fl_Browser_*>(widget))
            browser->textsize(12);
        else if (auto* editor = dynamic_cast<Fl_Text_Display*>(widget))
            editor->textsize(12);
        widget->user_data(this);
        m_ids[widget] = c.id;
        if (c.id != kNoControlId) {
            // Sync finds the widget through this entry, so it has to be made first.
            m_widgets[c.id] = widget;
            Sync(c.id);
        }
    }

    static void Clicked(Fl_Widget* w, void* data) {
        auto* self = static_cast<DialogWidgets*>(data);
        unsigned id = self->m_ids[w];
        DialogControl* c = self->m_dialog.Control(id);
        if (!c)
            return;
        // The dialog's control decides the state: undo FLTK's own toggle, then click.
        if (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton)
            static_cast<Fl_Button*>(w)->value(c->checked ? 1 : 0);
        // Typed text is handed over before the click, so the dialog's handler sees it and a Sync
        // set off by the click does not put older text over it.
        self->ReadAll();
        self->m_dialog.UserClick(id);
    }

    static void Selected(Fl_Widget* w, void* data) {
        auto* self = static_cast<DialogWidgets*>(data);
        unsigned id = self->m_ids[w];
        DialogControl* c = self->m_dialog.Control(id);
        if (!c)
            return;
        int index = -1;
        if (c->kind == ControlKind::ListBox)
            index = static_cast<Fl_Hold_Browser*>(w)->value() - 1;
        else if (c->style & StyleEditable) {
            auto* combo = static_cast<Fl_Input_Choice*>(w);
            // Read before UserSetText: if that leads to a Sync, the menu is cleared and refilled
            // and the choice would be lost.
            index = combo->menubutton()->value();
            self->m_dialog.UserSetText(id, AnsiToWide(combo->value()));
            if (Fl::event() != FL_RELEASE && Fl::event() != FL_PUSH)
                return; // typing, not choosing
        } else
            index = static_cast<Fl_Choice*>(w)->value();
        // A choice equal to the current selection is not reported again.
        if (index >= 0 && index != c->selection)
            self->m_dialog.UserSelectListItem(id, index);
    }

    static void SyncTrees(void* data) {
        auto* self = static_cast<DialogWidgets*>(data);
        // Cleared before the work, so that a change arriving during it can queue another pass.
        self->m_treeSyncQueued = false;
        for (DialogControl& c : self->m_dialog.Controls()) {
            auto it = self->m_widgets.find(c.id);
            if (c.kind == ControlKind::TreeView && c.tree && it != self->m_widgets.end())
                self->SyncTree(c, static_cast<Fl_Tree*>(it->second));
        }
    }

    // Brings one tree in step with its model. While Revision() equals the one last recorded, only
    // the selection is adjusted and the items stay; otherwise the items are rebuilt with an
    // explicit stack instead of recursion.
    void SyncTree(DialogControl& c, Fl_Tree* tree) {
        if (m_treeRevision[c.id] == c.tree->Revision() && tree->first()) {
            // The same items: only the selection may have moved.
            m_syncingTree = true;
            for (Fl_Tree_Item* fl = tree->first(); fl; fl = tree->next(fl)) {
                // The model's item handle travels in user_data as an integer. The tree's own root
                // has none and reads as 0, so the test below keeps it unselected even if the
                // model's selection is 0.
                auto item = static_cast<TreeItem>(reinterpret_cast<uintptr_t>(fl->user_data()));
                bool want = item != 0 && item == c.tree->Selection();
                // Only items whose state differs are touched; the 0 argument suppresses the tree's
                // callback.
                if (want != (fl->is_selected() != 0))
                    want ? tree->select(fl, 0) : tree->deselect(fl, 0);
            }
            m_syncingTree = false;
            tree->redraw();
            return;
        }
        m_treeRevision[c.id] = c.tree->Revision();
        m_syncingTree = true;
        tree->clear_children(tree->root());
        std::vector<std::pair<TreeItem, Fl_Tree_Item*>> stack;
        for (TreeItem top : c.tree->Children(TVI_ROOT))
            stack.emplace_back(top, tree->root());
        while (!stack.empty()) {
            // Each entry pairs a model item with the widget item it goes under. It is copied out
            // because pop_back destroys it.
            auto [item, parent] = stack.back();
            stack.pop_back();
            const TreeModel::Node* node = c.tree->Get(item);
            if (!node)
                continue;
            // Added under a given parent, the name is one label and not a path, so a slash in it
            // makes no extra levels.
            Fl_Tree_Item* fl = tree->add(parent, Utf8(node->text).c_str());
            if (!fl)
                continue;
            fl->user_data(reinterpret_cast<void*>(static_cast<uintptr_t>(item)));
            if (node->image >= 0 && static_cast<size_t>(node->image) < c.imageBitmaps.size())
                fl->usericon(Icon(c.imageBitmaps[node->image]));
            // A directory shows its expand button while it has (placeholder) children.
            if (node->expanded)
                fl->open();
            else
                fl->close();
            if (c.tree->Selection() == item)
                fl->select();
            auto children = node->children;
            // Pushed last to first because the stack returns the newest entry: children A, B, C go
            // in as C, B, A and are added as A, B, C.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.emplace_back(*it, fl);
        }
        m_syncingTree = false;
        tree->redraw();
    }

    // Returns the image for a bitmap id, loading it at the first request. The cache owns it and
    // tree items only point to it.
    Fl_RGB_Image* Icon(unsigned bitmapId) {
        auto it = m_icons.find(bitmapId);
        if (it != m_icons.end())
            return it->second.get();
        Fl_RGB_Image* image = nullptr;
        if (auto bitmap = LoadBitmapResource(bitmapId))
            image = MakeFltkImage(*bitmap);
        // A failed load is stored as null too, so it is not tried again for every item that uses
        // the id.
        m_icons[bitmapId].reset(image);
        return image;
    }

    static void TreeEvent(Fl_Widget* w, void* data) {
        auto* self = static_cast<DialogWidgets*>(data);
        // Events set off by SyncTree's own changes must not go back to the dialog as if the user
        // had made them.
        if (self->m_syncingTree)
            return;
        auto* tree = static_cast<Fl_Tree*>(w);
        unsigned id = self->m_ids[w];
        Fl_Tree_Item* fl = tree->callback_item();
        if (!fl)
            return;
        TreeItem item = static_cast<TreeItem>(reinterpret_cast<uintptr_t>(fl->user_data()));
        // Reasons other than selecting, opening and closing, such as deselecting, are not passed
        // on.
        switch (tree->callback_reason()) {
        case FL_TREE_REASON_SELECTED:
            self->m_dialog.SelectTreeItem(id, item);
            break;
        case FL_TREE_REASON_OPENED:
        case FL_TREE_REASON_CLOSED: {
            bool open = tree->callback_reason() == FL_TREE_REASON_OPENED;
            // Lazily read directories fill in while expanding; a veto shows it closed.
            self->m_dialog.ExpandTreeItem(id, item, open);
            self->Sync(id);
            break;
        }
        default:
            break;
        }
    }

    Dialog& m_dialog;
    std::unique_ptr<Fl_Double_Window> m_window;
    std::string m_caption;
    std::map<unsigned, Fl_Widget*> m_widgets;
    std::map<Fl_Widget*, unsigned> m_ids;
    std::map<unsigned, Fl_Text_Editor*> m_editors;
    std::map<unsigned, std::unique_ptr<Fl_Text_Buffer>> m_buffers;
    std::vector<std::unique_ptr<std::string>> m_labels;
    std::vector<std::unique_ptr<Fl_RGB_Image>> m_images;
    std::map<unsigned, std::unique_ptr<Fl_RGB_Image>> m_icons;
    // The Revision() last recorded for each tree, by control id; SyncTree compares against it to
    // decide on a rebuild.
    std::map<unsigned, uint64_t> m_treeRevision;
    bool m_syncingTree = false;
    bool m_treeSyncQueued = false;
};
} // namespace

// Blocks until the dialog is over and returns its Result(), or -1 when it cannot start: no
// template, modal loops already cancelled, or its own window not created.
int FltkWindowSystem::RunModalDialog(Dialog& dialog) {
    const DialogTemplate* t = dialog.Template();
    if (!t || m_cancelModal)
        return -1;
    Rect rect{0, 0, DialogUnitsX(t->width), DialogUnitsY(t->height)};
    // The dialog's own window object carries its message map and timers.
    if (!dialog.Exists() && !dialog.Create(WindowKind::Popup, nullptr, rect, 0, dialog.Caption()))
        return -1;
    // The dialog's own window stays hidden; the user sees the FLTK window built below.
    dialog.Show(false);
    int result;
    {
        DialogWidgets widgets(dialog);
        Fl_Double_Window& window = widgets.Build();
        // Set before OnInitDialog, so changes reported from there find their widgets. The pass
        // after it also covers state changed without a report.
        dialog.SetChangeListener([&widgets](unsigned id) { widgets.Sync(id); });
        dialog.OnInitDialog();
        for (DialogControl& c : dialog.Controls())
            if (c.id != kNoControlId)
                widgets.Sync(c.id);
        FltkCentreOverMainWindow(window);
        window.show();
        ++m_modalDepth;
        // The dialog may end itself, its window may be hidden, or m_cancelModal may stop the loop
        // from outside. The conditions are checked again after each wait and Drain.
        while (!dialog.IsEnded() && window.shown() && !m_cancelModal) {
            Fl::wait(kWaitForever);
            Drain();
        }
        --m_modalDepth; // once cancelled, later boxes and dialogs answer at once until the end
        // When the loop stopped for another reason than the dialog ending, it is ended as
        // cancelled, so that Result() is read from an ended dialog.
        if (!dialog.IsEnded())
            dialog.EndDialog(IDCANCEL);
        // The listener captures widgets by reference and must not outlive this block.
        dialog.SetChangeListener({});
        window.hide();
        // Taken before Destroy() is called on the dialog.
        result = dialog.Result();
    } // the widgets, then the dialog's own window

    dialog.Destroy();
    return result;
}
