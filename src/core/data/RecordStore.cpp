/*
 * Writes one column of one record by its ID, after resolving the caller's table and column names
 * against the book and quoting the real names for the SQL. Both updateColumn overloads go through
 * update(). The second passes its seen value only when the book keeps row versions, which adds a
 * guard that the column still holds that value. A write that changes no row never returns quietly:
 * it throws either the changed-meanwhile DbError or RowGoneError.
 */
#include "data/RecordStore.h"

#include "data/BookSchema.h"
#include "data/Db.h"

using namespace Qt::StringLiterals;

QString RecordStore::recordGoneMessage() { return u"这条记录已不存在（可能已被删除）。"_s; }

QString RecordStore::changedMeanwhileMessage()
{
    return u"在您打开列表之后，其他用户已经修改了这一栏。按“刷新”可以看到现在的内容。"_s;
}

void RecordStore::updateColumn(const QString &table, const QString &column, const QVariant &id, const QVariant &value)
{
    update(table, column, id, value, nullptr);
}

void RecordStore::updateColumn(const QString &table, const QString &column, const QVariant &id,
                               const QVariant &value, const QVariant &seen)
{
    // Only a book that keeps row versions can tell a change made meanwhile.
    update(table, column, id, value, m_db.rowVersionColumn().isEmpty() ? nullptr : &seen);
}

void RecordStore::update(const QString &table, const QString &column, const QVariant &id, const QVariant &value,
                         const QVariant *seen)
{
    const QString realTable = realTableName(m_db, table);
    const QString realColumn = realTable.isEmpty() ? QString() : realColumnName(m_db, realTable, column);
    if (realTable.isEmpty() || realColumn.isEmpty())
        throw DbError(u"没有字段 %1"_s.arg(column), 1);
    const QString t = quoteIdentifier(realTable);
    const QString c = quoteIdentifier(realColumn);
    QString sql = u"UPDATE %1 SET %2 = ? WHERE (ID = ?)"_s.arg(t, c);
    if (seen)
        sql += u" AND (%1 IS NOT DISTINCT FROM ?)"_s.arg(c);
    Stmt st(m_db, sql);
    st.bind(1, value);
    st.bind(2, id);
    if (seen)
        st.bind(3, *seen);
    st.exec();
    if (m_db.changes() > 0)
        return;
    if (seen && m_db.scalar(u"SELECT 1 FROM %1 WHERE ID = ?"_s.arg(t), {id}).isValid())
        throw DbError(changedMeanwhileMessage(), 0);
    throw RowGoneError(recordGoneMessage());
}
