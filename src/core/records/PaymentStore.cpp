#include "records/PaymentStore.h"

#include "data/DataHelpers.h"
#include "data/Db.h"
#include "records/RecordDates.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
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
    if (st.columnCount() > 11)
        r.version.text = st.text(11);
    return r;
}
} // namespace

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
    return m_db.isServer() ? kColumns + u",xmin::text"_s : kColumns;
}

QList<PaymentRecord> PaymentStore::payments(const QString &contractId)
{
    QList<PaymentRecord> out;
    Stmt st(m_db, u"SELECT %1 FROM Trade WHERE (ContID = ?) ORDER BY TrDate"_s.arg(readColumns()));
    st.bind(1, contractId);
    while (st.step())
        out << readPayment(st);
    return out;
}

std::optional<PaymentRecord> PaymentStore::load(qint64 id)
{
    Stmt st(m_db, u"SELECT %1 FROM Trade WHERE (ID = ?)"_s.arg(readColumns()));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return readPayment(st);
}

std::optional<PaymentStore::ContractSummary> PaymentStore::contractSummary(const QString &contractId)
{
    Stmt st(m_db, u"SELECT ContNumber, ContType, ContMoneyType, ContOperator FROM Contract WHERE (ID = ?)"_s);
    st.bind(1, contractId);
    if (!st.step())
        return std::nullopt;
    return ContractSummary{st.text(0), st.text(1), st.text(2), st.text(3)};
}

void PaymentStore::requireContract(const QString &contractId)
{
    if (!lockContract(m_db, contractId))
        throw DbError(missingContractMessage(), SQLITE_CONSTRAINT);
}

qint64 PaymentStore::insert(const PaymentRecord &r)
{
    Transaction tx(m_db);
    requireContract(r.contractId);
    m_db.exec(u"INSERT INTO Trade(ContID,TrEmployee,TrRemark,TrCash,TrOperator,TrInvoice,TrFact,TrDate,TrOutDate,"
              "TrRegDate) VALUES(?,?,?,?,?,?,?,datetime(?),datetime(?),datetime(?))"_s,
              {r.contractId, r.employee, r.remark, r.cash, r.operatorName, r.invoice, r.fact,
               RecordDates::toStored(r.date), RecordDates::toStored(r.outDate), RecordDates::toStored(r.regDate)});
    const qint64 id = m_db.lastInsertRowId();
    tx.commit();
    return id;
}

bool PaymentStore::update(const PaymentRecord &r)
{
    // Another user's change since the record was read must not be overwritten unseen.
    const bool checked = m_db.isServer() && !r.version.isEmpty();
    Transaction tx(m_db);
    requireContract(r.contractId);
    QVariantList values{r.employee, r.remark, r.cash, r.operatorName, r.invoice, r.fact,
                        RecordDates::toStored(r.date), RecordDates::toStored(r.outDate), r.id};
    if (checked)
        values << r.version.text;
    m_db.exec(u"UPDATE Trade SET TrEmployee=?,TrRemark=?,TrCash=?,TrOperator=?,TrInvoice=?,TrFact=?,"
              "TrDate=datetime(?),TrOutDate=datetime(?) WHERE (ID = ?%1)"_s.arg(checked ? u" AND xmin::text = ?"_s
                                                                                        : QString()),
              values);
    if (m_db.changes() == 0) {
        if (checked)
            if (std::optional<PaymentRecord> now = load(r.id))
                throw ChangedMeanwhileError<PaymentRecord>(changedMeanwhileMessage(), std::move(*now));
        return false;
    }
    tx.commit();
    return true;
}

void PaymentStore::remove(const QList<qint64> &ids)
{
    Transaction tx(m_db);
    Stmt del(m_db, u"DELETE FROM Trade WHERE (ID = ?)"_s);
    for (qint64 id : ids) {
        del.reset();
        del.bind(1, id);
        del.exec();
    }
    tx.commit();
}
