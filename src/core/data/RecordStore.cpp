#include "data/RecordStore.h"

#include "data/BookSchema.h"
#include "data/Db.h"

using namespace Qt::StringLiterals;

QString RecordStore::recordGoneMessage() { return u"这条记录已不存在（可能已被删除）。"_s; }

void RecordStore::updateColumn(const QString &table, const QString &column, const QVariant &id, const QVariant &value)
{
    const QString realTable = realTableName(m_db, table);
    const QString realColumn = realTable.isEmpty() ? QString() : realColumnName(m_db, realTable, column);
    if (realTable.isEmpty() || realColumn.isEmpty())
        throw DbError(u"没有字段 %1"_s.arg(column), 1);
    Stmt st(m_db, u"UPDATE %1 SET %2 = ? WHERE (ID = ?)"_s.arg(quoteIdentifier(realTable), quoteIdentifier(realColumn)));
    st.bind(1, value);
    st.bind(2, id);
    st.exec();
    if (m_db.changes() == 0)
        throw RowGoneError(recordGoneMessage());
}
