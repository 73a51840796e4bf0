#pragma once
// One node of the group tree as plain data. A fill builds a whole subtree
// of these off the GUI thread; the model then owns it.
//
// Thread-safety: a subtree belongs to one thread at a time.

#include "groups/GroupNodeData.h"

#include <memory>
#include <vector>

class GroupNode {
public:
    GroupNode() = default;
    explicit GroupNode(GroupNodeData d) : data(std::move(d)) {}
    GroupNode(const GroupNode &) = delete;
    GroupNode &operator=(const GroupNode &) = delete;

    GroupNodeData data;
    GroupNode *parent = nullptr;
    int row = 0; // index among the parent's children
    std::vector<std::unique_ptr<GroupNode>> children;

    GroupNode *child(int i) const { return children[size_t(i)].get(); }
    int childCount() const { return int(children.size()); }

    // Appends and returns the new last child.
    GroupNode *append(std::unique_ptr<GroupNode> node);
    // Inserts at position i and renumbers the later siblings.
    GroupNode *insert(int i, std::unique_ptr<GroupNode> node);
    // Detaches the child at position i and renumbers the later siblings.
    std::unique_ptr<GroupNode> take(int i);

    // True when this node lies in the subtree of `ancestor` (itself included).
    bool isWithin(const GroupNode *ancestor) const;
    // Nodes of this subtree, this one included.
    int subtreeSize() const;

private:
    void renumberFrom(int i);
};
