#include "groups/GroupFilter.h"
#include "data/BookSchema.h"

using namespace Qt::StringLiterals;

namespace {
ListQuery systemStatement(const QString &condition, const QVariantList &values)
{
    return {u"select CI.* from Contract AS CI where (%1)"_s.arg(condition), values};
}
} // namespace

QString GroupFilter::listOrder() { return u"ContRegDate DESC NULLS LAST"_s; }

ListQuery GroupFilter::ordered(const ListQuery &query)
{
    if (query.isEmpty())
        return query;
    return query.orderedBy(listOrder());
}

QString GroupFilter::itemText(const QString &caption)
{
    qsizetype i = 0;
    while (i < caption.size() && caption.at(i).isDigit())
        ++i;
    if (i > 0 && i < caption.size() && caption.at(i) == u'-')
        return caption.mid(i + 1);
    return caption;
}

ListQuery GroupFilter::dueCondition(int level, int days, const QDate &today, const std::optional<QString> &type)
{
    // 0 is a real horizon (only end dates already passed); Remind/day of 0
    // is turned into 30 when the settings are read, not here.
    if (days < 0)
        days = 0;
    const QString shift = u"-%1 day"_s.arg(days);
    const QString date = today.toString(bookDateFormat);
    if (!type)
        return {u"(CI.RangeEdit < ?) and (book_text(ContState) <> ?) and (date(ContEnd,?)<date(?))"_s,
                {level, u"完成"_s, shift, date}};
    return {u"(CI.RangeEdit < ?) and (book_text(ContState) <> ?)  and (book_text(ContType) = ?) and (date(ContEnd,?)<date(?))"_s,
            {level, u"完成"_s, *type, shift, date}};
}

ListQuery GroupFilter::countOf(const ListQuery &list)
{
    // A server wants a name for the subquery.
    return {u"SELECT count(*) FROM ("_s + list.sql + u") AS listed"_s, list.values};
}

ListQuery GroupFilter::dueContracts(int level, int days, const QDate &today)
{
    const ListQuery due = dueCondition(level, days, today);
    return systemStatement(due.sql, due.values);
}

ListQuery GroupFilter::forNode(const GroupNodeData &d, int level, int remindDays, const QDate &today)
{
    if (!d.isSystem) {
        // One statement for the group and every visible group below it, however
        // many: a hidden group hides its subtree, a group naming itself as its
        // parent and the identifier of "合同分类" are never followed, and UNION
        // stops at a cycle. A contract linked to several of them is listed once.
        return {u"WITH RECURSIVE sub(ID) AS (SELECT ? UNION SELECT V.ID FROM ClassView AS V, sub "
                "WHERE (V.PID = sub.ID) AND (V.ID <> V.PID) AND (V.ID <> 0) AND (V.RangeRefer < ?)) "
                "SELECT CI.* FROM Contract AS CI WHERE (CI.ID IN (SELECT C.CID FROM ClassRecord AS C "
                "WHERE C.CLASSID IN (SELECT ID FROM sub))) AND (CI.RangeEdit < ?)"_s,
                {d.id, level, level}};
    }

    const bool item = d.id != 0 && d.kind != GroupKind::GroupRoot;
    const QString value = itemText(d.caption);
    switch (d.kind) {
    case GroupKind::GroupRoot:
        return systemStatement(u"(CI.RangeEdit < ?)"_s, {level});
    case GroupKind::CashType:
    case GroupKind::State:
    case GroupKind::Employee: {
        if (!item)
            return systemStatement(u"(CI.RangeEdit < ?)"_s, {level});
        const QString column = d.kind == GroupKind::CashType ? u"ContType"_s
                             : d.kind == GroupKind::State    ? u"ContState"_s
                                                    : u"ContEmployee"_s;
        return systemStatement(u"(CI.RangeEdit < ?) and (book_text(%1) = ?)"_s.arg(column), {level, value});
    }
    case GroupKind::Remind: {
        const ListQuery due = item ? dueCondition(level, remindDays, today, value)
                                   : dueCondition(level, remindDays, today);
        return systemStatement(due.sql, due.values);
    }
    default:
        return {};
    }
}
