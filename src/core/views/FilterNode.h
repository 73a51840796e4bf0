#pragma once
// One node of an advanced search filter: a condition (column, operator,
// values) or a group of nodes joined by 与/或/非与/非或.
//
// Thread-safety: a plain value.

#include "views/FilterOperators.h"

#include <QString>
#include <QStringList>

#include <vector>

// One node: a condition, or a group of nodes.
struct FilterNode {
    bool isGroup = false;
    // group
    FilterBool join = FilterBool::And;
    std::vector<FilterNode> items;
    // condition
    QString field;
    FilterOperator op = FilterOperator::Equal;
    QStringList values; // numbers with "." decimals, dates "yyyy-MM-dd", booleans "1"/"0"

    static FilterNode group(FilterBool join, std::vector<FilterNode> items = {});
    static FilterNode condition(const QString &field, FilterOperator op, const QStringList &values = {});
    bool operator==(const FilterNode &o) const;
    // A group without any condition below it.
    bool isEmptyGroup() const;
};
