#pragma once
// A contract's payment plan: planned installments (date, amount, remark)
// kept in VeskPayPlan, a table of our own beside the book's nine. It is made
// by the first installment written to a writable book and never on a
// read-only one; a book without it has no plans, and older versions of the
// program never look at it.
//
// What the recorded payments have settled: the sum of the contract's TrFact
// pays the installments in date order (the earliest first, equal dates by
// when they were entered); what is paid beyond the last installment settles
// nothing.
//
// Thread-safety: the thread of the Db.

#include "data/RowVersion.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

struct PlanInstallment {
    qint64 id = 0;
    QString contractId;
    QDate date;
    double amount = 0;
    QString remark;
    RowVersion version = {}; // the row's version on a server book (initialised: shorter brace lists stay valid)

    bool operator==(const PlanInstallment &) const = default;
};

// One installment with what the payments settled of it.
struct SettledInstallment {
    PlanInstallment installment;
    double settled = 0;
    double remaining = 0;
    bool overdue = false; // not settled in full and its date is before today
};

// The money figures of one contract, as the form shows them.
struct ContractMoney {
    double total = 0;   // 合同金额 (ContTotal)
    double paid = 0;    // 已收(付)金额: the sum of TrFact
    double unpaid = 0;  // 未收(付)金额: total less paid, not below 0
    double overdue = 0; // 逾期金额: what overdue installments still lack;
                        // without a plan, the unpaid amount once ContEnd is past
};

// Installments in date order, settled by `paid`.
QList<SettledInstallment> settleInstallments(QList<PlanInstallment> plan, double paid, const QDate &today);
ContractMoney contractMoney(double total, double paid, const QList<SettledInstallment> &settled,
                            const QDate &end, const QDate &today);

class PayPlanStore {
public:
    explicit PayPlanStore(Db &db) : m_db(db) {}

    static QString tableName() { return QStringLiteral("VeskPayPlan"); }
    // Makes the table and its index when the book has none, inside the
    // caller's transaction. Throws DbError.
    static void ensureTable(Db &db);
    // Deletes the plans of these contracts, inside the caller's transaction;
    // nothing when the book has no plans. Throws DbError.
    static void removeForContracts(Db &db, const QStringList &contractIds);

    // The contract's installments in date order; none without the table.
    // On a server book each with its row's version.
    QList<PlanInstallment> installments(const QString &contractId);
    // One installment; nullopt when there is none.
    std::optional<PlanInstallment> load(qint64 id);
    // The installments settled by the contract's payments.
    QList<SettledInstallment> settled(const QString &contractId, const QDate &today);
    ContractMoney money(const QString &contractId, const QDate &today);

    // Writes go to a writable book only; the table is made by the first.
    // add returns the new ID, refused with missingContractMessage() when the
    // contract is gone; update is false when the installment is gone.
    // On a server book an installment read with a version is updated or
    // removed only over that version of its row: when another user changed
    // it since, nothing is written and ChangedMeanwhileError<PlanInstallment>
    // carries the row as stored now. A removed one already gone is no error.
    qint64 add(const PlanInstallment &installment);
    bool update(const PlanInstallment &installment);
    void remove(const PlanInstallment &installment);

    static QString changedMeanwhileMessage();
    static QString removeChangedMeanwhileMessage();

    static QString missingContractMessage();

private:
    // The columns every read of an installment selects.
    QString readColumns() const;

    double paidOf(const QString &contractId);

    Db &m_db;
};
