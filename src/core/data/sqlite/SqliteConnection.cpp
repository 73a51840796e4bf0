#include "data/sqlite/SqliteConnection.h"

#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/DbError.h"
#include "data/DbTransaction.h"
#include "data/sqlite/SqliteBackup.h"
#include "data/sqlite/SqliteFunctions.h"
#include "data/sqlite/SqliteStatement.h"

#include <QThread>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Names come from our own tables or the book's catalog; quoted, they are names only.
QString quoted(const QString &name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

class SqliteTransaction : public DbTransaction {
public:
    SqliteTransaction(SqliteConnection &conn, sqlite3 *db, bool write) : m_db(db)
    {
        conn.exec(write ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s, {});
    }
    ~SqliteTransaction() override
    {
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() override
    {
        SqliteStatement(m_db, u"COMMIT"_s).step();
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

// Closes an incremental BLOB handle on every path out.
class BlobHandle {
public:
    BlobHandle(sqlite3 *db, const QString &table, const QString &column, qint64 row, bool write) : m_db(db)
    {
        const int rc = sqlite3_blob_open(db, "main", table.toUtf8().constData(), column.toUtf8().constData(), row,
                                         write ? 1 : 0, &m_blob);
        if (rc != SQLITE_OK)
            throw DbError(SqliteStatement::message(db, rc), rc);
    }
    ~BlobHandle()
    {
        if (m_blob)
            sqlite3_blob_close(m_blob);
    }
    BlobHandle(const BlobHandle &) = delete;
    BlobHandle &operator=(const BlobHandle &) = delete;
    qint64 size() const { return sqlite3_blob_bytes(m_blob); }
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            throw DbError(SqliteStatement::message(m_db, rc), rc);
    }
    void read(char *buffer, int n, int offset) const { check(sqlite3_blob_read(m_blob, buffer, n, offset)); }
    void write(const char *data, int n, int offset) const { check(sqlite3_blob_write(m_blob, data, n, offset)); }
    void close()
    {
        const int rc = sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        check(rc);
    }

private:
    sqlite3 *m_db;
    sqlite3_blob *m_blob = nullptr;
};

class SqliteBlobReader : public DbBlobReader {
public:
    SqliteBlobReader(sqlite3 *db, const QString &table, const QString &column, qint64 row, StorageClass stored)
        : m_stored(stored)
    {
        // NULL and numbers are no file: an empty one.
        if (stored == StorageClass::Blob || stored == StorageClass::Text)
            m_handle.emplace(db, table, column, row, false);
    }
    StorageClass storedAs() const override { return m_stored; }
    qint64 size() const override { return m_handle ? m_handle->size() : 0; }
    qint64 read(qint64 offset, char *buffer, qint64 max) override
    {
        const qint64 n = std::min(max, size() - offset);
        if (n <= 0)
            return 0;
        m_handle->read(buffer, int(n), int(offset));
        return n;
    }

private:
    StorageClass m_stored;
    std::optional<BlobHandle> m_handle;
};

class SqliteBlobWriter : public DbBlobWriter {
public:
    SqliteBlobWriter(sqlite3 *db, qint64 row, const DbBlobRow &r) : m_row(row), m_size(r.size)
    {
        if (m_size > 0)
            m_handle.emplace(db, r.table, r.blobColumn, row, true);
    }
    void write(const char *data, qint64 len) override
    {
        if (len <= 0)
            return;
        if (!m_handle || m_written + len > m_size)
            throw DbError(u"写入数据库的文件比预定的大。"_s, SQLITE_TOOBIG);
        m_handle->write(data, int(len), int(m_written));
        m_written += len;
    }
    qint64 finish() override
    {
        if (m_handle)
            m_handle->close();
        return m_row;
    }

private:
    qint64 m_row;
    qint64 m_size;
    qint64 m_written = 0;
    std::optional<BlobHandle> m_handle;
};

} // namespace

SqliteConnection::SqliteConnection(const QString &path, Mode mode)
{
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = SqliteStatement::message(db, rc);
        sqlite3_close(db);
        throw DbError(msg, rc);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // A book may come by mail: its schema must not run functions with side
    // effects, plain SQL must not be able to damage the file, and damaged
    // pages are caught early.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    registerBookFunctions(db);
    m_db = db;
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(m_db); }

std::unique_ptr<DbStatement> SqliteConnection::prepare(const QString &sql)
{
    return std::make_unique<SqliteStatement>(m_db, sql);
}

std::unique_ptr<DbTransaction> SqliteConnection::begin(TransactionKind kind)
{
    return std::make_unique<SqliteTransaction>(*this, m_db, kind == TransactionKind::Write);
}

bool SqliteConnection::isReadOnly() const { return sqlite3_db_readonly(m_db, "main") == 1; }

qint64 SqliteConnection::lastInsertRowId() { return sqlite3_last_insert_rowid(m_db); }

int SqliteConnection::changes() const { return sqlite3_changes(m_db); }

QStringList SqliteConnection::tableNames()
{
    QStringList names;
    SqliteStatement st(m_db,
        u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
    while (st.step())
        names << st.text(0);
    return names;
}

QString SqliteConnection::tableName(const QString &name)
{
    SqliteStatement st(m_db, u"SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"_s);
    st.bind(1, name);
    return st.step() ? st.text(0) : QString();
}

QList<DbColumn> SqliteConnection::columns(const QString &table)
{
    QList<DbColumn> cols;
    SqliteStatement st(m_db, u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"_s);
    st.bind(1, table);
    while (st.step())
        cols.append({st.text(0), st.text(1), st.int64(2) != 0, st.int64(3) != 0});
    return cols;
}

void SqliteConnection::forEachRow(const QString &select, int, const std::function<void(const DbStatement &)> &fn)
{
    SqliteStatement st(m_db, select);
    while (st.step())
        fn(st);
}

qint64 SqliteConnection::maxBlobSize() const { return sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1); }

std::unique_ptr<DbBlobReader> SqliteConnection::openBlob(const QString &table, const QString &keyColumn,
                                                         const QString &blobColumn, qint64 key)
{
    // typeof() leaves the value unread.
    SqliteStatement kind(m_db, u"SELECT typeof(%1) FROM %2 WHERE %3 = ?"_s.arg(quoted(blobColumn), quoted(table),
                                                                                  quoted(keyColumn)));
    kind.bindInt64(1, key);
    if (!kind.step())
        return nullptr;
    const QString type = kind.text(0);
    const StorageClass stored = type == u"blob"_s      ? StorageClass::Blob
                                : type == u"text"_s    ? StorageClass::Text
                                : type == u"integer"_s ? StorageClass::Integer
                                : type == u"real"_s    ? StorageClass::Real
                                                       : StorageClass::Null;
    return std::make_unique<SqliteBlobReader>(m_db, table, blobColumn, key, stored);
}

std::unique_ptr<DbBlobWriter> SqliteConnection::insertBlobRow(const DbBlobRow &row)
{
    QStringList names;
    QStringList marks;
    for (const QString &c : row.columns) {
        names << quoted(c);
        marks << u"?"_s;
    }
    names << quoted(row.blobColumn);
    marks << u"?"_s;
    SqliteStatement insert(m_db, u"INSERT INTO %1(%2) VALUES(%3)"_s.arg(quoted(row.table), names.join(u','),
                                                                          marks.join(u',')));
    int i = 1;
    for (const QVariant &v : row.values)
        insert.bind(i++, v);
    // Zeros in the file's place, filled in piece by piece: SQLite keeps a
    // zeroblob unexpanded only when no later column of the record holds
    // data bytes.
    insert.bindZeroBlob(i, row.size);
    insert.step();
    return std::make_unique<SqliteBlobWriter>(m_db, lastInsertRowId(), row);
}

QString SqliteConnection::copyOnline(const QString &target) { return copySqliteBook(m_db, target); }

std::function<void()> SqliteConnection::interrupter() const
{
    sqlite3 *db = m_db;
    return [db] { sqlite3_interrupt(db); };
}

void SqliteConnection::setBusyStop(std::function<bool()> stop)
{
    m_busyStop = std::move(stop);
    if (!m_busyStop) {
        sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        return;
    }
    // sqlite3_interrupt does not end a busy wait: this one ends when told to.
    sqlite3_busy_handler(
        m_db,
        [](void *self, int count) -> int {
            constexpr int kStepMs = 10;
            const auto *conn = static_cast<SqliteConnection *>(self);
            if (conn->m_busyStop() || count * kStepMs >= kBusyTimeoutMs)
                return 0;
            QThread::msleep(kStepMs);
            return 1;
        },
        this);
}
