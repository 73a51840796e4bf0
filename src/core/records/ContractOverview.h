#pragma once
// What the overview shows of a book: installments overdue and due within
// the reminder horizon (each with what the payments have not settled),
// contracts ending within the horizon and not finished, what is still owed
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
    QList<OverviewContract> ending;
    QList<OverviewOwed> owed;
    QList<OverviewMonth> months; // twelve, the oldest first, this month last
};

// The statements readOverview runs: the open installments up to the
// horizon (overdue and due soon, split by today), the ending contracts, the
// owed totals and the months.
struct OverviewStatements {
    ListQuery installments, ending, owed, months;
};
OverviewStatements overviewStatements(int level, int days, const QDate &today);

// Of the contracts below the access level; `days` is Remind/day. Throws DbError.
ContractOverview readOverview(Db &db, int level, int days, const QDate &today);
// Only what falls due: the installments and the ending contracts, without
// the owed totals and the months (the day's notification needs no more).
ContractOverview readDue(Db &db, int level, int days, const QDate &today);
