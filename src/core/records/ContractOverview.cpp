/*
 * Builds the SQL behind the contract overview and leaves running it to OverviewReader.
 * overviewStatements derives every statement's bound values from the access level, the reminder
 * days and today. The installment window ends just after the reminder horizon, and the months
 * window runs from firstMonth to the first day of next month. readOverview and readDue each
 * construct a new OverviewReader on the given Db and return what it reads.
 */
#include "records/ContractOverview.h"

#include "data/BookSchema.h"
#include "data/Db.h"
#include "groups/GroupFilter.h"
#include "records/OverviewReader.h"

using namespace Qt::StringLiterals;

namespace {
// The first day of the month eleven months back, so that together with today's month twelve months
// are covered: a day in month M of year Y gives the first of month M+1 of year Y-1.
QDate firstMonth(const QDate &today) { return QDate(today.year(), today.month(), 1).addMonths(-11); }

// Installments not settled in full, with what they still lack: the paid
// sum of a contract (not below 0) pays its installments in date order
// (undated last, then by ID), as settleInstallments() does.
ListQuery openInstallments(int level, const QString &from, const QString &to)
{
    // paid is a contract's TrFact total, not below 0. due is PlanAmount with NULL and negatives as
    // 0. before sums the dues of the same contract's earlier installments (undated last, then
    // date, then ID). The settled part, paid minus before clamped to 0..due, is taken off due.
    // Example: paid 150 with two dues of 100 settles the first (remaining 0, dropped by the 0.005
    // test) and leaves 50 on the second. A NULL PlanDate fails the date test, so undated
    // installments only absorb payment and are never listed.
    return {u"WITH paid AS (SELECT ContID, max(total(TrFact), 0) AS p FROM Trade GROUP BY ContID), "
            "plan AS (SELECT ID, ContID, PlanDate, max(ifnull(PlanAmount, 0), 0) AS due, "
            "  sum(max(ifnull(PlanAmount, 0), 0)) OVER (PARTITION BY ContID ORDER BY PlanDate IS NULL, PlanDate, ID "
            "    ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING) AS before FROM VeskPayPlan) "
            "SELECT C.ID, C.ContNumber, C.ContName, C.ContType, P.PlanDate, P.due, "
            "  P.due - max(0, min(P.due, ifnull(paid.p, 0) - ifnull(P.before, 0))) AS remaining "
            "FROM plan AS P JOIN Contract AS C ON C.ID = P.ContID LEFT JOIN paid ON paid.ContID = P.ContID "
            "WHERE (C.RangeEdit < ?) AND (P.PlanDate >= ?) AND (P.PlanDate < ?) "
            // Spelled out again: a server's WHERE sees no names of the select list.
            "AND (P.due - max(0, min(P.due, ifnull(paid.p, 0) - ifnull(P.before, 0))) >= 0.005) "
            "ORDER BY P.PlanDate, P.ID"_s,
            {level, from, to}};
}

} // namespace

OverviewStatements overviewStatements(int level, int days, const QDate &today)
{
    OverviewStatements s;
    s.firstMonth = firstMonth(today);
    // An exclusive bound one day past the horizon, so installments dated up to today plus days are
    // taken; days 7 gives today plus 8, and a negative days counts as 0.
    const QString horizon = today.addDays(std::max(days, 0) + 1).toString(bookDateFormat);
    // The lower bound admits every dated installment, overdue ones included; the statement itself
    // does not split by today.
    s.installments = openInstallments(level, u"0000-00-00"_s, horizon);

    // The reminder's contracts: ending within the horizon (or already
    // ended) and not finished.
    const ListQuery due = GroupFilter::dueCondition(level, days, today);
    // The WHERE text and its values come from GroupFilter::dueCondition. Unpaid is ContTotal minus
    // the TrFact total, not below 0, with a NULL total as 0.
    s.ending = {u"WITH paid AS (SELECT ContID, total(TrFact) AS p FROM Trade GROUP BY ContID) "
                "SELECT CI.ID, CI.ContNumber, CI.ContName, CI.ContType, CI.ContEnd, "
                "  max(ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0), 0) "
                "FROM Contract AS CI LEFT JOIN paid ON paid.ContID = CI.ID WHERE "_s
                    + due.sql + u" ORDER BY CI.ContEnd NULLS FIRST, CI.ID"_s,
                due.values};
    // One row per decoded ContType: the number of contracts still owing at least 0.005, and what
    // they owe in total.
    s.owed = {u"WITH paid AS (SELECT ContID, total(TrFact) AS p FROM Trade GROUP BY ContID) "
              "SELECT book_text(CI.ContType) AS t, count(*), total(max(ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0), 0)) "
              "FROM Contract AS CI LEFT JOIN paid ON paid.ContID = CI.ID "
              "WHERE (CI.RangeEdit < ?) AND (ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0) >= 0.005) "
              "GROUP BY t ORDER BY t NULLS FIRST"_s,
              {level}};
    // Trades are grouped by year and month (the first seven characters of TrDate) and by decoded
    // type, from firstMonth up to the first of next month, exclusive.
    s.months = {u"SELECT substr(T.TrDate, 1, 7) AS m, book_text(C.ContType), total(T.TrFact) "
                "FROM Trade AS T JOIN Contract AS C ON C.ID = T.ContID "
                "WHERE (C.RangeEdit < ?) AND (T.TrDate >= ?) AND (T.TrDate < ?) GROUP BY m, 2"_s,
                {level, s.firstMonth.toString(bookDateFormat), today.addMonths(1).toString(u"yyyy-MM-01"_s)}};
    return s;
}

ContractOverview readOverview(Db &db, int level, int days, const QDate &today)
{
    return OverviewReader(db).read(level, days, today);
}

ContractOverview readDue(Db &db, int level, int days, const QDate &today)
{
    return OverviewReader(db).readDue(level, days, today);
}
