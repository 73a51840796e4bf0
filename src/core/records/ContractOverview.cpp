#include "records/ContractOverview.h"

#include "data/BookSchema.h"
#include "data/Db.h"
#include "groups/GroupFilter.h"
#include "records/PayPlan.h"

#include <thread>

using namespace Qt::StringLiterals;

namespace {
QDate dateOf(const QString &text) { return QDate::fromString(text.left(10), bookDateFormat); }

QDate firstMonth(const QDate &today) { return QDate(today.year(), today.month(), 1).addMonths(-11); }

// Installments not settled in full, with what they still lack: the paid
// sum of a contract (not below 0) pays its installments in date order
// (undated last, then by ID), as settleInstallments() does.
ListQuery openInstallments(int level, const QString &from, const QString &to)
{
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

// Undated installments are never due; dated ones before today are overdue.
void readInstallments(Db &db, const ListQuery &q, const QDate &today, ContractOverview &o)
{
    Stmt st(db, q.sql);
    st.bindAll(q.values);
    while (st.step()) {
        OverviewInstallment i{st.text(0), st.text(1), st.text(2), st.text(3), dateOf(st.text(4)),
                              st.value(5).toDouble(), st.value(6).toDouble()};
        (i.date < today ? o.overdue : o.dueSoon) << std::move(i);
    }
}
} // namespace

OverviewStatements overviewStatements(int level, int days, const QDate &today)
{
    OverviewStatements s;
    const QString horizon = today.addDays(std::max(days, 0) + 1).toString(bookDateFormat);
    s.installments = openInstallments(level, u"0000-00-00"_s, horizon);

    // The reminder's contracts: ending within the horizon (or already
    // ended) and not finished.
    const ListQuery due = GroupFilter::dueCondition(level, days, today);
    s.ending = {u"WITH paid AS (SELECT ContID, total(TrFact) AS p FROM Trade GROUP BY ContID) "
                "SELECT CI.ID, CI.ContNumber, CI.ContName, CI.ContType, CI.ContEnd, "
                "  max(ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0), 0) "
                "FROM Contract AS CI LEFT JOIN paid ON paid.ContID = CI.ID WHERE "_s
                    + due.sql + u" ORDER BY CI.ContEnd NULLS FIRST, CI.ID"_s,
                due.values};
    s.owed = {u"WITH paid AS (SELECT ContID, total(TrFact) AS p FROM Trade GROUP BY ContID) "
              "SELECT book_text(CI.ContType) AS t, count(*), total(max(ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0), 0)) "
              "FROM Contract AS CI LEFT JOIN paid ON paid.ContID = CI.ID "
              "WHERE (CI.RangeEdit < ?) AND (ifnull(CI.ContTotal, 0) - ifnull(paid.p, 0) >= 0.005) "
              "GROUP BY t ORDER BY t NULLS FIRST"_s,
              {level}};
    s.months = {u"SELECT substr(T.TrDate, 1, 7) AS m, book_text(C.ContType), total(T.TrFact) "
                "FROM Trade AS T JOIN Contract AS C ON C.ID = T.ContID "
                "WHERE (C.RangeEdit < ?) AND (T.TrDate >= ?) AND (T.TrDate < ?) GROUP BY m, 2"_s,
                {level, firstMonth(today).toString(bookDateFormat), today.addMonths(1).toString(u"yyyy-MM-01"_s)}};
    return s;
}

// The sections of the overview; the owed totals and the months only `withTotals`.
static ContractOverview readSections(Db &db, int level, int days, const QDate &today, bool withTotals)
{
    ContractOverview o;
    const OverviewStatements s = overviewStatements(level, days, today);
    // A book without a plan has no table for it. The installments, the
    // longest statement, are read on a connection of their own beside the
    // rest; where that connection cannot read, on this one afterwards.
    const bool hasPlans = db.tableExists(PayPlanStore::tableName());
    ContractOverview plans;
    bool plansRead = false;
    std::thread planReader;
    const QString path = db.path();
    if (hasPlans && !path.isEmpty())
        planReader = std::thread([&] {
            try {
                Db own;
                own.open(path, Db::Mode::ReadOnly);
                readInstallments(own, s.installments, today, plans);
                plansRead = true;
            } catch (const DbError &) {
                plans = ContractOverview();
            }
        });
    struct Join {
        std::thread &t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{planReader};
    {
        Stmt st(db, s.ending.sql);
        st.bindAll(s.ending.values);
        while (st.step()) {
            OverviewContract c{st.text(0), st.text(1), st.text(2), st.text(3), dateOf(st.text(4)),
                               st.value(5).toDouble()};
            // Long past is not falling due: those have a section of their own.
            (c.end < today ? o.expired : o.ending) << std::move(c);
        }
    }
    if (withTotals) {
        Stmt st(db, s.owed.sql);
        st.bindAll(s.owed.values);
        while (st.step())
            o.owed << OverviewOwed{st.text(0), st.value(1).toInt(), st.value(2).toDouble()};
    }
    const QDate first = firstMonth(today);
    for (int i = 0; i < 12 && withTotals; ++i)
        o.months << OverviewMonth{first.addMonths(i), 0, 0};
    if (withTotals) {
        Stmt st(db, s.months.sql);
        st.bindAll(s.months.values);
        while (st.step()) {
            const QDate m = QDate::fromString(st.text(0) + u"-01"_s, bookDateFormat);
            const int i = first.isValid() && m.isValid() ? (m.year() - first.year()) * 12 + m.month() - first.month() : -1;
            if (i < 0 || i >= 12)
                continue;
            if (st.text(1) == u"付款"_s)
                o.months[i].paid += st.value(2).toDouble();
            else if (st.text(1) == u"收款"_s)
                o.months[i].received += st.value(2).toDouble();
        }
    }
    if (planReader.joinable())
        planReader.join();
    if (hasPlans && !plansRead)
        readInstallments(db, s.installments, today, plans);
    o.overdue = std::move(plans.overdue);
    o.dueSoon = std::move(plans.dueSoon);
    return o;
}

ContractOverview readOverview(Db &db, int level, int days, const QDate &today)
{
    return readSections(db, level, days, today, true);
}

ContractOverview readDue(Db &db, int level, int days, const QDate &today)
{
    return readSections(db, level, days, today, false);
}
