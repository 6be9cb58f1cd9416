// Dialog controls by id, built from the templates in res/.
#include "platform/dialog.h"

#include <algorithm>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window_system.h"

// Keeps a dialog as plain data: the constructor copies the template's controls into m_controls,
// and the item, list and tree methods find them there by id. Calls that name an unknown control
// mostly do nothing or give a neutral answer. Changes made by the program go through Changed to
// one optional listener, while the User methods apply what the user did, and clicks and list
// choices are also dispatched as WM_COMMAND. DoModal hands the dialog to the window system;
// UpdateData moves values between members and controls through DoDataExchange, and OnOK ends the
// dialog only when that succeeds.
Dialog::Dialog(unsigned templateId, Window* parent)
    : m_templateId(templateId), m_template(FindDialogTemplate(templateId)) {
    (void)parent;
    if (!m_template)
        return;
    m_caption = m_template->caption;
    for (const ControlTemplate& t : m_template->controls) {
        DialogControl c;
        // The control points into the template's own list, so the template has to outlive the
        // dialog.
        c.tmpl = &t;
        c.id = t.id;
        c.kind = t.kind;
        c.style = t.style;
        c.text = (t.kind == ControlKind::Edit || t.kind == ControlKind::ComboBox) ? u"" : t.text;
        c.visible = (t.style & StyleHidden) == 0;
        if (t.kind == ControlKind::TreeView)
            c.tree = std::make_unique<TreeModel>();
        m_controls.push_back(std::move(c));
    }
}

Dialog::~Dialog() = default;

