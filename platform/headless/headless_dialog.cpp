// Modal dialogs without a display: answered by the queued scripts and recorded.
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/headless/headless_events.h"
#include "platform/message_box.h"
#include "platform/text.h"

// A script is built by chained calls that append one step each, and RunModalDialog later plays it
// against a dialog in place of a user. The run creates the dialog's window if needed, initializes
// it, takes the front script from the system's queue when that script fits, and hands its steps to
// ApplyStep, which drives the dialog through its user-action methods. Tree steps first turn their
// text path into an item with FindTreePath. The dialog is then brought to an end, its control
// values are recorded and logged, and its window is destroyed.
DialogScript& DialogScript::Set(unsigned id, const std::u16string& text) {
    steps.push_back(Step{Op::SetText, id, text});
    return *this;
}
DialogScript& DialogScript::Check(unsigned id, bool on) {
    steps.push_back(Step{Op::SetCheck, id, on ? u"1" : u"0"});
    return *this;
}
DialogScript& DialogScript::Click(unsigned id) {
    steps.push_back(Step{Op::Click, id, {}});
    return *this;
}
DialogScript& DialogScript::Select(unsigned id, int index) {
    // The index travels as decimal text because a step holds its value as a string; ApplyStep
    // turns it back with atoi, so 3 becomes "3" and then 3 again.
    steps.push_back(Step{Op::Select, id, AnsiToWide(std::to_string(index))});
    return *this;
}
DialogScript& DialogScript::Ok() {
    steps.push_back(Step{Op::Ok, 0, {}});
    return *this;
}
DialogScript& DialogScript::Cancel() {
    steps.push_back(Step{Op::Cancel, 0, {}});
    return *this;
}

namespace {
// A tree path "a/b/c" of item texts from the top.
TreeItem FindTreePath(Dialog& dialog, unsigned id, const std::u16string& path, bool expand) {
    TreeModel* tree = dialog.Tree(id);
    if (!tree)
        return 0;
    TreeItem item = TVI_ROOT;
    size_t start = 0;
    // With "a/b" the first pass finds "a" under the root and moves start to 2; the second finds
    // "b" under "a" and stops. A part without a match gives 0, which makes the callers skip the
    // step.
    while (start <= path.size()) {
        size_t slash = path.find(u'/', start);
        std::u16string part = path.substr(
            start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        TreeItem child = tree->FindChildByText(item, part);
        if (!child)
            return 0;
        item = child;
        if (slash == std::u16string::npos)
            break;
        // Only the items above the last one are expanded here; the last is left to the caller.
        if (expand)
            dialog.ExpandTreeItem(id, item, true);
        start = slash + 1;
    }
    return item;
}

void ApplyStep(Dialog& dialog, const DialogScript::Step& step) {
    using Op = DialogScript::Op;
    switch (step.op) {
    case Op::SetText:
        dialog.UserSetText(step.id, step.value);
        break;
    case Op::SetCheck: {
        bool want = step.value == u"1";
        // The click is sent only when the state differs, so a box that is already as wanted is not
        // toggled away from it.
        if (dialog.IsChecked(step.id) != want)
            dialog.UserClick(step.id);
        break;
    }
    case Op::Click:
        dialog.UserClick(step.id);
        break;
    case Op::Select:
        dialog.UserSelectListItem(step.id, std::atoi(WideToAnsi(step.value).c_str()));
        break;
    case Op::SelectTree:
        if (TreeItem item = FindTreePath(dialog, step.id, step.value, true))
            dialog.SelectTreeItem(step.id, item);
        break;
    case Op::ExpandTree:
        if (TreeItem item = FindTreePath(dialog, step.id, step.value, true))
            dialog.ExpandTreeItem(step.id, item, true);
        break;
    case Op::Ok:
        dialog.OnOK();
        break;
    case Op::Cancel:
        dialog.OnCancel();
        break;
    }
}
} // namespace

int HeadlessWindowSystem::RunModalDialog(Dialog& dialog) {
    const DialogTemplate* t = dialog.Template();
    Rect rect{0, 0, DialogUnitsX(t->width), DialogUnitsY(t->height)};
    // A dialog that already has its window is run as it is. A failed creation answers -1 before
    // any script is taken from the queue.
    if (!dialog.Exists() && !dialog.Create(WindowKind::Popup, nullptr, rect, 0, dialog.Caption()))
        return -1;
    Event("dialog " + std::to_string(dialog.TemplateId()) + " open " +
          EscapeEventText(dialog.Caption()));
    if (!dialog.OnInitDialog())
        dialog.FocusItem(0);

    DialogScript script;
    bool haveScript = false;
    // Only the front script is looked at. With a script for template 140 in front, dialog 109
    // leaves it queued and runs without one, so it is cancelled. The script is popped before its
    // steps run, so a dialog opened by one of those steps meets the next script in the queue.
    if (!m_dialogScripts.empty() && (m_dialogScripts.front().templateId == 0 ||
                                     m_dialogScripts.front().templateId == dialog.TemplateId())) {
        script = std::move(m_dialogScripts.front());
        m_dialogScripts.pop_front();
        haveScript = true;
    }
    if (haveScript) {
        for (const DialogScript::Step& step : script.steps) {
            if (dialog.IsEnded())
                break;
            ApplyStep(dialog, step);
        }
    }
    if (!dialog.IsEnded())
        dialog.OnCancel();
    // OnCancel may leave the dialog open; this ends it regardless, so a result exists below.
    if (!dialog.IsEnded())
        dialog.EndDialog(IDCANCEL);

    DialogRecord record;
    record.templateId = dialog.TemplateId();
    record.caption = dialog.Caption();
    record.result = dialog.Result();
    std::string line =
        "dialog " + std::to_string(record.templateId) + (record.result == IDOK ? " ok" : " cancel");
    for (const DialogControl& c : dialog.Controls()) {
        if (c.id == kNoControlId)
            continue;
        bool check = c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton;
        record.values.emplace_back(c.id, check ? (c.checked ? u"1" : u"0") : c.text);
        // A password field's text never reaches the log, only whether it holds one.
        std::string shown = (c.style & StylePassword)
                                ? (c.text.empty() ? "" : "(hidden)")
                                : EscapeEventText(record.values.back().second);
        line += " " + std::to_string(c.id) + "=" + shown;
    }
    if (m_keepRecords)
        m_dialogs.push_back(std::move(record));
    Event(line);
    int result = dialog.Result();
    dialog.Destroy();
    return result;
}
