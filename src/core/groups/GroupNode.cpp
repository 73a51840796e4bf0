#include "groups/GroupNode.h"

GroupNode *GroupNode::append(std::unique_ptr<GroupNode> node)
{
    node->parent = this;
    node->row = childCount();
    children.push_back(std::move(node));
    return children.back().get();
}

GroupNode *GroupNode::insert(int i, std::unique_ptr<GroupNode> node)
{
    node->parent = this;
    GroupNode *raw = node.get();
    children.insert(children.begin() + i, std::move(node));
    renumberFrom(i);
    return raw;
}

std::unique_ptr<GroupNode> GroupNode::take(int i)
{
    std::unique_ptr<GroupNode> node = std::move(children[size_t(i)]);
    children.erase(children.begin() + i);
    renumberFrom(i);
    node->parent = nullptr;
    node->row = 0;
    return node;
}

bool GroupNode::isWithin(const GroupNode *ancestor) const
{
    for (const GroupNode *n = this; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

int GroupNode::subtreeSize() const
{
    int n = 1;
    for (const auto &c : children)
        n += c->subtreeSize();
    return n;
}

void GroupNode::renumberFrom(int i)
{
    for (int k = i; k < childCount(); ++k)
        children[size_t(k)]->row = k;
}
