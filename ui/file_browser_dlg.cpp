// The file browser's life: opening, the type list, the user's tree actions and OK.
// Reading directories into the tree is in file_browser_tree.cpp.
#include "ui/file_browser_dlg.h"

#include <algorithm>

#include "platform/cursor.h"
#include "platform/device_fs.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "res/file_browser_ids.h"
#include "ui/file_filter.h"

namespace {

const char16_t kDefaultMachineName[] = u"My Machine";
const char16_t kOverwriteQuestion[] = u"File exists. Overwrite?";

// Cuts text to at most `limit` code units without splitting a surrogate pair.
std::u16string CutText(std::u16string text, size_t limit) {
    if (text.size() <= limit)
        return text;
    size_t cut = limit;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF)
        --cut;
    text.resize(cut);
    return text;
}

} // namespace

CFileBrowserDlg::CFileBrowserDlg(std::u16string filter, unsigned options, Window* parent)
    : Dialog(IDD_FILE_BROWSER, parent), m_nOptions(options), m_strFilter(std::move(filter)) {
    OnNotify([this](const NotifyHeader& header) { return OnTreeNotify(header); });
    OnControl(IDC_FB_FILE_TYPE, LBN_SELCHANGE, [this] { OnTypeChanged(); });
    OnMessage(WM_DESTROY, [this](WParam, LParam) -> LResult {
        DeleteTree();
        SetTreeImageList(IDC_FB_TREE, {});
        return 0;
    });
}

CFileBrowserDlg::~CFileBrowserDlg() = default;

bool CFileBrowserDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!m_strCaption.empty())
        SetCaption(m_strCaption);

    // The root stands for the initial directory; tree paths are formed below it, so it
    // must end in a backslash. One too long to hold a file name falls back to the top.
    m_strInitialDirCopy = m_strInitialDir.empty() ? std::u16string(u"\\") : m_strInitialDir;
    if (m_strInitialDirCopy.back() != u'\\')
        m_strInitialDirCopy += u'\\';
    if (m_strInitialDirCopy.front() != u'\\' || m_strInitialDirCopy.size() >= kMaxPath)
        m_strInitialDirCopy = u"\\";

    if (!m_strInitialFile.empty()) {
        m_strFileName = CutText(PlainFileNameOf(m_strInitialFile), kMaxPath);
        SetItemText(IDC_FB_FILE_NAME, m_strFileName);
    }
    ReadMachineName();
    FillTypeList();
    BuildTree();
    FocusItem(IDC_FB_FILE_NAME);

    // Until the user selects an item the file goes into the root's directory, and the
    // path field stays empty.
    m_strDirPath = m_strInitialDirCopy;
    SetItemText(IDC_FB_PATH, u"");
    return true; // the focus stays on the name field
}

void CFileBrowserDlg::ReadMachineName() {
    m_strMachineName.clear();
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::LocalMachine, u"Ident", false, &key) == REG_OK) {
        uint32_t type = 0, size = 0;
        if (RegQueryValue(key, u"Name", &type, nullptr, &size) == REG_OK && type == REG_SZ &&
            size >= sizeof(char16_t)) {
            std::u16string buffer(size / sizeof(char16_t), u'\0');
            uint32_t got = static_cast<uint32_t>(buffer.size() * sizeof(char16_t));
            if (RegQueryValue(key, u"Name", &type, buffer.data(), &got) == REG_OK) {
                buffer.resize(std::min<size_t>(got / sizeof(char16_t), buffer.size()));
                size_t end = buffer.find(u'\0');
                if (end != std::u16string::npos)
                    buffer.resize(end);
                m_strMachineName = CutText(std::move(buffer), kMaxPath);
            }
        }
        RegCloseKey(key);
    }
    if (m_strMachineName.empty())
        m_strMachineName = kDefaultMachineName;
}

void CFileBrowserDlg::FillTypeList() {
    ClearList(IDC_FB_FILE_TYPE);
    m_typeExtensions.clear();
    for (FileFilterType& type : ParseFileFilter(m_strFilter)) {
        int index = AddListItem(IDC_FB_FILE_TYPE, type.description);
        if (index < 0)
            continue;
        m_typeExtensions.insert(m_typeExtensions.begin() +
                                    std::min<size_t>(index, m_typeExtensions.size()),
                                std::move(type.extension));
    }
    m_strExtension = u"*";
    if (!m_typeExtensions.empty()) {
        SetListSelection(IDC_FB_FILE_TYPE, 0);
        m_strExtension = m_typeExtensions[0];
    }
}

