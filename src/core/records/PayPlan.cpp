/*
 * Settles a contract's planned installments against its recorded payments and keeps those
 * installments in VeskPayPlan. settleInstallments sorts the plan and pays it off in that order
 * from the paid sum. contractMoney turns that settlement, the contract total and the end date into
 * the form's figures. PayPlanStore reads installments and the sum of TrFact, and money() feeds
 * both through those two functions. add locks the contract and creates the table inside one
 * transaction; update and remove write through writeOverVersion with a reload of the row, so a
 * refused write can report the row as stored now.
 */
#include "records/PayPlan.h"

#include "data/BookSchema.h"
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "data/books/Schema.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Amounts are money: a difference below half a cent is none.
constexpr double kCent = 0.005;

// An invalid date becomes a null QVariant, so an empty date box is stored as NULL rather than as
// text.
QVariant dateValue(const QDate &d) { return d.isValid() ? QVariant(d.toString(bookDateFormat)) : QVariant(); }
} // namespace

QList<SettledInstallment> settleInstallments(QList<PlanInstallment> plan, double paid, const QDate &today)
{
    // Undated installments come last; equal dates keep the order they were entered in.
    std::stable_sort(plan.begin(), plan.end(), [](const PlanInstallment &a, const PlanInstallment &b) {
        // A dated installment sorts before an undated one.
        if (a.date.isValid() != b.date.isValid())
            return a.date.isValid();
        if (a.date != b.date)
            return a.date < b.date;
        // Same date: the lower ID comes first, and IDs grow with each insert.
        return a.id < b.id;
    });
    QList<SettledInstallment> out;
    out.reserve(plan.size());
    // A negative paid sum pays nothing.
    double left = std::max(paid, 0.0);
    for (const PlanInstallment &p : plan) {
        SettledInstallment s;
        s.installment = p;
        // A negative amount counts as nothing due, so it settles nothing and never turns overdue.
        const double due = std::max(p.amount, 0.0);
        s.settled = std::min(due, left);
        left -= s.settled;
        s.remaining = due - s.settled;
        // Remainders under half a cent count as paid in full, so rounding leftovers do not mark an
        // installment overdue.
        if (s.remaining < kCent)
            s.remaining = 0;
        // Worked example: installments of 100 (January), 200 (February) and 50 (undated), 250
        // paid, today in March. The first settles 100, leaving 150. The second settles 150 and
        // lacks 50, overdue. The third settles 0 and lacks 50, but it is not overdue because it
        // has no date.
        s.overdue = s.remaining > 0 && p.date.isValid() && p.date < today;
        out << s;
    }
    return out;
}

ContractMoney contractMoney(double total, double paid, const QList<SettledInstallment> &settled, const QDate &end,
                            const QDate &today)
{
    ContractMoney m;
    m.total = total;
    m.paid = paid;
    // Overpayment gives 0, not a negative unpaid amount.
    m.unpaid = std::max(total - paid, 0.0);
    if (m.unpaid < kCent)
        m.unpaid = 0;
    if (settled.isEmpty()) {
        // Without a plan the whole unpaid amount is overdue once the end date is past. Example:
        // total 1000, paid 400, end date before today gives overdue 600.
        m.overdue = end.isValid() && end < today ? m.unpaid : 0;
        return m;
    }
    // With a plan, only what overdue installments still lack counts, whatever the contract total
    // says.
    for (const SettledInstallment &s : settled)
        if (s.overdue)
            m.overdue += s.remaining;
    return m;
}

void PayPlanStore::ensureTable(Db &db)
{
    // An existing table is left as it is.
    if (db.tableExists(tableName()))
        return;
    createOwnBookTable(db, tableName(), u"收付款计划"_s);
}

void PayPlanStore::removeForContracts(Db &db, const QStringList &contractIds)
{
    // Without the table there are no plans to delete, so nothing runs.
    if (contractIds.isEmpty() || !db.tableExists(tableName()))
        return;
    // The statement is prepared once and reset before each ID.
    Stmt st(db, u"DELETE FROM VeskPayPlan WHERE (ContID = ?)"_s);
    for (const QString &id : contractIds) {
        st.reset();
        st.bind(1, id);
        st.exec();
    }
}

QString PayPlanStore::changedMeanwhileMessage()
{
    return u"收付款计划没有保存：在您打开之后，其他用户已经修改了这一期计划。"_s;
}

QString PayPlanStore::removeChangedMeanwhileMessage()
{
    return u"收付款计划没有删除：在您打开之后，其他用户已经修改了这一期计划。"_s;
}

QString PayPlanStore::readColumns() const
{
    // The version comes with the row, so it is the version of these values.
    return u"ID, ContID, PlanDate, PlanAmount, PlanRemark"_s + versionSelect(m_db);
}

