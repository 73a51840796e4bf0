#include "groups/CatalogNode.h"

CatalogNode *CatalogNode::append(std::unique_ptr<CatalogNode> node)
{
    node->parent = this;
    node->row = childCount();
    children.push_back(std::move(node));
    return children.back().get();
}

CatalogNode *CatalogNode::insert(int i, std::unique_ptr<CatalogNode> node)
{
    node->parent = this;
    CatalogNode *raw = node.get();
    children.insert(children.begin() + i, std::move(node));
    renumberFrom(i);
    return raw;
}

std::unique_ptr<CatalogNode> CatalogNode::take(int i)
{
    std::unique_ptr<CatalogNode> node = std::move(children[size_t(i)]);
    children.erase(children.begin() + i);
    renumberFrom(i);
    node->parent = nullptr;
    node->row = 0;
    return node;
}

bool CatalogNode::isWithin(const CatalogNode *ancestor) const
{
    for (const CatalogNode *n = this; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

int CatalogNode::subtreeSize() const
{
    int n = 1;
    for (const auto &c : children)
        n += c->subtreeSize();
    return n;
}

void CatalogNode::renumberFrom(int i)
{
    for (int k = i; k < childCount(); ++k)
        children[size_t(k)]->row = k;
}
