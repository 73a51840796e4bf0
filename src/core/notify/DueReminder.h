#pragma once
// Due-date reminders: the count of due contracts and the list of them,
// both built on the group filter's due condition. Statements run on the
// connection given, which must be the calling thread's own (the tree fill
// reads through its own).
//
// Thread-safety: pure statements; the Db's thread.

#include "data/ListQuery.h"

#include <QDate>
#include <optional>

class Db;

class DueReminder {
public:
    // "select count(*) as xcount from Contract AS CI where (<due condition>)".
    static ListQuery countStatement(int level, int days, const QDate &today);
    // "select CI.* from Contract AS CI where (<due condition>)", listed newest
    // registration first as a group's list is.
    static ListQuery listStatement(int level, int days, const QDate &today);
    // Number of due contracts; throws DbError.
    static qint64 countDue(Db &db, int level, int days, const QDate &today);
};
