#pragma once
// Reading and writing payments (Trade rows). Dates are written through
// SQLite's datetime(), so they read "YYYY-MM-DD 00:00:00". Every value is
// bound; failures are thrown as DbError with the database's message, or a
// sentence of our own when the payment's contract is gone.
//
// Thread-safety: the thread of the Db.

#include "records/PaymentRecord.h"
#include "records/RecordMerge.h"

#include <QList>
#include <optional>

class Db;

class PaymentStore {
public:
    // What the payment form shows of the payment's contract.
    struct ContractSummary {
        QString number;       // ContNumber
        QString type;         // ContType
        QString moneyType;    // ContMoneyType
        QString operatorName; // ContOperator
    };

    explicit PaymentStore(Db &db) : m_db(db) {}

    // The payments of one contract, by TrDate. On a server book each with
    // its row's version, as load() gives it.
    QList<PaymentRecord> payments(const QString &contractId);
    std::optional<PaymentRecord> load(qint64 id);
    std::optional<ContractSummary> contractSummary(const QString &contractId);

    // Inserts the payment and returns its ID. Refused when its contract no
    // longer exists (checked in the same transaction).
    qint64 insert(const PaymentRecord &record);
    // Writes the form's columns; TrRegDate and ContID stay. False when the
    // payment no longer exists; refused when its contract is gone. On a
    // server book a record with a version is written only over that version
    // of the row: when the row changed since, nothing is written and
    // ChangedMeanwhileError<PaymentRecord> carries the row as stored now.
    bool update(const PaymentRecord &record);
    // Deletes the payments in one transaction.
    void remove(const QList<qint64> &ids);

    // The columns update() writes with their members, for merging a refused save.
    static const QList<RecordField<PaymentRecord>> &formFields();

    static QString missingContractMessage();
    // Message of the refusal when another user changed the payment since it was read.
    static QString changedMeanwhileMessage();

private:
    // Refused with missingContractMessage() when the contract is gone; else
    // it stays until the transaction ends (lockContract).
    void requireContract(const QString &contractId);
    // The columns every read of a payment selects.
    QString readColumns() const;

    Db &m_db;
};
