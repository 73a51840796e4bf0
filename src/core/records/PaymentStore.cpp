/*
 * Reads and writes Trade rows for the payment form. Every read selects kColumns plus the row's
 * version and maps them through readPayment. insert and update first lock the payment's contract
 * in their own transaction through requireContract, so a contract deleted meanwhile refuses the
 * write. update goes through writeOverVersion with a reload of the row. formFields lists the same
 * columns update writes, for merging a refused save.
 */
#include "records/PaymentStore.h"

#include "data/DataHelpers.h"
#include "data/Db.h"
#include "records/RecordDates.h"

using namespace Qt::StringLiterals;

namespace {
// readPayment reads these by position, so their order must match its indexes 0 to 10. The version
// follows at 11.
const QString kColumns =
    u"ID,ContID,TrEmployee,TrRemark,TrCash,TrOperator,TrInvoice,TrFact,TrDate,TrOutDate,TrRegDate"_s;

// The columns of kColumns, then on a server book the row's version.
PaymentRecord readPayment(const Stmt &st)
{
    PaymentRecord r;
    r.id = st.int64(0);
    r.contractId = st.text(1);
    r.employee = st.text(2);
    r.remark = st.text(3);
    r.cash = st.text(4);
    r.operatorName = st.text(5);
    r.invoice = st.real(6);
    r.fact = st.real(7);
    r.date = RecordDates::fromStored(st.value(8));
    r.outDate = RecordDates::fromStored(st.value(9));
    r.regDate = RecordDates::fromStored(st.value(10));
    r.version = versionAt(st, 11);
    return r;
}
} // namespace

// These are exactly the eight columns the UPDATE in update() sets, leaving out ContID and
// TrRegDate. Keep both lists in step, or a merge would copy fields that are never saved. The list
// is built once.
const QList<RecordField<PaymentRecord>> &PaymentStore::formFields()
{
    static const QList<RecordField<PaymentRecord>> fields{
        {u"TrEmployee"_s, &PaymentRecord::employee}, {u"TrRemark"_s, &PaymentRecord::remark},
        {u"TrCash"_s, &PaymentRecord::cash},         {u"TrOperator"_s, &PaymentRecord::operatorName},
        {u"TrInvoice"_s, &PaymentRecord::invoice},   {u"TrFact"_s, &PaymentRecord::fact},
        {u"TrDate"_s, &PaymentRecord::date},         {u"TrOutDate"_s, &PaymentRecord::outDate},
    };
    return fields;
}

QString PaymentStore::missingContractMessage()
{
    return u"这笔收付款所属的合同已被删除，收付款记录没有保存。"_s;
}

QString PaymentStore::changedMeanwhileMessage()
{
    return u"收付款记录没有保存：在您打开之后，其他用户已经修改了这条记录。"_s;
}

QString PaymentStore::readColumns() const
{
    // The version comes with the row, so it is the version of these values.
    return kColumns + versionSelect(m_db);
}

QList<PaymentRecord> PaymentStore::payments(const QString &contractId)
{
    QList<PaymentRecord> out;
    // Undated payments come first, unlike undated installments, which come last.
    Stmt st(m_db, u"SELECT %1 FROM Trade WHERE (ContID = ?) ORDER BY TrDate NULLS FIRST"_s.arg(readColumns()));
    st.bind(1, contractId);
    while (st.step())
        out << readPayment(st);
    return out;
}

std::optional<PaymentRecord> PaymentStore::load(qint64 id)
{
    Stmt st(m_db, u"SELECT %1 FROM Trade WHERE (ID = ?)"_s.arg(readColumns()));
    st.bind(1, id);
    // An unknown ID gives nullopt, which also serves as "gone" for the reload in update().
    if (!st.step())
        return std::nullopt;
    return readPayment(st);
}

std::optional<PaymentStore::ContractSummary> PaymentStore::contractSummary(const QString &contractId)
{
    Stmt st(m_db, u"SELECT ContNumber, ContType, ContMoneyType, ContOperator FROM Contract WHERE (ID = ?)"_s);
    st.bind(1, contractId);
    // nullopt when no contract has this ID.
    if (!st.step())
        return std::nullopt;
    return ContractSummary{st.text(0), st.text(1), st.text(2), st.text(3)};
}

void PaymentStore::requireContract(const QString &contractId)
{
    // The kConstraint code marks a refusal over a missing contract.
    if (!lockContract(m_db, contractId))
        throw DbError(missingContractMessage(), DbError::kConstraint);
}

qint64 PaymentStore::insert(const PaymentRecord &r)
{
    Transaction tx(m_db);
    requireContract(r.contractId);
    // Each date goes through datetime(?). A null date binds NULL, and datetime(NULL) stays NULL,
    // so empty date boxes stay empty. TrRegDate is written only here.
    m_db.exec(u"INSERT INTO Trade(ContID,TrEmployee,TrRemark,TrCash,TrOperator,TrInvoice,TrFact,TrDate,TrOutDate,"
              "TrRegDate) VALUES(?,?,?,?,?,?,?,datetime(?),datetime(?),datetime(?))"_s,
              {r.contractId, r.employee, r.remark, r.cash, r.operatorName, r.invoice, r.fact,
               RecordDates::toStored(r.date), RecordDates::toStored(r.outDate), RecordDates::toStored(r.regDate)});
    const qint64 id = m_db.lastInsertRowId();
    tx.commit();
    return id;
}

// The contract is locked before the versioned write, so a deleted contract refuses the save even
// when the row itself is unchanged.
bool PaymentStore::update(const PaymentRecord &r)
{
    Transaction tx(m_db);
    requireContract(r.contractId);
    // Another user's change since the record was read must not be overwritten unseen.
    if (!writeOverVersion<PaymentRecord>(
            m_db,
            u"UPDATE Trade SET TrEmployee=?,TrRemark=?,TrCash=?,TrOperator=?,TrInvoice=?,TrFact=?,"
            "TrDate=datetime(?),TrOutDate=datetime(?) WHERE (ID = ?%1)"_s,
            {r.employee, r.remark, r.cash, r.operatorName, r.invoice, r.fact, RecordDates::toStored(r.date),
             RecordDates::toStored(r.outDate), r.id},
            r.version, changedMeanwhileMessage(), [&] { return load(r.id); }))
        return false;
    tx.commit();
    return true;
}

void PaymentStore::remove(const QList<qint64> &ids)
{
    Transaction tx(m_db);
    Stmt del(m_db, u"DELETE FROM Trade WHERE (ID = ?)"_s);
    // IDs with no row delete nothing and raise no error; an empty list commits an empty
    // transaction.
    for (qint64 id : ids) {
        del.reset();
        del.bind(1, id);
        del.exec();
    }
    tx.commit();
}