namespace {
PlanInstallment readInstallment(const Stmt &st)
{
    PlanInstallment p;
    p.id = st.value(0).toLongLong();
    p.contractId = st.text(1);
    // Only the first ten characters are parsed, dropping any time part; unreadable text gives an
    // invalid date, which sorts as undated.
    p.date = QDate::fromString(st.text(2).left(10), bookDateFormat);
    p.amount = st.value(3).toDouble();
    p.remark = st.text(4);
    // The version is column 5, after the five columns named in readColumns.
    p.version = versionAt(st, 5);
    return p;
}
} // namespace

QList<PlanInstallment> PayPlanStore::installments(const QString &contractId)
{
    QList<PlanInstallment> out;
    if (!m_db.tableExists(tableName()))
        return out;
    // NULL dates go last, then date, then ID, the same order settleInstallments uses.
    Stmt st(m_db, u"SELECT %1 FROM VeskPayPlan WHERE (ContID = ?) ORDER BY PlanDate IS NULL, PlanDate, ID"_s.arg(
                      readColumns()));
    st.bind(1, contractId);
    while (st.step())
        out << readInstallment(st);
    return out;
}

std::optional<PlanInstallment> PayPlanStore::load(qint64 id)
{
    if (!m_db.tableExists(tableName()))
        return std::nullopt;
    Stmt st(m_db, u"SELECT %1 FROM VeskPayPlan WHERE (ID = ?)"_s.arg(readColumns()));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readInstallment(st);
}

double PayPlanStore::paidOf(const QString &contractId)
{
    return m_db.scalar(u"SELECT total(TrFact) FROM Trade WHERE (ContID = ?)"_s, {contractId}).toDouble();
}

QList<SettledInstallment> PayPlanStore::settled(const QString &contractId, const QDate &today)
{
    return settleInstallments(installments(contractId), paidOf(contractId), today);
}

ContractMoney PayPlanStore::money(const QString &contractId, const QDate &today)
{
    // A missing contract leaves total 0 and no end date, so without a plan nothing is overdue.
    Stmt st(m_db, u"SELECT ContTotal, ContEnd FROM Contract WHERE (ID = ?)"_s);
    st.bind(1, contractId);
    double total = 0;
    QDate end;
    if (st.step()) {
        total = st.value(0).toDouble();
        end = QDate::fromString(st.text(1).left(10), bookDateFormat);
    }
    // The paid sum is read once and used for both unpaid and settlement, so both figures rest on
    // the same sum.
    const double paid = paidOf(contractId);
    return contractMoney(total, paid, settleInstallments(installments(contractId), paid, today), end, today);
}

QString PayPlanStore::missingContractMessage()
{
    return u"这一期计划所属的合同已被删除，收付款计划没有保存。"_s;
}

qint64 PayPlanStore::add(const PlanInstallment &p)
{
    Transaction tx(m_db);
    // Held until the commit: a contract deleted meanwhile takes the installment with it or refuses it.
    if (!lockContract(m_db, p.contractId))
        throw RowGoneError(missingContractMessage());
    // The table is created inside the same transaction, after the lock, so the first installment
    // and its table are written together.
    ensureTable(m_db);
    m_db.exec(u"INSERT INTO VeskPayPlan (ContID, PlanDate, PlanAmount, PlanRemark) VALUES (?, ?, ?, ?)"_s,
              {p.contractId, dateValue(p.date), p.amount, p.remark});
    const qint64 id = m_db.lastInsertRowId();
    tx.commit();
    return id;
}

bool PayPlanStore::update(const PlanInstallment &p)
{
    // Without the table the installment cannot exist, so it counts as gone.
    if (!m_db.tableExists(tableName()))
        return false;
    // The %1 is left open for writeOverVersion. The lambda reloads the row so a refusal can carry
    // the row as stored now.
    return writeOverVersion<PlanInstallment>(
        m_db, u"UPDATE VeskPayPlan SET PlanDate = ?, PlanAmount = ?, PlanRemark = ? WHERE (ID = ?%1)"_s,
        {dateValue(p.date), p.amount, p.remark, p.id}, p.version, changedMeanwhileMessage(),
        [&] { return load(p.id); });
}

void PayPlanStore::remove(const PlanInstallment &p)
{
    // Without the table there is nothing to remove, and that is no error.
    if (m_db.tableExists(tableName()))
        writeOverVersion<PlanInstallment>(m_db, u"DELETE FROM VeskPayPlan WHERE (ID = ?%1)"_s, {p.id}, p.version,
                                          removeChangedMeanwhileMessage(), [&] { return load(p.id); });
}
