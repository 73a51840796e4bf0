#pragma once
// Turns a node of the group tree into the contract list statement: the
// contracts of a user group and of all its visible subgroups, of a
// dictionary item, the due contracts, or all contracts, always within the
// access level. Every value is bound.
//
// Thread-safety: pure functions, any thread.

#include "data/ListQuery.h"
#include "groups/GroupNodeData.h"

#include <QDate>
#include <optional>

class GroupFilter {
public:
    // The order of a group's list: newest registration first.
    static QString listOrder();
    // The statement listed in that order.
    static ListQuery ordered(const ListQuery &query);

    // The statement that node `d` lists, without ORDER BY; empty for an unknown kind.
    // `remindDays` is the reminder horizon; 0 lists only contracts already past their end.
    static ListQuery forNode(const GroupNodeData &d, int level, int remindDays, const QDate &today);

    // The due condition: not "完成", and the end date less than `days` days after today
    // (end dates already passed included). `type`, when given, also requires that ContType.
    static ListQuery dueCondition(int level, int days, const QDate &today,
                                  const std::optional<QString> &type = std::nullopt);
    // "select CI.* from Contract AS CI where (<due condition>)".
    static ListQuery dueContracts(int level, int days, const QDate &today);

    // The number of rows a node's statement lists: "SELECT count(*) FROM (<statement>)".
    static ListQuery countOf(const ListQuery &list);

    // The item text of an item group's caption: without its "NN-" prefix.
    static QString itemText(const QString &caption);
};
