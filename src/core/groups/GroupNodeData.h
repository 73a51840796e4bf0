#pragma once
// The record behind every node of the group tree, and the node kinds that
// decide which contracts a node lists.

#include <QString>

enum NodeKind : int {
    nkUserGroup = 0,
    nkGroupRoot = 1,  // "合同分类", parent of the top-level user groups
    nkCashType = 20,  // "收付类型" and its item groups
    nkState = 21,     // "执行情况" and its item groups
    nkEmployee = 22,  // "业务员" and its item groups
    nkRemind = 23,    // "合同提醒" and its item groups
};

// Pictures of ImageListTree.
enum TreeImage : int {
    tiGroupRoot = 0,
    tiUserGroup = 1,
    tiFocused = 2,
    tiSystem = 7,
    tiItem = 18,
};

struct GroupNodeData {
    int ID = 0;          // user group: ClassView.ID; item group: DICT.ID + 100; other system groups: 0
    QString Caption;
    int ImageIndex = tiUserGroup;
    int Count = 0;       // shown in parentheses after the caption when not 0
    bool IsSystem = false;
    int Kind = nkUserGroup;

    bool isItemGroup() const { return IsSystem && ID != 0 && Kind != nkGroupRoot; }
    bool isUserGroup() const { return !IsSystem; }
};
