#pragma once
// One node of the group tree as plain data. A fill builds a whole subtree
// of these off the GUI thread; the model then owns it.
//
// Thread-safety: a subtree belongs to one thread at a time.

#include "groups/rCatalogData.h"

#include <memory>
#include <vector>

class CatalogNode {
public:
    CatalogNode() = default;
    explicit CatalogNode(rCatalogData d) : data(std::move(d)) {}
    CatalogNode(const CatalogNode &) = delete;
    CatalogNode &operator=(const CatalogNode &) = delete;

    rCatalogData data;
    CatalogNode *parent = nullptr;
    int row = 0; // index among the parent's children
    std::vector<std::unique_ptr<CatalogNode>> children;

    CatalogNode *child(int i) const { return children[size_t(i)].get(); }
    int childCount() const { return int(children.size()); }

    // Appends and returns the new last child.
    CatalogNode *append(std::unique_ptr<CatalogNode> node);
    // Inserts at position i and renumbers the later siblings.
    CatalogNode *insert(int i, std::unique_ptr<CatalogNode> node);
    // Detaches the child at position i and renumbers the later siblings.
    std::unique_ptr<CatalogNode> take(int i);

    // True when this node lies in the subtree of `ancestor` (itself included).
    bool isWithin(const CatalogNode *ancestor) const;
    // Nodes of this subtree, this one included.
    int subtreeSize() const;

private:
    void renumberFrom(int i);
};
