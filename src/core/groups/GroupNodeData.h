#pragma once
// The record behind every node of the group tree, and the node kinds that
// decide which contracts a node lists.

#include <QString>

enum class GroupKind {
    UserGroup = 0,
    GroupRoot = 1,  // "合同分类", parent of the top-level user groups
    CashType = 20,  // "收付类型" and its item groups
    State = 21,     // "执行情况" and its item groups
    Employee = 22,  // "业务员" and its item groups
    Remind = 23,    // "合同提醒" and its item groups
};

// Pictures of the tree, as numbered in its picture list.
enum class TreeImage {
    GroupRoot = 0,
    UserGroup = 1,
    Focused = 2,
    System = 7,
    Item = 18,
};

struct GroupNodeData {
    int id = 0;          // user group: ClassView.ID; item group: DICT.ID + 100; other system groups: 0
    QString caption;
    TreeImage image = TreeImage::UserGroup;
    int count = 0;       // shown in parentheses after the caption when not 0
    bool isSystem = false;
    GroupKind kind = GroupKind::UserGroup;

    bool isItemGroup() const { return isSystem && id != 0 && kind != GroupKind::GroupRoot; }
    bool isUserGroup() const { return !isSystem; }
};
