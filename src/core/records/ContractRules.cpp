/*
 * Keeps what every contract writer shares: the required columns, which of them a record leaves
 * empty, the refusal message, and the values a new contract starts with.
 */
#include "records/ContractRules.h"

using namespace Qt::StringLiterals;

const QStringList &ContractRules::requiredColumns()
{
    static const QStringList columns{u"ContNumber"_s, u"ContName"_s,  u"ContAName"_s,
                                     u"ContBName"_s,  u"ContTotal"_s, u"ContType"_s};
    return columns;
}

QStringList ContractRules::missingColumns(const ContractRecord &record)
{
    const auto blank = [](const QString &text) { return QStringView(text).trimmed().isEmpty(); };
    // The flags pair with requiredColumns() by index, so both must keep the same order. A total
    // counts as missing only when absent, so 0 passes.
    const bool missing[] = {blank(record.number), blank(record.name), blank(record.aName),
                            blank(record.bName),  !record.total,      blank(record.type)};
    QStringList out;
    for (int i = 0; i < requiredColumns().size(); ++i)
        if (missing[i])
            out << requiredColumns().at(i);
    return out;
}

QString ContractRules::requiredMessage() { return u"请输入完整的内容。输入框后带 * 的必须填写。"_s; }

ContractRecord ContractRules::newContract(const QDate &today, const QString &operatorName)
{
    ContractRecord r;
    r.regDate = today;
    r.signDate = today;
    r.begin = today;
    r.end = today.addDays(30);
    r.operatorName = operatorName;
    // Set to 0 rather than left empty, so the field is not NULL when saved.
    r.gMoney = 0.0;
    return r;
}
