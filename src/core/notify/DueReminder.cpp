#include "notify/DueReminder.h"

#include "data/Db.h"
#include "groups/GroupFilter.h"

using namespace Qt::StringLiterals;

ListQuery DueReminder::countStatement(int level, int days, const QDate &today)
{
    const ListQuery due = GroupFilter::dueCondition(level, days, today);
    return {u"select count(*) as xcount from Contract AS CI where (%1)"_s.arg(due.sql), due.values};
}

ListQuery DueReminder::listStatement(int level, int days, const QDate &today)
{
    return GroupFilter::ordered(GroupFilter::dueContracts(level, days, today));
}

qint64 DueReminder::countDue(Db &db, int level, int days, const QDate &today)
{
    const ListQuery q = countStatement(level, days, today);
    return db.scalar(q.sql, q.values).toLongLong();
}
