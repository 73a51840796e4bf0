#include "data/server/PgConnection.h"

#include "data/BookTables.h"
#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/server/PgCopyIn.h"
#include "data/server/PgSqlText.h"
#include "data/server/PgStatement.h"
#include "data/server/PgTransaction.h"
#include "data/server/PgValues.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"
#include "data/server/ServerSchema.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Result = std::unique_ptr<PGresult, PgResultFree>;

// Codes of a connection that is gone: class 08 (connection exception) and
// the server shutting down or restarting (57P01-57P03).
bool isConnectionLostState(const QByteArray &state)
{
    return state.startsWith("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

// A time limit in the server's words ("5s", "30000ms", "1min") as seconds.
int settingSeconds(const QString &setting)
{
    static const QRegularExpression form(u"^\\s*(\\d+)\\s*(ms|s|min|h)?\\s*$"_s);
    const QRegularExpressionMatch m = form.match(setting);
    if (!m.hasMatch())
        return 0;
    const qint64 n = m.captured(1).toLongLong();
    const QString unit = m.captured(2);
    if (unit == u"s")
        return int(n);
    if (unit == u"min")
        return int(n * 60);
    if (unit == u"h")
        return int(n * 3600);
    return int((n + 999) / 1000); // milliseconds, the unit without a suffix
}

// Notices ("already exists, skipping") are not for the user's terminal.
void ignoreNotice(void *, const char *) { }

// bytea holds at most 1 GB; COPY sends it as hex, twice the size.
constexpr qint64 kMaxBlobBytes = (qint64(1) << 29) - (1 << 20);

// Names come from our own statements or a book's catalog: plain ones go as
// the stores write them (the server folds them), any other quoted.
QString pgName(const QString &name)
{
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (const QChar c : name)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    return plain ? name : u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

class PgBlobReader : public DbBlobReader {
public:
    PgBlobReader(PgConnection &conn, const QString &table, const QString &keyColumn, const QString &blobColumn,
                 qint64 key, qint64 size)
        : m_piece(conn, u"SELECT substring(%1 FROM ?::integer FOR ?::integer) FROM %2 WHERE %3 = ?"_s.arg(
                            pgName(blobColumn), pgName(table), pgName(keyColumn))),
          m_key(key), m_size(std::max<qint64>(size, 0)), m_null(size < 0)
    {
    }
    StorageClass storedAs() const override { return m_null ? StorageClass::Null : StorageClass::Blob; }
    qint64 size() const override { return m_size; }
    qint64 read(qint64 offset, char *buffer, qint64 max) override
    {
        const qint64 want = std::min(max, m_size - offset);
        if (want <= 0)
            return 0;
        m_piece.reset();
        m_piece.bindInt64(1, offset + 1);
        m_piece.bindInt64(2, want);
        m_piece.bindInt64(3, m_key);
        if (!m_piece.step())
            throw RowGoneError(u"要读取的数据已被其他用户删除。"_s);
        const QByteArray bytes = m_piece.blob(0);
        const qint64 n = std::min<qint64>(bytes.size(), want);
        std::memcpy(buffer, bytes.constData(), size_t(n));
        return n;
    }

private:
    PgStatement m_piece;
    qint64 m_key;
    qint64 m_size;
    bool m_null;
};

// The row goes in with COPY, the file last and as hex, so neither side
// holds the whole file.
class PgBlobWriter : public DbBlobWriter {
public:
    PgBlobWriter(PgConnection &conn, const QString &sql, const QByteArray &head, qint64 key)
        : m_copy(conn, sql), m_key(key)
    {
        m_copy.write(head + "\t\\\\x");
    }
    void write(const char *data, qint64 len) override
    {
        if (len > 0)
            m_copy.write(QByteArray::fromRawData(data, len).toHex());
    }
    qint64 finish() override
    {
        m_copy.write("\n");
        m_copy.finish();
        return m_key;
    }

private:
    PgCopyIn m_copy;
    qint64 m_key;
};

} // namespace

PgConnection::PgConnection(const QString &conninfo)
{
    const QByteArray info = conninfo.toUtf8();
    // Parsed first: libpq's parse errors may quote the text, password and all.
    char *parseError = nullptr;
    PQconninfoOption *options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        if (parseError)
            PQfreemem(parseError);
        throw DbError(u"无法连接服务器账本：连接串无法识别。"_s, 0);
    }
    PQconninfoFree(options);

    // The conninfo (expanded from "dbname") overrides the keywords before it
    // (ten seconds for a server that does not answer) and is overridden by
    // those after it (texts travel as UTF-8).
    QByteArray password;
    if (!ServerAddress::hasPassword(conninfo))
        password = ServerPasswords::remembered(conninfo).toUtf8();
    // A dead link is noticed within seconds (keepalives while idle,
    // tcp_user_timeout while sending), and a statement waits for another
    // user's lock or runs only as long as a desk program can wait; the
    // conninfo may set any of these otherwise.
    const QByteArray limits = QByteArray("-c lock_timeout=") + QByteArray::number(kLockTimeoutSeconds)
        + "s -c statement_timeout=" + QByteArray::number(kStatementTimeoutSeconds) + 's';
    const QByteArray userTimeout = QByteArray::number(kTcpUserTimeoutMs);
    const char *keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "options", "dbname", "client_encoding",
                          "fallback_application_name", password.isEmpty() ? nullptr : "password", nullptr};
    const char *values[] = {"10", "1", "10", "5", "2", userTimeout.constData(), limits.constData(), info.constData(),
                            "UTF8", "veskcont", password.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw DbError(u"无法连接服务器账本“%1”：内存不足。"_s.arg(ServerAddress::displayName(conninfo)), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = pgServerMessage(PQerrorMessage(conn));
        const bool wantsPassword = PQconnectionNeedsPassword(conn) != 0;
        PQfinish(conn);
        throw DbError(u"无法连接服务器账本“%1”：%2"_s.arg(ServerAddress::displayName(conninfo), msg),
                      wantsPassword ? kPasswordNeeded : 0);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    m_conn = conn;
    // Our functions are found after the book's own schema; pg_catalog still
    // comes first, so only a call the server has no function for reaches them.
    // The time limits in force are read in the same round trip, for the messages.
    try {
        const PgRows rows = query(
            u"SELECT set_config('search_path', CASE WHEN current_setting('search_path') = '' THEN '%1' "
            "ELSE current_setting('search_path') || ', %1' END, false), current_setting('lock_timeout'), "
            "current_setting('statement_timeout')"_s.arg(QLatin1String(kFunctionSchema)));
        if (!rows.rows.isEmpty() && rows.rows.first().size() == 3) {
            m_lockTimeout = settingSeconds(rows.rows.first().at(1).toString());
            m_statementTimeout = settingSeconds(rows.rows.first().at(2).toString());
        }
    } catch (const DbError &) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw;
    }
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

PgConnection::PgConnection(PgConnection &&other) noexcept
    : m_conn(other.m_conn), m_changes(other.m_changes), m_readOnly(other.m_readOnly),
      m_lockTimeout(other.m_lockTimeout), m_statementTimeout(other.m_statementTimeout),
      m_cancelAsked(std::move(other.m_cancelAsked)), m_onLost(std::move(other.m_onLost))
{
    other.m_conn = nullptr;
}

PgConnection &PgConnection::operator=(PgConnection &&other) noexcept
{
    if (this != &other) {
        if (m_conn)
            PQfinish(m_conn);
        m_conn = other.m_conn;
        m_changes = other.m_changes;
        m_readOnly = other.m_readOnly;
        m_lockTimeout = other.m_lockTimeout;
        m_statementTimeout = other.m_statementTimeout;
        m_cancelAsked = std::move(other.m_cancelAsked);
        // The one told of a lost connection stays: a connection made again
        // takes the place of the lost one.
        if (other.m_onLost)
            m_onLost = std::move(other.m_onLost);
        other.m_conn = nullptr;
    }
    return *this;
}

pg_result *PgConnection::execute(const QByteArray &text, const QVariantList &values)
{
    if (!m_conn)
        throw DbError(u"服务器账本没有连接。"_s, 0);
    const PgParams params(values);
    Result res(PQexecParams(m_conn, text.constData(), params.count(), params.types(), params.values(), params.lengths(),
                            params.formats(), 0));
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw failure(res.get());
    m_changes = QByteArray(PQcmdTuples(res.get())).toLongLong();
    return res.release();
}

bool PgConnection::needsPassword(const DbError &error) { return error.code() == kPasswordNeeded; }

int PgConnection::socket() const { return m_conn ? PQsocket(m_conn) : -1; }

DbError PgConnection::failure(const pg_result *res)
{
    const char *code = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QByteArray state(code ? code : "");
    const QString detail = pgResultMessage(res, m_conn);
    const bool cancelled = m_cancelAsked && m_cancelAsked->exchange(false);
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD || isConnectionLostState(state)) {
        if (m_onLost)
            m_onLost();
        // libpq's own code for a connection that failed when the server's was not read.
        return DbError(u"与服务器账本的连接已断开：%1"_s.arg(detail), 0,
                       state.isEmpty() ? u"08006"_s : QString::fromLatin1(state), true);
    }
    QString message;
    if (state == "55P03") {
        message = m_lockTimeout > 0
            ? u"语句等待其他用户正在修改的记录超过 %1 秒，已停止，什么也没有改变。请稍后再试。（%2）"_s.arg(m_lockTimeout).arg(detail)
            : u"语句等待其他用户正在修改的记录，已停止，什么也没有改变。请稍后再试。（%1）"_s.arg(detail);
    } else if (state == "57014" && !cancelled) {
        message = m_statementTimeout > 0
            ? u"服务器执行语句超过 %1 秒，已停止，什么也没有改变。（%2）"_s.arg(m_statementTimeout).arg(detail)
            : u"服务器停止了语句的执行，什么也没有改变。（%1）"_s.arg(detail);
    } else {
        message = u"服务器账本的语句没有执行成功：%1"_s.arg(detail);
    }
    return DbError(message, 0, QString::fromLatin1(state), false);
}

bool PgConnection::checkConnection()
{
    if (!m_conn)
        return false;
    // Reads what the server sent while idle (never waits): a server that
    // shut down has said so and closed the socket.
    if (PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        PQconsumeInput(m_conn);
    if (PQstatus(m_conn) == CONNECTION_OK)
        return true;
    if (m_onLost)
        m_onLost();
    return false;
}

void PgConnection::setLostHandler(std::function<void()> handler) { m_onLost = std::move(handler); }

void PgConnection::takeConnection(DbConnection &&fresh)
{
    // Moved into this object: the statements made on it keep their connection.
    if (PgConnection *server = fresh.server())
        *this = std::move(*server);
}

int PgConnection::backendPid() const { return m_conn ? PQbackendPID(m_conn) : 0; }

PgRows PgConnection::query(const QString &sql, const QVariantList &values) { return run(sql, values); }

void PgConnection::exec(const QString &sql, const QVariantList &values) { run(sql, values); }

PgRows PgConnection::run(const QString &sql, const QVariantList &values)
{
    Result res(execute(PgSqlText::translate(sql).toUtf8(), values));
    PgRows rows;
    const int cols = PQnfields(res.get());
    std::vector<Oid> columnTypes(size_t(std::max(cols, 0)));
    for (int c = 0; c < cols; ++c) {
        rows.columns << QString::fromUtf8(PQfname(res.get(), c));
        columnTypes[size_t(c)] = PQftype(res.get(), c);
    }
    const int rowCount = PQntuples(res.get());
    rows.rows.reserve(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row.emplaceBack(pgCellValue(res.get(), r, c, columnTypes[size_t(c)]));
        rows.rows.emplaceBack(std::move(row));
    }
    return rows;
}

QVariant PgConnection::scalar(const QString &sql, const QVariantList &values)
{
    const PgRows rows = run(sql, values);
    if (rows.rows.isEmpty() || rows.rows.first().isEmpty())
        return {};
    return rows.rows.first().first();
}

bool PgConnection::tableExists(const QString &name)
{
    // Case-blind as in a file book, where names are.
    return scalar(
        u"SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND lower(tablename) = lower(?)"_s,
        {name})
        .isValid();
}

std::function<void()> PgConnection::canceller() const
{
    if (!m_conn)
        return [] {};
    // PQcancel may run on any thread; the object is made here, on the connection's.
    std::shared_ptr<PGcancel> cancel(PQgetCancel(m_conn), [](PGcancel *c) {
        if (c)
            PQfreeCancel(c);
    });
    return [cancel, asked = m_cancelAsked] {
        char error[256];
        asked->store(true);
        if (cancel)
            PQcancel(cancel.get(), error, int(sizeof error));
    };
}

bool PgConnection::readInput()
{
    return m_conn && PQconsumeInput(m_conn) == 1 && PQstatus(m_conn) == CONNECTION_OK;
}

QList<PgNotification> PgConnection::takeNotifications()
{
    QList<PgNotification> out;
    if (!m_conn)
        return out;
    while (PGnotify *n = PQnotifies(m_conn)) {
        out.append({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
    return out;
}

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

std::unique_ptr<PgConnection> PgConnection::openBook(const QString &conninfo, bool readOnly)
{
    auto conn = std::make_unique<PgConnection>(conninfo);
    if (readOnly)
        conn->exec(u"SET default_transaction_read_only = on"_s);
    // What the role may do decides, as a file's mode does: a role that
    // may not change contracts gets the read-only book.
    conn->m_readOnly = conn->scalar(
        u"SELECT current_setting('transaction_read_only') = 'on' OR pg_is_in_recovery() OR "
        "CASE WHEN to_regclass('contract') IS NULL THEN false ELSE NOT ("
        "has_table_privilege('contract', 'INSERT') AND has_table_privilege('contract', 'UPDATE') "
        "AND has_table_privilege('contract', 'DELETE')) END"_s).toBool();
    return conn;
}

void PgConnection::execAsWritten(const QString &sql)
{
    if (!m_conn)
        throw DbError(u"服务器账本没有连接。"_s, 0);
    Result res(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw failure(res.get());
}

std::unique_ptr<DbStatement> PgConnection::prepare(const QString &sql)
{
    return std::make_unique<PgStatement>(*this, sql);
}

std::unique_ptr<DbTransaction> PgConnection::begin(TransactionKind kind)
{
    return std::make_unique<PgTransaction>(*this, kind == TransactionKind::ReadSnapshot);
}

qint64 PgConnection::lastInsertRowId()
{
    // The identity an INSERT just drew, as SQLite's rowid of the new row.
    try {
        return scalar(u"SELECT lastval()"_s).toLongLong();
    } catch (const DbError &) {
        return 0;
    }
}

QStringList PgConnection::tableNames()
{
    QStringList names;
    for (const QVariantList &row :
         query(u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema()"_s).rows)
        names << row.value(0).toString();
    return names;
}

QString PgConnection::tableName(const QString &name)
{
    // Case-blind as in a file book; the folded name (what unquoted names
    // mean) before one made quoted in other letter case.
    const QString folded = serverName(name);
    return scalar(u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                  "AND lower(tablename) = lower(?) ORDER BY tablename = ? DESC, tablename LIMIT 1"_s,
                  {name, folded})
        .toString();
}

QList<DbColumn> PgConnection::columns(const QString &table)
{
    QList<DbColumn> cols;
    const PgRows rows = query(
        u"SELECT c.column_name, c.data_type, c.is_nullable = 'NO', EXISTS (SELECT 1 FROM "
        "information_schema.table_constraints tc JOIN information_schema.key_column_usage k "
        "ON k.constraint_name = tc.constraint_name AND k.table_schema = tc.table_schema "
        "AND k.table_name = tc.table_name WHERE tc.constraint_type = 'PRIMARY KEY' "
        "AND tc.table_schema = c.table_schema AND tc.table_name = c.table_name AND k.column_name = c.column_name) "
        "FROM information_schema.columns c WHERE c.table_schema = current_schema() AND c.table_name = ? "
        "ORDER BY c.ordinal_position"_s,
        {table});
    for (const QVariantList &r : rows.rows)
        cols.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toBool(), r.value(3).toBool()});
    return cols;
}

QString PgConnection::tableDialect(const QString &createSql) const { return serverDialect(createSql); }

QString PgConnection::storedName(const QString &name) const { return serverName(name); }

void PgConnection::continueKeysAfter(const QString &table)
{
    const auto quoted = [](const QString &n) { return u'"' + QString(n).replace(u'"', u"\"\""_s) + u'"'; };
    const PgRows ids = query(u"SELECT column_name FROM information_schema.columns WHERE table_schema = "
                             "current_schema() AND table_name = ? AND is_identity = 'YES'"_s,
                             {table});
    for (const QVariantList &r : ids.rows) {
        const QString col = r.value(0).toString();
        exec(u"SELECT setval(pg_get_serial_sequence(?, ?), greatest(coalesce(max(%1), 0), 0) + 1, false) FROM %2"_s
                 .arg(quoted(col), quoted(table)),
             {quoted(table), col});
    }
}

void PgConnection::forEachRow(const QString &select, int batch, const std::function<void(const DbStatement &)> &fn)
{
    exec(u"DECLARE vesk_rows NO SCROLL CURSOR FOR "_s + select);
    PgStatement fetch(*this, u"FETCH %1 FROM vesk_rows"_s.arg(std::max(batch, 1)));
    for (bool more = true; more;) {
        fetch.reset();
        more = false;
        while (fetch.step()) {
            more = true;
            fn(fetch);
        }
    }
    exec(u"CLOSE vesk_rows"_s);
}

// Several rows to one INSERT: a round trip per row would be most of the
// time. Well below the server's limit of 65535 values to a statement.
int PgConnection::rowsPerInsert(int width) const { return std::max(1, 65535 / std::max(width, 1) / 2); }

QString PgConnection::rowVersionColumn() const { return u"xmin::text"_s; }

QString PgConnection::rowLockClause(RowLock lock) const
{
    return lock == RowLock::KeyShare ? u" FOR KEY SHARE"_s : u" FOR UPDATE"_s;
}

bool PgConnection::claimKeyBlock(const QString &space, qint64 block)
{
    return scalar(u"SELECT pg_try_advisory_xact_lock(hashtext(?), ?::integer)"_s, {space, block}).toBool();
}

qint64 PgConnection::maxBlobSize() const { return kMaxBlobBytes; }

std::unique_ptr<DbBlobReader> PgConnection::openBlob(const QString &table, const QString &keyColumn,
                                                     const QString &blobColumn, qint64 key)
{
    PgStatement size(*this, u"SELECT octet_length(%1) FROM %2 WHERE %3 = ?"_s.arg(pgName(blobColumn), pgName(table),
                                                                                  pgName(keyColumn)));
    size.bindInt64(1, key);
    if (!size.step())
        return nullptr;
    const bool null = size.columnClass(0) == StorageClass::Null;
    return std::make_unique<PgBlobReader>(*this, table, keyColumn, blobColumn, key, null ? -1 : size.int64(0));
}

std::unique_ptr<DbBlobWriter> PgConnection::insertBlobRow(const DbBlobRow &row)
{
    QStringList names;
    QByteArrayList head;
    qint64 key = 0;
    qsizetype keyAt = -1;
    for (qsizetype i = 0; i < row.columns.size() && keyAt < 0; ++i)
        if (row.columns.at(i).compare(row.keyColumn, Qt::CaseInsensitive) == 0)
            keyAt = i;
    if (keyAt < 0) {
        // The key the row would draw itself, known before the row is made.
        key = scalar(u"SELECT nextval(pg_get_serial_sequence(?, ?))"_s, {pgName(row.table), serverName(row.keyColumn)})
                  .toLongLong();
        names << pgName(row.keyColumn);
        head << QByteArray::number(key);
    } else {
        key = row.values.value(keyAt).toLongLong();
    }
    for (qsizetype i = 0; i < row.columns.size(); ++i) {
        names << pgName(row.columns.at(i));
        head << pgCopyText(row.values.value(i));
    }
    names << pgName(row.blobColumn);
    return std::make_unique<PgBlobWriter>(
        *this, u"COPY %1 (%2) FROM STDIN"_s.arg(pgName(row.table), names.join(u", "_s)), head.join('\t'), key);
}

QString PgConnection::copyOnline(const QString &)
{
    return u"服务器账本不能在这里复制，请用服务器的备份工具（pg_dump）。"_s;
}