void CFileBrowserDlg::OnTypeChanged() {
    int selection = GetListSelection(IDC_FB_FILE_TYPE);
    if (selection < 0 || static_cast<size_t>(selection) >= m_typeExtensions.size())
        return;
    m_strExtension = m_typeExtensions[selection];
    WaitCursor wait;
    BuildTree();
}

LResult CFileBrowserDlg::OnTreeNotify(const NotifyHeader& header) {
    if (header.idFrom != IDC_FB_TREE)
        return 0;
    const auto& nm = reinterpret_cast<const NmTreeView&>(header);
    switch (header.code) {
    case TVN_ITEMEXPANDING:
        return OnItemExpanding(nm.action, nm.itemNew);
    case TVN_SELCHANGED:
        OnSelectionChanged(nm.itemNew);
        return 0;
    case TVN_ITEMEXPANDED:
    default:
        return 0;
    }
}

LResult CFileBrowserDlg::OnItemExpanding(unsigned action, TreeItem item) {
    TreeModel* tree = Tree(IDC_FB_TREE);
    if (!tree || !tree->Get(item))
        return 0;
    bool expand = (action & TVE_EXPAND) != 0;
    tree->Get(item)->image = expand ? kImageOpenFolder : kImageClosedFolder;
    tree->Touch();
    SelectTreeItem(IDC_FB_TREE, item);

    // A directory is read when it is first opened; its placeholder goes first.
    TreeModel::Node* node = tree->Get(item);
    if (expand && item != m_hRoot && node && (node->data & kItemDirectory) &&
        !(node->data & kItemRead)) {
        std::vector<TreeItem> children = tree->Children(item);
        if (!children.empty())
            tree->Delete(children.front());
        ReadDirectory(item, DirectoryOfItem(item));
        if (TreeModel::Node* read = tree->Get(item))
            read->data = kItemDirectory | kItemRead;
        tree->Touch();
    }
    return 0; // allow the change
}

void CFileBrowserDlg::OnSelectionChanged(TreeItem item) {
    // A selection that went away (the tree rebuilt after a type change) leaves the
    // name and the path as they were.
    TreeModel* tree = Tree(IDC_FB_TREE);
    const TreeModel::Node* node = tree ? tree->Get(item) : nullptr;
    if (!node)
        return;
    m_strDirPath = PathOfItem(item);
    if (item != m_hRoot) {
        if (node->data & kItemDirectory)
            m_strDirPath += node->text + u'\\';
        else
            SetItemText(IDC_FB_FILE_NAME, node->text);
    }
    SetItemText(IDC_FB_PATH, m_strDirPath);
}

void CFileBrowserDlg::OnOK() {
    std::u16string typed = GetItemText(IDC_FB_FILE_NAME);
    // The typed text may lead into folders below the directory shown ("Windows\x.html")
    // or above it, but never above the device root, and it must end in a file name.
    std::u16string folder, name;
    if (typed.size() > kMaxPath || !ResolveTypedName(m_strDirPath, typed, folder, name)) {
        MessageBeep(MB_ICONQUESTION);
        return;
    }
    if (name.find(u'.') == std::u16string::npos && m_strExtension != u"*")
        name += u'.' + m_strExtension;
    std::u16string path = folder + name;
    if (name.size() > kMaxPath || path.size() > kMaxPath || DeviceIsDirectory(path)) {
        MessageBeep(MB_ICONQUESTION);
        return;
    }
    bool exists = DeviceFileExists(path);
    if ((m_nOptions & kOverwritePrompt) && exists &&
        MessageBoxText(kOverwriteQuestion, MB_YESNO) != IDYES)
        return;
    if ((m_nOptions & kFileMustExist) && !exists) {
        MessageBeep(MB_ICONQUESTION);
        return;
    }
    m_strDirPath = folder;
    m_strFileName = name;
    Dialog::OnOK();
}
