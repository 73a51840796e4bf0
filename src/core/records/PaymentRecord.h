#pragma once
// One row of Trade as the payment form edits it. Amounts are REAL; an
// empty date box is a null QDate and is stored as NULL.

#include "data/RowVersion.h"

#include <QDate>
#include <QString>

struct PaymentRecord {
    qint64 id = 0;        // Trade.ID; 0 before the insert
    QString contractId;   // ContID
    QString employee;     // TrEmployee
    QString remark;       // TrRemark
    QString cash;         // TrCash
    QString operatorName; // TrOperator
    double invoice = 0;   // TrInvoice
    double fact = 0;      // TrFact
    QDate date;           // TrDate
    QDate outDate;        // TrOutDate
    QDate regDate;        // TrRegDate
    RowVersion version;   // the row's version on a server book

    bool operator==(const PaymentRecord &) const = default;
};
