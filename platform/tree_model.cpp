// The item tree behind a dialog's tree view.
#include <algorithm>

#include "platform/dialog.h"

// Keeps the tree in a flat array where a TreeItem is the index of its node, with m_live telling
// which slots are in use. Item 0 is the root and doubles as the answer for "none". Insert adds a
// slot at the end, and Delete empties slots without removing them, so the other items keep their
// numbers.
TreeItem TreeModel::Insert(TreeItem parent, const std::u16string& text, int image, uintptr_t data,
                           TreeItem after) {
    if (!Exists(parent))
        return 0;
    TreeItem item = static_cast<TreeItem>(m_nodes.size());
    Node node;
    node.text = text;
    node.image = image;
    node.data = data;
    node.parent = parent;
    m_nodes.push_back(std::move(node));
    m_live.push_back(true);
    // Taken only after the push_back above, which may move all nodes and would leave an earlier
    // reference dangling.
    auto& siblings = m_nodes[parent].children;
    auto pos = std::find(siblings.begin(), siblings.end(), after);
    if (after == 0 || pos == siblings.end())
        siblings.push_back(item);
    else
        siblings.insert(pos + 1, item);
    Touch();
    return item;
}

void TreeModel::Delete(TreeItem item) {
    if (item == 0 || !Exists(item))
        return;
    // A copy, because each nested Delete erases its item from the list in the node.
    std::vector<TreeItem> children = m_nodes[item].children;
    for (TreeItem child : children)
        Delete(child);
    auto& siblings = m_nodes[m_nodes[item].parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    m_live[item] = false;
    m_nodes[item] = Node{};
    if (m_selected == item)
        m_selected = 0;
    Touch();
}

// Numbering starts again at 1, so an item kept from before may name a different node afterwards.
void TreeModel::Clear() {
    m_nodes.assign(1, Node{});
    m_live.assign(1, true);
    m_selected = 0;
    Touch();
}

bool TreeModel::Exists(TreeItem item) const {
    return item < m_nodes.size() && m_live[item];
}

const TreeModel::Node* TreeModel::Get(TreeItem item) const {
    return Exists(item) ? &m_nodes[item] : nullptr;
}

TreeModel::Node* TreeModel::Get(TreeItem item) {
    return Exists(item) ? &m_nodes[item] : nullptr;
}

std::vector<TreeItem> TreeModel::Children(TreeItem parent) const {
    return Exists(parent) ? m_nodes[parent].children : std::vector<TreeItem>{};
}

TreeItem TreeModel::FindChildByText(TreeItem parent, const std::u16string& text) const {
    for (TreeItem child : Children(parent))
        if (m_nodes[child].text == text)
            return child;
    return 0;
}
