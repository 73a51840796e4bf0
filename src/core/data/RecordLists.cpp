#include "data/RecordLists.h"

using namespace Qt::StringLiterals;

namespace RecordLists {

ListQuery allContracts(int level) { return {u"SELECT CI.* FROM Contract AS CI WHERE (CI.RangeEdit < ?)"_s, {level}}; }

ListQuery contract(const QString &id) { return {u"SELECT * FROM Contract WHERE (ID = ?)"_s, {id}}; }

ListQuery paymentsOf(const QString &contractId)
{
    return {u"SELECT * FROM Trade WHERE (ContID = ?) ORDER BY TrDate NULLS FIRST"_s, {contractId}};
}

ListQuery payment(const QVariant &id) { return {u"SELECT * FROM Trade WHERE (ID = ?)"_s, {id}}; }

ListQuery attachmentsOf(const QString &contractId)
{
    return {u"Select ID, ContID, AttCreateDate, AttTitle, AttExName, AttRemark, AttFileSize, "
            "AttName, AttMode, AttRangeRefer from Attachment where (ContID = ?)"_s,
            {contractId}};
}

} // namespace RecordLists
