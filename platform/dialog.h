// Modal dialogs built from the templates in res/, with data exchange by control id.
// The dialog keeps the state of each control (text, check, enabled, list items, tree);
// the window system shows it (FLTK widgets) or a script answers it (headless). So the
// same dialog code runs on both backends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui_resources.h"
#include "platform/window.h"

// Tree views.
using TreeItem = uint32_t; // 0: none
constexpr TreeItem TVI_ROOT = 0;
constexpr unsigned TVN_SELCHANGED = 0xFFFFFE6Du;    // -403 as 32 bits
constexpr unsigned TVN_ITEMEXPANDING = 0xFFFFFE6Cu; // -404
constexpr unsigned TVN_ITEMEXPANDED = 0xFFFFFE6Bu;  // -405
constexpr unsigned TVE_COLLAPSE = 1, TVE_EXPAND = 2;
// List and combo box selection change (WM_COMMAND code from the control).
constexpr unsigned LBN_SELCHANGE = 1;
constexpr unsigned BN_CLICKED = 0; // a button click is a command with the button's id

struct NmTreeView {
    NotifyHeader hdr;
    unsigned action = 0; // TVE_EXPAND / TVE_COLLAPSE for TVN_ITEMEXPANDING
    TreeItem itemOld = 0;
    TreeItem itemNew = 0; // the item expanding, or newly selected
};

class TreeModel {
  public:
    struct Node {
        std::u16string text;
        int image = 0;
        uintptr_t data = 0;
        TreeItem parent = 0;
        std::vector<TreeItem> children;
        bool expanded = false;
    };
    // Inserts a child of `parent` (TVI_ROOT for a top item) after `after` (0: last).
    TreeItem Insert(TreeItem parent, const std::u16string& text, int image, uintptr_t data,
                    TreeItem after = 0);
    void Delete(TreeItem item); // with its children
    void Clear();
    bool Exists(TreeItem item) const;
    const Node* Get(TreeItem item) const;
    Node* Get(TreeItem item);
    std::vector<TreeItem> Children(TreeItem parent) const;
    TreeItem Selection() const { return m_selected; }
    TreeItem FindChildByText(TreeItem parent, const std::u16string& text) const;
    uint64_t Revision() const { return m_revision; }
    void Touch() { ++m_revision; }

  private:
    friend class Dialog;
    std::vector<Node> m_nodes{Node{}}; // index = item; 0 is the invisible root
    std::vector<bool> m_live{true};
    TreeItem m_selected = 0;
    uint64_t m_revision = 0;
};

struct DialogControl {
    const ControlTemplate* tmpl = nullptr;
    unsigned id = 0;
    ControlKind kind = ControlKind::Label;
    unsigned style = 0;
    std::u16string text;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
    std::vector<std::u16string> items; // list box / combo box
    std::vector<uintptr_t> itemData;
    int selection = -1;
    std::unique_ptr<TreeModel> tree;    // tree view
    std::vector<unsigned> imageBitmaps; // tree view: bitmap ids by image index
};

class Dialog;

// One data exchange pass: puts member values into controls (saving false) or reads and
// validates them (saving true). A failed check shows the framework's message, focuses
// the control and marks the pass failed; later fields are then left alone.
class DataExchange {
  public:
    DataExchange(Dialog& dialog, bool saving) : m_dialog(dialog), m_saving(saving) {}
    bool Saving() const { return m_saving; }
    bool Failed() const { return m_failed; }

    void Text(unsigned id, std::u16string& value, size_t maxChars = 0);
    void Int(unsigned id, int& value, int minimum, int maximum);
    void UInt(unsigned id, unsigned& value, unsigned minimum, unsigned maximum);
    void Check(unsigned id, bool& value);
    void Check(unsigned id, int& value);
    // Radio group starting at `firstId`: value is the index of the checked button, -1
    // when none.
    void Radio(unsigned firstId, int& value);

  private:
    void Fail(unsigned id, const std::u16string& message);
    Dialog& m_dialog;
    bool m_saving;
    bool m_failed = false;
};

class DialogPeer;

class Dialog : public Window {
  public:
    explicit Dialog(unsigned templateId, Window* parent = nullptr);
    ~Dialog() override;

    // Shows the dialog modally; IDOK or IDCANCEL (-1 when the template is missing).
    int DoModal();
    // Called when the dialog opens; the default puts the members into the controls.
    virtual bool OnInitDialog();
    // The caption's OK button: the default reads and validates, then closes with IDOK.
    virtual void OnOK();
    // The caption's close button: closes with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx) {}

    bool UpdateData(bool saveAndValidate = true);
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }
    int Result() const { return m_result; }

    unsigned TemplateId() const { return m_templateId; }
    const DialogTemplate* Template() const { return m_template; }
    void SetCaption(const std::u16string& caption);
    const std::u16string& Caption() const { return m_caption; }

    // Controls by id (nullptr when the template has none with that id).
    DialogControl* Control(unsigned id);
    const DialogControl* Control(unsigned id) const;
    std::vector<DialogControl>& Controls() { return m_controls; }

    std::u16string GetItemText(unsigned id) const;
    void SetItemText(unsigned id, const std::u16string& text);
    bool IsChecked(unsigned id) const;
    void SetCheck(unsigned id, bool checked); // a radio button unchecks its group
    void EnableItem(unsigned id, bool enabled);
    bool IsItemEnabled(unsigned id) const;
    void ShowItem(unsigned id, bool shown);
    void FocusItem(unsigned id);
    unsigned FocusedItem() const { return m_focus; }

    // List and combo boxes.
    int AddListItem(unsigned id, const std::u16string& text, uintptr_t data = 0);
    int InsertListItem(unsigned id, int index, const std::u16string& text, uintptr_t data = 0);
    bool DeleteListItem(unsigned id, int index);
    void ClearList(unsigned id);
    int GetListCount(unsigned id) const;
    std::u16string GetListItem(unsigned id, int index) const;
    uintptr_t GetListItemData(unsigned id, int index) const;
    int GetListSelection(unsigned id) const;
    void SetListSelection(unsigned id, int index); // no notification

    // Tree views; selecting or expanding raises the notifications as a user would.
    TreeModel* Tree(unsigned id);
    // The images of a tree view's items: bitmap resources by index (black is transparent).
    void SetTreeImageList(unsigned id, std::vector<unsigned> bitmapIds);
    bool SelectTreeItem(unsigned id, TreeItem item);
    bool ExpandTreeItem(unsigned id, TreeItem item, bool expand);

    // What the user does (window system, scripts, tests): type, click, choose.
    void UserSetText(unsigned id, const std::u16string& text);
    void UserClick(unsigned id); // check boxes and radio buttons toggle, then the command
    void UserSelectListItem(unsigned id, int index);

    // Called by the window system whenever the program changed a control.
    void SetChangeListener(std::function<void(unsigned id)> listener) {
        m_onChange = std::move(listener);
    }

  private:
    void Changed(unsigned id);
    LResult NotifyTree(unsigned id, unsigned code, unsigned action, TreeItem oldItem,
                       TreeItem newItem);
    unsigned m_templateId;
    const DialogTemplate* m_template;
    std::u16string m_caption;
    std::vector<DialogControl> m_controls;
    unsigned m_focus = 0;
    bool m_ended = false;
    int m_result = IDCANCEL_RESULT;
    std::function<void(unsigned)> m_onChange;
    static constexpr int IDCANCEL_RESULT = 2;
};
