#pragma once
// What every writer of a new or changed contract checks and fills in the
// same way: the contract form and the import.
//
// Thread-safety: pure functions; any thread.

#include "records/ContractRecord.h"

#include <QStringList>

class ContractRules {
public:
    // Columns no contract is saved without: 合同编号, 合同名称, 合同甲方,
    // 合同乙方, 合同总价 and 收付类型.
    static const QStringList &requiredColumns();
    // The required columns the record leaves empty (a text of blanks, no
    // total), in the order of requiredColumns().
    static QStringList missingColumns(const ContractRecord &record);
    // The form's message when one is missing.
    static QString requiredMessage();
    // A new contract before anything is typed: registered, signed and
    // begun today, ending 30 days later, by the current user, with no
    // retention money.
    static ContractRecord newContract(const QDate &today, const QString &operatorName);
};
