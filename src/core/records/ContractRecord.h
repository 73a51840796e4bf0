#pragma once
// One row of Contract as the contract form edits it. Texts are stored as
// typed ("" for an empty box); an empty amount or date is NULL.

#include "data/RowVersion.h"

#include <QDate>
#include <QString>
#include <optional>

struct ContractRecord {
    QString id;
    QString number;      // ContNumber
    QString name;        // ContName
    QString aName;       // ContAName
    QString aUser;       // ContAUser
    QString bName;       // ContBName
    QString bUser;       // ContBUser
    QString cName;       // ContCName
    QString cUser;       // ContCUser
    QString content;     // ContContent
    QString state;       // ContState
    QString type;        // ContType
    QString project;     // ContProject
    QString moneyType;   // ContMoneyType
    QString dept;        // ContDept
    QString cash;        // ContCash
    QString employee;    // ContEmployee
    QString check;       // ContCheck
    QString remark;      // ContRemark
    QString borrow;      // ContBorrow
    QString filePath;    // ContFilePath
    QString operatorName; // ContOperator
    QString groupText;   // ContClassView
    std::optional<double> total;  // ContTotal
    std::optional<double> gMoney; // ContGMoney
    QDate signDate;      // ContSignDate
    QDate begin;         // ContBegin
    QDate end;           // ContEnd
    QDate regDate;       // ContRegDate
    RowVersion version;  // the row's version on a server book

    bool operator==(const ContractRecord &) const = default;
};
