/*
 * Keeps a case outline as a flat list of nodes linked by parent index, with linear lookups by key
 * and by parent.
 */
#include "main/case_editor/CaseOutline.h"

namespace quendle::case_editor {

int CaseOutline::add(OutlineNode node)
{
    // Empty keys may repeat. A taken key gets the first free suffix: with "T01" and "T01#2" taken,
    // the node becomes "T01#3".
    if (!node.key.isEmpty() && indexOfKey(node.key) >= 0) {
        int n = 2;
        while (indexOfKey(node.key + "#" + QString::number(n)) >= 0)
            ++n;
        node.key += "#" + QString::number(n);
    }
    m_nodes.push_back(std::move(node));
    return size() - 1;
}

int CaseOutline::indexOfKey(const QString& key) const
{
    // The first match wins, and -1 means no node has the key.
    for (int i = 0; i < size(); ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].key == key)
            return i;
    }
    return -1;
}

std::vector<int> CaseOutline::children(int parent) const
{
    std::vector<int> out;
    // Children come back in the order they were added. children(-1) gives the root nodes.
    for (int i = 0; i < size(); ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].parent == parent)
            out.push_back(i);
    }
    return out;
}

} // namespace quendle::case_editor
