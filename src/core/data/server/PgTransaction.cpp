/*
 * Opens a BEGIN on a connection that is not in a transaction, or a uniquely named savepoint inside
 * one that is. commit() commits or releases it. The destructor rolls back anything that was not
 * committed, leaving any outer transaction open.
 */
#include "data/server/PgTransaction.h"

#include "data/server/PgConnection.h"

#include <atomic>
#include <libpq-fe.h>

using namespace Qt::StringLiterals;

PgTransaction::PgTransaction(PgConnection &conn, bool readOnlySnapshot) : m_conn(conn)
{
    if (m_conn.inTransaction()) {
        // The counter is shared by every connection and thread, so no two savepoints are given the
        // same name.
        static std::atomic<quint64> serial{0};
        m_savepoint = u"vesk_sp_%1"_s.arg(++serial);
        m_conn.exec(u"SAVEPOINT "_s + m_savepoint);
    } else {
        m_conn.exec(readOnlySnapshot ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s : u"BEGIN"_s);
    }
}

PgTransaction::~PgTransaction()
{
    if (m_done || !m_conn.handle())
        return;
    const QByteArray sql = m_savepoint.isEmpty()
        ? QByteArrayLiteral("ROLLBACK")
        : ("ROLLBACK TO SAVEPOINT " + m_savepoint.toLatin1() + "; RELEASE SAVEPOINT " + m_savepoint.toLatin1());
    // PQexec is called directly rather than exec(), so nothing is thrown from the destructor, and
    // its result is discarded.
    PQclear(PQexec(m_conn.handle(), sql.constData()));
}

void PgTransaction::commit()
{
    // A COMMIT after a failed statement silently rolls back: refused here.
    if (PQtransactionStatus(m_conn.handle()) == PQTRANS_INERROR)
        throw DbError(u"服务器账本的事务没有提交：事务中有语句失败。"_s, 0);
    m_conn.exec(m_savepoint.isEmpty() ? u"COMMIT"_s : u"RELEASE SAVEPOINT "_s + m_savepoint);
    m_done = true;
}

