#pragma once
// The advanced search filter of a list: a tree of conditions (column,
// operator, one or two values, or a list) in groups joined by 与/或/非与/非或.
// It filters the rows already loaded in a list; it never goes to the book.
// This is the editable tree that the filter builder shows and a .flt file
// holds (FilterFile); CompiledFilter evaluates it.
//
// Thread-safety: a plain value.

#include "views/FilterColumn.h"
#include "views/FilterNode.h"

#include <QList>
#include <QString>

class FilterCondition {
public:
    FilterCondition() : m_root(FilterNode::group(FilterBool::And)) { }
    explicit FilterCondition(FilterNode root);

    FilterNode &root() { return m_root; }
    const FilterNode &root() const { return m_root; }
    bool isEmpty() const { return m_root.isEmptyGroup(); }
    void clear() { m_root = FilterNode::group(FilterBool::And); }
    bool operator==(const FilterCondition &o) const { return m_root == o.m_root; }

    // "(合同名称 包含 'abc') 与 (合同总价 大于 5000)"; empty for no condition.
    QString displayText(const QList<FilterColumn> &columns) const;

private:
    FilterNode m_root;
};
