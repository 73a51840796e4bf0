#include "backup/BackupDay.h"

#include "data/Db.h"

using namespace Qt::StringLiterals;

namespace {
const QString kName = u"BackupDay"_s;
QString dayText(const QDate &day) { return day.toString(u"yyyy-MM-dd"_s); }
} // namespace

QString BackupDay::tableName() { return u"VeskBookState"_s; }

bool BackupDay::isKept(Db &db) { return !db.isLocalFile() && db.tableExists(tableName()); }

bool BackupDay::claim(Db &db, const QDate &day)
{
    const QString today = dayText(day);
    db.exec(
        u"UPDATE VeskBookState SET Value = ? WHERE Name = ? AND (Value IS NULL OR Value < ?)"_s, {today, kName, today});
    if (db.changes() > 0)
        return true;
    // No row yet: the first client to insert it has the day.
    db.exec(u"INSERT INTO VeskBookState (Name, Value) VALUES (?, ?) ON CONFLICT (Name) DO NOTHING"_s, {kName, today});
    return db.changes() > 0;
}

void BackupDay::release(Db &db, const QDate &day)
{
    db.exec(u"UPDATE VeskBookState SET Value = ? WHERE Name = ? AND Value = ?"_s,
        {dayText(day.addDays(-1)), kName, dayText(day)});
}
