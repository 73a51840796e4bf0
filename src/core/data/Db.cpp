/*
 * Db wraps one DbConnection, either a PgConnection for a server address or a SqliteConnection for
 * a file, and forwards nearly every call to it. Accessors such as server(), changes() and
 * maxBlobSize() return null, zero, -1, false or empty when nothing is open. Calls that need a live
 * connection go through connection(), which throws DbError instead. Stmt holds a statement
 * prepared by that connection and adds a one-row lookahead through prefetch. Transaction begins on
 * construction and ends with commit.
 */
#include "data/Db.h"

#include <utility>

#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/DbTransaction.h"
#include "data/server/PgConnection.h"
#include "data/server/ServerAddress.h"
#include "data/sqlite/SqliteConnection.h"

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

Db::Db() = default;

Db::~Db() { close(); }

Db::Db(Db &&other) noexcept = default;

Db &Db::operator=(Db &&other) noexcept
{
    // The self-check keeps a self-move from closing the very connection it would then take;
    // otherwise this Db's own connection is closed first. The serial travels with the connection.
    if (this != &other) {
        close();
        m_conn = std::move(other.m_conn);
        m_path = std::move(other.m_path);
        m_serial = other.m_serial;
    }
    return *this;
}

void Db::open(const QString &path, Mode mode)
{
    close();
    // One counter is shared by every Db and is atomic, so Dbs on worker threads draw distinct
    // values. Each open takes the next value, so reopening the same path yields a new serial;
    // close() leaves the serial unchanged.
    static std::atomic<quint64> serials{0};
    // A server only receives the read-only flag, so ReadWrite and ReadWriteCreate open it alike; a
    // file maps each Mode to the SQLite one.
    if (ServerAddress::isServerAddress(path)) {
        m_conn = PgConnection::openBook(path, mode == Mode::ReadOnly);
    } else {
        SqliteConnection::Mode fileMode = SqliteConnection::Mode::ReadWrite;
        switch (mode) {
        case Mode::ReadWrite: break;
        case Mode::ReadWriteCreate: fileMode = SqliteConnection::Mode::ReadWriteCreate; break;
        case Mode::ReadOnly: fileMode = SqliteConnection::Mode::ReadOnly; break;
        }
        m_conn = std::make_unique<SqliteConnection>(path, fileMode);
    }
    m_path = path;
    m_serial = ++serials;
}

void Db::close() noexcept
{
    m_conn.reset();
    m_path.clear();
}

DbConnection &Db::connection() const
{
    if (!m_conn)
        throw DbError(u"数据库没有打开"_s, 0);
    return *m_conn;
}

// With nothing open there is no connection to lose, so this reports true.
bool Db::checkConnection() { return !m_conn || m_conn->checkConnection(); }

int Db::connectionSocket() const { return m_conn ? m_conn->connectionSocket() : -1; }

void Db::setConnectionLostHandler(std::function<void()> handler)
{
    if (m_conn)
        m_conn->setLostHandler(std::move(handler));
}

void Db::takeConnection(Db &&fresh)
{
    // This is a no-op unless both Dbs are open. Otherwise the DbConnection owned here stays in
    // place and takes over fresh's connection, and fresh ends up closed.
    if (!m_conn || !fresh.m_conn)
        return;
    m_conn->takeConnection(std::move(*fresh.m_conn));
    fresh.close();
}

PgConnection *Db::server() const { return m_conn ? m_conn->server() : nullptr; }

QString Db::rowVersionColumn() const { return m_conn ? m_conn->rowVersionColumn() : QString(); }

bool Db::isReadOnly() const { return m_conn && m_conn->isReadOnly(); }

void Db::exec(const QString &sql, const QVariantList &values) { connection().exec(sql, values); }

QVariant Db::scalar(const QString &sql, const QVariantList &values)
{
    Stmt st(*this, sql);
    st.bindAll(values);
    // Only the first column of the first row is read. No row gives an invalid QVariant, which
    // lockContract treats as a missing contract.
    if (!st.step())
        return QVariant();
    return st.value(0);
}

qint64 Db::lastInsertRowId() const { return m_conn ? m_conn->lastInsertRowId() : 0; }

int Db::changes() const { return m_conn ? m_conn->changes() : 0; }

bool Db::tableExists(const QString &name) { return !connection().tableName(name).isEmpty(); }

QString Db::rowLockClause(RowLock lock) const { return m_conn ? m_conn->rowLockClause(lock) : QString(); }

