// The file browser's tree: the root, reading one directory level into an item, and the
// paths the items stand for. A directory is read only when it is first opened; a
// placeholder child gives an unread directory that holds anything its expand button.
#include <algorithm>

#include "platform/cursor.h"
#include "platform/device_fs.h"
#include "platform/text.h"
#include "res/file_browser_ids.h"
#include "ui/file_browser_dlg.h"
#include "ui/file_filter.h"

namespace {

const char16_t kPlaceholderText[] = u"Dummy";

// Case-insensitive order, as the tree sorts its items; equal names keep a fixed order.
bool LessNoCaseStable(const std::u16string& a, const std::u16string& b) {
    if (LessNoCase(a, b))
        return true;
    if (LessNoCase(b, a))
        return false;
    return a < b;
}

// An entry the device paths can name: a backslash inside a name would read as a
// directory separator.
bool IsAddressable(const std::u16string& name) {
    return !name.empty() && name.find(u'\\') == std::u16string::npos;
}

} // namespace

void CFileBrowserDlg::BuildTree() {
    DeleteTree(); // a type change, or a dialog shown again, starts from a fresh tree
    InsertRoot();
    ReadDirectory(m_hRoot, m_strInitialDirCopy);
    // Shown open by the program: no expansion rules run, the root keeps its closed
    // folder and nothing is selected.
    TreeModel* tree = Tree(IDC_FB_TREE);
    if (tree && tree->Get(m_hRoot)) {
        tree->Get(m_hRoot)->expanded = true;
        tree->Touch();
    }
    // Attached last: attaching also tells the window system that the control changed,
    // so a rebuilt tree is drawn again.
    SetTreeImageList(IDC_FB_TREE, {IDB_FOLDER_OPEN, IDB_FOLDER_CLOSED, IDB_DOCUMENT});
}

void CFileBrowserDlg::InsertRoot() {
    TreeModel* tree = Tree(IDC_FB_TREE);
    m_hRoot = tree ? tree->Insert(TVI_ROOT, m_strMachineName, kImageClosedFolder, 0) : 0;
}

void CFileBrowserDlg::DeleteTree() {
    TreeModel* tree = Tree(IDC_FB_TREE);
    if (tree && m_hRoot && tree->Exists(m_hRoot))
        tree->Delete(m_hRoot);
    m_hRoot = 0;
}

void CFileBrowserDlg::ReadDirectory(TreeItem target, const std::u16string& directory) {
    TreeModel* tree = Tree(IDC_FB_TREE);
    if (!tree || !tree->Exists(target))
        return;
    ClearList(IDC_FB_SORTER);
    std::vector<DeviceFindData> entries;
    // A directory that cannot be searched simply gets no children.
    if (!ListDeviceDirectory(directory, u"*", entries))
        return;

    // Subdirectories first, alphabetically. Those whose path would pass the length
    // limit are left out: nothing in them could be chosen.
    std::vector<std::u16string> directories;
    for (const DeviceFindData& entry : entries)
        if (entry.isDirectory && IsAddressable(entry.name) &&
            directory.size() + entry.name.size() + 1 <= kMaxPath)
            directories.push_back(entry.name);
    std::sort(directories.begin(), directories.end(), LessNoCaseStable);
    for (const std::u16string& name : directories) {
        TreeItem item = tree->Insert(target, name, kImageClosedFolder, 0);
        if (!item)
            continue;
        tree->Get(item)->data = kItemDirectory;
        // One probe asks whether the directory holds anything at all; only then does it
        // get the placeholder and with it the expand button.
        DeviceFindData found;
        if (FindFirstDeviceFile(directory + name + u"\\*", found))
            tree->Insert(item, kPlaceholderText, kImageDocument, 0);
    }

    // Then the files of the current type, in the order of the sorted list.
    WaitCursor wait;
    for (const DeviceFindData& entry : entries)
        if (!entry.isDirectory && IsAddressable(entry.name) &&
            directory.size() + entry.name.size() <= kMaxPath &&
            FileNameMatchesExtension(entry.name, m_strExtension))
            AddListItem(IDC_FB_SORTER, entry.name);
    int count = GetListCount(IDC_FB_SORTER);
    for (int i = 0; i < count; ++i)
        tree->Insert(target, GetListItem(IDC_FB_SORTER, i), kImageDocument, 0);
    tree->Touch();
}

std::u16string CFileBrowserDlg::PathOfItem(TreeItem item) {
    // The names of the ancestors below the root, from the top down.
    const TreeModel* tree = Tree(IDC_FB_TREE);
    std::vector<const std::u16string*> names;
    const TreeModel::Node* node = tree ? tree->Get(item) : nullptr;
    TreeItem parent = node ? node->parent : 0;
    while (parent && parent != m_hRoot) {
        const TreeModel::Node* up = tree->Get(parent);
        if (!up)
            break;
        names.push_back(&up->text);
        parent = up->parent;
    }
    std::u16string path = m_strInitialDirCopy;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += **it + u'\\';
    return path;
}

std::u16string CFileBrowserDlg::DirectoryOfItem(TreeItem item) {
    if (item == m_hRoot)
        return m_strInitialDirCopy;
    const TreeModel* tree = Tree(IDC_FB_TREE);
    const TreeModel::Node* node = tree ? tree->Get(item) : nullptr;
    return PathOfItem(item) + (node ? node->text : std::u16string()) + u'\\';
}
