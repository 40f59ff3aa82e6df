#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendle::case_editor {

// Node tags of a case outline.
namespace OutlineTag {
inline constexpr int Project = -1;
inline constexpr int Patient = 0;
inline constexpr int Tumor = 1;
inline constexpr int Abstract = 2;
} // namespace OutlineTag

struct OutlineNode {
    int parent = -1; // index of the parent node; -1 for the root
    QString key;
    QString text;
    QString image;
    int tag = 0;
    // The record the node stands for: PatientID, MedRefID or AbsRefID (0 for a project), so that
    // a click finds its record without reading the text back.
    std::int64_t recordId = 0;
    // A tumour's SeqNumCentr as stored (Null kept); an abstract's as well.
    std::optional<QString> seqNumCentr;
    bool expanded = true;
};

// The tree of one case as the case windows show it: nodes in the order added, children after
// their parent. Keys are unique: a key already taken (two tumours without a sequence number,
// or with the same one) gets "#2", "#3", ... so that such a case still opens.
class CaseOutline {
public:
    void clear() { m_nodes.clear(); }
    bool empty() const { return m_nodes.empty(); }
    int size() const { return static_cast<int>(m_nodes.size()); }
    const OutlineNode& node(int index) const { return m_nodes.at(static_cast<std::size_t>(index)); }
    const std::vector<OutlineNode>& nodes() const { return m_nodes; }

    // Adds a node and returns its index.
    int add(OutlineNode node);
    int indexOfKey(const QString& key) const;
    std::vector<int> children(int parent) const;

private:
    std::vector<OutlineNode> m_nodes;
};

} // namespace quendle::case_editor