// Answers -1 when there is no template or no window system. The end flag and result are reset on
// each run, so the same object can be shown again, and the result stays IDCANCEL until EndDialog
// replaces it.
int Dialog::DoModal() {
    WindowSystem* system = CurrentWindowSystem();
    if (!m_template || !system)
        return -1;
    m_ended = false;
    m_result = IDCANCEL;
    return system->RunModalDialog(*this);
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    if (UpdateData(true))
        EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

// Only records the end and the result; it destroys nothing, so the controls can still be read
// afterwards.
void Dialog::EndDialog(int result) {
    m_ended = true;
    m_result = result;
}

void Dialog::SetCaption(const std::u16string& caption) {
    m_caption = caption;
    // The caption belongs to no control, so the listener is given 0.
    Changed(0);
}

// The first control with the id wins, and kNoControlId never matches, so controls that carry it
// cannot be reached this way. The pointer leads into m_controls and is valid only while that
// vector is not resized.
DialogControl* Dialog::Control(unsigned id) {
    for (DialogControl& c : m_controls)
        if (c.id == id && id != kNoControlId)
            return &c;
    return nullptr;
}

const DialogControl* Dialog::Control(unsigned id) const {
    return const_cast<Dialog*>(this)->Control(id);
}

std::u16string Dialog::GetItemText(unsigned id) const {
    const DialogControl* c = Control(id);
    return c ? c->text : std::u16string();
}

void Dialog::SetItemText(unsigned id, const std::u16string& text) {
    if (DialogControl* c = Control(id)) {
        c->text = text;
        Changed(id);
    }
}

bool Dialog::IsChecked(unsigned id) const {
    const DialogControl* c = Control(id);
    return c && c->checked;
}

void Dialog::SetCheck(unsigned id, bool checked) {
    DialogControl* c = Control(id);
    if (!c)
        return;
    if (c->kind == ControlKind::RadioButton && checked) {
        // Uncheck the other buttons of the group: the run of radio buttons around this one.
        size_t index = c - m_controls.data();
        size_t first = index;
        // Walks back to the button that starts the group. With radio buttons A (group start), B, C
        // and D (group start), checking C goes from index 2 to 0; the loop below then clears A and
        // B and stops at D.
        while (first > 0 && !(m_controls[first].style & StyleGroupStart) &&
               m_controls[first - 1].kind == ControlKind::RadioButton)
            --first;
        for (size_t i = first; i < m_controls.size(); ++i) {
            if (m_controls[i].kind != ControlKind::RadioButton)
                break;
            // The first button normally carries the group flag itself, so only a later one with
            // the flag ends the group.
            if (i > first && (m_controls[i].style & StyleGroupStart))
                break;
            if (i != index && m_controls[i].checked) {
                m_controls[i].checked = false;
                Changed(m_controls[i].id);
            }
        }
    }
    c->checked = checked;
    Changed(id);
}

void Dialog::EnableItem(unsigned id, bool enabled) {
    if (DialogControl* c = Control(id)) {
        c->enabled = enabled;
        Changed(id);
    }
}

bool Dialog::IsItemEnabled(unsigned id) const {
    const DialogControl* c = Control(id);
    return c && c->enabled;
}

void Dialog::ShowItem(unsigned id, bool shown) {
    if (DialogControl* c = Control(id)) {
        c->visible = shown;
        Changed(id);
    }
}

// The id is stored without checking that such a control exists.
void Dialog::FocusItem(unsigned id) {
    m_focus = id;
    Changed(id);
}

int Dialog::AddListItem(unsigned id, const std::u16string& text, uintptr_t data) {
    DialogControl* c = Control(id);
    if (!c)
        return -1;
    int index = static_cast<int>(c->items.size());
    if (c->style & StyleSorted) {
        // The order ignores case and puts a shorter text before a longer one that begins with it.
        // Adding "banana" to "Apple", "Cherry" gives index 1; a text equal to an existing one goes
        // after it.
        auto it = std::upper_bound(c->items.begin(), c->items.end(), text,
                                   [](const std::u16string& a, const std::u16string& b) {
                                       size_t n = std::min(a.size(), b.size());
                                       for (size_t i = 0; i < n; ++i)
                                           if (FoldCase(a[i]) != FoldCase(b[i]))
                                               return FoldCase(a[i]) < FoldCase(b[i]);
                                       return a.size() < b.size();
                                   });
        index = static_cast<int>(it - c->items.begin());
    }
    return InsertListItem(id, index, text, data);
}

int Dialog::InsertListItem(unsigned id, int index, const std::u16string& text, uintptr_t data) {
    DialogControl* c = Control(id);
    if (!c)
        return -1;
    // An index outside the list, such as -1, appends.
    if (index < 0 || index > static_cast<int>(c->items.size()))
        index = static_cast<int>(c->items.size());
    c->items.insert(c->items.begin() + index, text);
    c->itemData.insert(c->itemData.begin() + index, data);
    // Keeps the same entry selected: with selection 2, an insertion at 1 moves it to 3. No
    // selection (-1) is below every index and stays as it is.
    if (c->selection >= index)
        ++c->selection;
    Changed(id);
    return index;
}

bool Dialog::DeleteListItem(unsigned id, int index) {
    DialogControl* c = Control(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return false;
    c->items.erase(c->items.begin() + index);
    c->itemData.erase(c->itemData.begin() + index);
    // Deleting the selected entry leaves nothing selected; deleting one before it moves the
    // selection down by one.
    if (c->selection == index)
        c->selection = -1;
    else if (c->selection > index)
        --c->selection;
    Changed(id);
    return true;
}

void Dialog::ClearList(unsigned id) {
    if (DialogControl* c = Control(id)) {
        c->items.clear();
        c->itemData.clear();
        c->selection = -1;
        Changed(id);
    }
}

int Dialog::GetListCount(unsigned id) const {
    const DialogControl* c = Control(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::u16string Dialog::GetListItem(unsigned id, int index) const {
    const DialogControl* c = Control(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size()))
        return {};
    return c->items[index];
}

uintptr_t Dialog::GetListItemData(unsigned id, int index) const {
    const DialogControl* c = Control(id);
    if (!c || index < 0 || index >= static_cast<int>(c->itemData.size()))
        return 0;
    return c->itemData[index];
}

// -1 means either that nothing is selected or that there is no such control.
int Dialog::GetListSelection(unsigned id) const {
    const DialogControl* c = Control(id);
    return c ? c->selection : -1;
}

void Dialog::SetListSelection(unsigned id, int index) {
    DialogControl* c = Control(id);
    if (!c)
        return;
    // An index out of range clears the selection. A combo box then keeps its text, since only a
    // valid choice is copied into it.
    c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
    if (c->kind == ControlKind::ComboBox && c->selection >= 0)
        c->text = c->items[c->selection];
    Changed(id);
}

TreeModel* Dialog::Tree(unsigned id) {
    DialogControl* c = Control(id);
    return c ? c->tree.get() : nullptr;
}

void Dialog::SetTreeImageList(unsigned id, std::vector<unsigned> bitmapIds) {
    if (DialogControl* c = Control(id)) {
        c->imageBitmaps = std::move(bitmapIds);
        Changed(id);
    }
}

// The record lives on the stack for the length of the dispatch, so a handler must not keep its
// address. The handler's answer is returned, which lets ExpandTreeItem see a veto.
LResult Dialog::NotifyTree(unsigned id, unsigned code, unsigned action, TreeItem oldItem,
                           TreeItem newItem) {
    NmTreeView nm;
    nm.hdr.from = this;
    nm.hdr.idFrom = id;
    nm.hdr.code = code;
    nm.action = action;
    nm.itemOld = oldItem;
    nm.itemNew = newItem;
    return Dispatch(WM_NOTIFY, id, reinterpret_cast<LParam>(&nm));
}

// Item 0 stands for no selection and is accepted. Choosing the item already selected succeeds
// without a notification.
bool Dialog::SelectTreeItem(unsigned id, TreeItem item) {
    TreeModel* tree = Tree(id);
    if (!tree || (item != 0 && !tree->Exists(item)))
        return false;
    TreeItem old = tree->m_selected;
    if (old == item)
        return true;
    // The new item is stored before the notification, so a handler that asks the tree finds the
    // new selection.
    tree->m_selected = item;
    Changed(id);
    NotifyTree(id, TVN_SELCHANGED, 0, old, item);
    return true;
}

bool Dialog::ExpandTreeItem(unsigned id, TreeItem item, bool expand) {
    TreeModel* tree = Tree(id);
    if (!tree || !tree->Exists(item) || item == 0)
        return false;
    if (tree->Get(item)->expanded == expand)
        return true;
    unsigned action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    // Asked before the state changes: any answer other than 0 leaves the item as it was.
    if (NotifyTree(id, TVN_ITEMEXPANDING, action, 0, item) != 0)
        return false; // the handler vetoed it
    // The handler may have changed the tree, so the item is looked up again before it is used.
    if (!tree->Exists(item))
        return false;
    tree->Get(item)->expanded = expand;
    tree->Touch();
    Changed(id);
    NotifyTree(id, TVN_ITEMEXPANDED, action, 0, item);
    return true;
}

// Unlike SetItemText, this neither calls the listener nor checks whether the control is enabled,
// and it dispatches no command.
void Dialog::UserSetText(unsigned id, const std::u16string& text) {
    if (DialogControl* c = Control(id))
        c->text = text;
}

void Dialog::UserClick(unsigned id) {
    DialogControl* c = Control(id);
    if (!c || !c->enabled)
        return;
    // The check state changes before the command goes out, so the command's handler already reads
    // the new state.
    if (c->kind == ControlKind::CheckBox)
        SetCheck(id, !c->checked);
    else if (c->kind == ControlKind::RadioButton)
        SetCheck(id, true);
    Dispatch(WM_COMMAND, MakeWParam(id, BN_CLICKED), 0);
}

void Dialog::UserSelectListItem(unsigned id, int index) {
    DialogControl* c = Control(id);
    if (!c || !c->enabled)
        return;
    // SetListSelection itself sends no command, so a selection made by the program does not reach
    // the handler that answers the user's choice.
    SetListSelection(id, index);
    Dispatch(WM_COMMAND, MakeWParam(id, LBN_SELCHANGE), 0);
}

void Dialog::Changed(unsigned id) {
    if (m_onChange)
        m_onChange(id);
}
