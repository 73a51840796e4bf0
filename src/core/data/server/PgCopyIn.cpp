/*
 * Runs a COPY … FROM STDIN on a server connection and feeds it data in pieces. The constructor
 * starts the COPY, write() sends each piece, and finish() ends it normally. When the object is
 * destroyed while the COPY is still open, end() is called with an error text, so the server aborts
 * the COPY. end() reads every result the server sends back and keeps the first failure.
 */
#include "data/server/PgCopyIn.h"

#include "data/DbError.h"
#include "data/server/PgConnection.h"
#include "data/server/PgValues.h"

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
using Result = std::unique_ptr<PGresult, PgResultFree>;
} // namespace

PgCopyIn::PgCopyIn(PgConnection &conn, const QString &sql) : m_conn(conn)
{
    if (!conn.isOpen())
        throw DbError(u"服务器账本没有连接。"_s, 0);
    Result res(PQexec(conn.handle(), sql.toUtf8().constData()));
    if (!res || PQresultStatus(res.get()) != PGRES_COPY_IN)
        throw conn.failure(res.get());
    m_open = true;
}

PgCopyIn::~PgCopyIn()
{
    if (m_open) {
        try {
            end("cancelled");
        } catch (const DbError &) {
            // The COPY failed, which is what was asked.
        }
    }
}

void PgCopyIn::write(const QByteArray &data)
{
    if (PQputCopyData(m_conn.handle(), data.constData(), int(data.size())) != 1)
        throw m_conn.failure(nullptr);
}

void PgCopyIn::finish() { end(nullptr); }

void PgCopyIn::end(const char *error)
{
    // Cleared before anything can throw, so the destructor never ends the same COPY a second time.
    m_open = false;
    if (PQputCopyEnd(m_conn.handle(), error) != 1)
        throw m_conn.failure(nullptr);
    std::optional<DbError> failure;
    // Every result has to be read, until PQgetResult returns null, before the connection can run
    // another statement.
    while (PGresult *r = PQgetResult(m_conn.handle())) {
        Result res(r);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure)
            failure = m_conn.failure(r);
    }
    // When ending with an error text, the server's failure is the expected outcome and is not
    // thrown.
    if (failure && !error)
        throw *failure;
}

