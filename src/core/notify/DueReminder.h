#pragma once
// Due-date reminders: the count of due contracts and the list of them,
// both built on the group filter's due condition, and the offer made
// shortly after start-up. Statements run on the connection given, which
// must be the calling thread's own (the tree fill reads through its own).
//
// Thread-safety: GUI thread only (asks through Prompts).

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

    // The start-up offer with the show-at-start flag and horizon in force:
    // counts the due contracts and, when there are any and the user says
    // Yes, returns the statement to list them (today taken again). A
    // failed count is reported and gives nothing.
    static std::optional<ListQuery> startupOffer(Db &db);

    // The reminder dialog's "应用参数": horizon and flag into memory (they
    // reach Config.ini at exit), then "设置成功。".
    static void applySettings(int days, bool showAtStart);
};
