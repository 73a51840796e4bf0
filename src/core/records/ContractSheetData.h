#pragma once
// What the printed contract sheet shows: the contract's fields, its
// payments, its payment plan with the money figures, and the names of its
// attachments (never their contents). The fields are given (the form's, so
// a sheet shows what was typed, saved or not); the rest is read from the book.
//
// Thread-safety: the thread of the Db.

#include "records/ContractRecord.h"
#include "records/PayPlan.h"
#include "records/PaymentRecord.h"

#include <QList>
#include <optional>

class Db;

struct ContractSheetData {
    struct Attachment {
        QString title;  // AttTitle
        QString type;   // AttExName
        QString size;   // AttFileSize
        QString remark; // AttRemark
    };

    ContractRecord contract;
    QList<PaymentRecord> payments;
    QList<SettledInstallment> plan;
    ContractMoney money;
    QList<Attachment> attachments;

    // The contract's payments, plan and attachments as stored for
    // contract.id; the money figures from contract's own amount and end
    // date. Throws DbError.
    static ContractSheetData read(Db &db, const ContractRecord &contract, const QDate &today);
    // The same for the stored contract; nullopt when there is none. Throws DbError.
    static std::optional<ContractSheetData> load(Db &db, const QString &contractId, const QDate &today);
};