qint64 Db::claimFreeKey(const QString &table, const QString &column, qint64 from)
{
    DbConnection &conn = connection();
    Stmt taken(*this, u"SELECT 1 FROM %1 WHERE (%2 = ?)"_s.arg(table, column));
    // Claims are keyed by the lower-cased table name, so differently cased spellings of one table
    // share a single claim space.
    const QString space = table.toLower();
    qint64 claimedBlock = -1;
    // The search starts at from, or at 0 when from is negative. With kKeyBlock as B and from =
    // 2B+3, suppose block 2 is claimed elsewhere: the search jumps to 3B. If block 3 is then
    // claimed here and keys 3B and 3B+1 have rows, the result is 3B+2.
    for (qint64 key = std::max<qint64>(from, 0);;) {
        const qint64 block = key / kKeyBlock;
        if (block != claimedBlock) {
            // A block another transaction holds is skipped whole: its
            // writer may be inserting any key of it.
            if (!conn.claimKeyBlock(space, block)) {
                key = (block + 1) * kKeyBlock;
                continue;
            }
            claimedBlock = block;
        }
        // Asked after the claim: a row committed by the block's previous
        // holder is seen, as its claim ended only after its commit.
        taken.reset();
        taken.bind(1, key);
        if (!taken.step())
            return key;
        ++key;
    }
}

qint64 Db::maxBlobSize() const { return m_conn ? m_conn->maxBlobSize() : 0; }

std::unique_ptr<DbBlobReader> Db::openBlob(const QString &table, const QString &keyColumn, const QString &blobColumn,
                                           qint64 key)
{
    return connection().openBlob(table, keyColumn, blobColumn, key);
}

std::unique_ptr<DbBlobWriter> Db::insertBlobRow(const DbBlobRow &row) { return connection().insertBlobRow(row); }

QString Db::copyOnline(const QString &target) { return connection().copyOnline(target); }

Stmt::Stmt(Db &db, const QString &sql) : m_st(db.connection().prepare(sql)) { }

Stmt::~Stmt() = default;

Stmt::Stmt(Stmt &&other) noexcept = default;

Stmt &Stmt::operator=(Stmt &&other) noexcept = default;

Stmt &Stmt::bind(int index, const QVariant &value)
{
    m_st->bind(index, value);
    return *this;
}

Stmt &Stmt::bind(int index, const QString &value)
{
    // A null text is stored as "".
    m_st->bind(index, QVariant(value.isNull() ? u""_s : value));
    return *this;
}

Stmt &Stmt::bind(int index, qint64 value)
{
    m_st->bindInt64(index, value);
    return *this;
}

Stmt &Stmt::bind(int index, double value)
{
    m_st->bindReal(index, value);
    return *this;
}

Stmt &Stmt::bind(int index, const QByteArray &blob)
{
    m_st->bind(index, QVariant(blob));
    return *this;
}

Stmt &Stmt::bindUtf8(int index, const char *text, qsizetype len)
{
    m_st->bindUtf8(index, text, len);
    return *this;
}

Stmt &Stmt::bindNull(int index)
{
    m_st->bindNull(index);
    return *this;
}

Stmt &Stmt::bindAll(const QVariantList &values)
{
    // Value i goes to parameter i+1 through the QVariant overload, so a QVariant holding a null
    // QString is passed as it is and not turned into "".
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

int Stmt::parameterCount() const { return m_st->parameterCount(); }

bool Stmt::step()
{
    // A result saved by prefetch is handed back once and cleared, so the next step advances the
    // statement again.
    if (m_prefetched)
        return *std::exchange(m_prefetched, std::nullopt);
    return m_st->step();
}

void Stmt::prefetch()
{
    // Steps at most once until step() consumes the saved result, so repeated prefetch calls never
    // skip a row.
    if (!m_prefetched)
        m_prefetched = m_st->step();
}

void Stmt::exec()
{
    while (step()) {
    }
}

void Stmt::reset()
{
    // The saved lookahead is dropped first, so a result from the previous run cannot be returned
    // after reset.
    m_prefetched.reset();
    m_st->reset();
}

int Stmt::columnCount() const { return m_st->columnCount(); }

QString Stmt::columnName(int col) const { return m_st->columnName(col); }

bool Stmt::isNull(int col) const { return columnClass(col) == StorageClass::Null; }

StorageClass Stmt::columnClass(int col) const { return m_st->columnClass(col); }

QString Stmt::text(int col) const { return m_st->text(col); }

QByteArray Stmt::rawBytes(int col) const
{
    int n = 0;
    const char *p = rawText(col, &n);
    return QByteArray(p, n);
}

const char *Stmt::rawText(int col, int *len) const { return m_st->rawText(col, len); }

qint64 Stmt::int64(int col) const { return m_st->int64(col); }

double Stmt::real(int col) const { return m_st->real(col); }

QByteArray Stmt::blob(int col) const { return m_st->blob(col); }

QVariant Stmt::value(int col) const { return m_st->value(col); }

// The transaction begins as soon as this object is constructed; with no connection open,
// connection() throws before anything begins.
Transaction::Transaction(Db &db, DbConnection::TransactionKind kind) : m_tx(db.connection().begin(kind)) { }

Transaction::~Transaction() = default;

void Transaction::commit() { m_tx->commit(); }
