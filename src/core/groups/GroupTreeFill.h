#pragma once
// Reads the open book into the finished node tree of the group tree: the
// five fixed top-level nodes, the user groups visible at the access level
// below "合同分类", and the dictionary items below four of the fixed nodes.
//
// Thread-safety: runs on any thread with its own Db.

#include "groups/GroupNode.h"

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class Db;

struct GroupTreeFillResult {
    // The top-level nodes in layout order: 收付类型, 执行情况, 业务员, 合同提醒, 合同分类.
    std::vector<std::unique_ptr<GroupNode>> topNodes;
    bool ok = true;
    bool cancelled = false;
    QString error; // the data layer's message when !ok
    int groupCount = 0;
};

class GroupTreeFill {
public:
    // Positions of the fixed nodes among the top-level nodes.
    enum TopRow { rowCashType = 0, rowState = 1, rowEmployee = 2, rowRemind = 3, rowGroupRoot = 4 };

    // A failed statement ends the fill early: what was built so far is kept
    // and the result says !ok. `cancel`, when set, is polled between rows.
    static GroupTreeFillResult fill(Db &db, int level, const std::atomic_bool *cancel = nullptr);

    // Only the five fixed top-level nodes, without children.
    static std::vector<std::unique_ptr<GroupNode>> topLayout();

    // "%.2d-" + item text: the caption of the n-th item group of a category.
    static QString itemCaption(int position, const QString &content);

    // The two statements of a fill, for callers that want to run them elsewhere.
    static QString groupsStatement();
    static QString dictStatement();
};
