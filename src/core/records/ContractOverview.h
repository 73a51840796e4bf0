#pragma once
// What the overview shows of a book: installments overdue and due within
// the reminder horizon (each with what the payments have not settled),
// contracts not finished whose end date has passed, those ending within the
// horizon, what is still owed
// by 收付类型, and the received and paid amounts of the last twelve months.
// Installments are settled as PayPlan.h says, here in SQL for the whole book.
//
// Thread-safety: the thread of the Db.

#include "data/ListQuery.h"

#include <QDate>
#include <QList>
#include <QString>

class Db;

struct OverviewInstallment {
    QString contractId;
    QString number; // ContNumber
    QString name;   // ContName
    QString type;   // ContType
    QDate date;
    double amount = 0;
    double remaining = 0;
};

struct OverviewContract {
    QString contractId;
    QString number;
    QString name;
    QString type;
    QDate end;
    double unpaid = 0;
};

struct OverviewOwed {
    QString type; // 收付类型
    int contracts = 0;
    double unpaid = 0;
};

struct OverviewMonth {
    QDate month; // its first day
    double received = 0; // TrFact of 收款 contracts
    double paid = 0;     // TrFact of 付款 contracts
};

struct ContractOverview {
    QList<OverviewInstallment> overdue;
    QList<OverviewInstallment> dueSoon;
    QList<OverviewContract> expired; // ended before today, not finished
    QList<OverviewContract> ending;  // ending from today to the horizon, not finished
    QList<OverviewOwed> owed;
    QList<OverviewMonth> months; // twelve, the oldest first, this month last
};

// The statements readOverview runs: the open installments up to the
// horizon (overdue and due soon, split by today), the contracts the reminder
// lists (expired and ending, split by today), the
// owed totals and the months.
struct OverviewStatements {
    ListQuery installments, ending, owed, months;
    QDate firstMonth; // the first day of the oldest of the twelve months
};
OverviewStatements overviewStatements(int level, int days, const QDate &today);

// Of the contracts below the access level; `days` is Remind/day. Throws DbError.
// Each call connects once more for the installments: a reader that reads
// again and again keeps an OverviewReader (OverviewReader.h).
ContractOverview readOverview(Db &db, int level, int days, const QDate &today);
// Only what falls due: the installments and the ending contracts, without
// the owed totals and the months (the day's notification needs no more).
ContractOverview readDue(Db &db, int level, int days, const QDate &today);
