#include "data/Db.h"

#include "app/TextCodec.h"
#include "data/PgConnection.h"

#include <QStringDecoder>
#include <algorithm>
#include <atomic>
#include <optional>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace {

QString sqliteMessage(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// book_text(x): the UTF-8 form of a text, so comparisons and LIKE give the
// same result on an older book whose texts are GBK bytes. Anything that is
// not text, and text that reads as UTF-8 (TextCodec decides), comes back
// unchanged.
void bookTextFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    if (readsAsUtf8(p, n)) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QByteArray utf8 = decodeLegacyText(p, n).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// The searched text of book_contains, folded once per statement.
struct Needle {
    std::string folded;
    bool hasLetters = false;
    // "%" and "_" typed into the search act as LIKE's wildcards; the
    // pattern is '%text%', matched by SQLite's own LIKE.
    std::string likePattern;
};

bool containsFolded(std::string_view hay, const Needle &needle)
{
    const std::string_view n = needle.folded;
    if (n.empty())
        return true;
    if (hay.size() < n.size())
        return false;
    if (!needle.hasLetters)
        return memmem(hay.data(), hay.size(), n.data(), n.size()) != nullptr;
    const size_t last = hay.size() - n.size();
    for (size_t i = 0; i <= last; ++i) {
        if (foldAscii(hay[i]) != n[0])
            continue;
        size_t k = 1;
        while (k < n.size() && foldAscii(hay[i + k]) == n[k])
            ++k;
        if (k == n.size())
            return true;
    }
    return false;
}

// book_contains(x, text): whether book_text(x) LIKE '%text%', without an
// escape character, in one call: letters A-Z match either case as LIKE's
// do, and a UTF-8 value is searched as it is stored. Text without a
// wildcard is a plain substring search.
void bookContainsFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const Needle *needle = static_cast<const Needle *>(sqlite3_get_auxdata(ctx, 1));
    Needle made;
    if (!needle) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
        made.folded.assign(t ? t : "", size_t(sqlite3_value_bytes(argv[1])));
        if (made.folded.find_first_of("%_") != std::string::npos)
            made.likePattern = '%' + made.folded + '%';
        for (char &c : made.folded) {
            made.hasLetters = made.hasLetters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            c = foldAscii(c);
        }
        needle = &made;
        // Kept for the next rows of the statement while the text stays the same.
        sqlite3_set_auxdata(ctx, 1, new Needle(made), [](void *p) { delete static_cast<Needle *>(p); });
    }
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    if (!p) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    std::string_view hay(p, size_t(n));
    QByteArray decoded;
    if (!readsAsUtf8(p, n)) {
        decoded = decodeLegacyText(p, n).toUtf8();
        hay = std::string_view(decoded.constData(), size_t(decoded.size()));
    }
    if (!needle->likePattern.empty()) {
        // sqlite3_strlike reads up to a NUL: the value is copied when it is not one already.
        const std::string value(hay);
        sqlite3_result_int(ctx, sqlite3_strlike(needle->likePattern.c_str(), value.c_str(), 0) == 0 ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, containsFolded(hay, *needle) ? 1 : 0);
}
} // namespace


DbError::DbError(const QString &message, int code, const QString &sqlState, bool connectionLost)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code), m_sqlState(sqlState),
      m_connectionLost(connectionLost)
{
}

Db::Db() = default;

Db::~Db() { close(); }

Db::Db(Db &&other) noexcept
    : m_db(other.m_db), m_pg(std::move(other.m_pg)), m_serverReadOnly(other.m_serverReadOnly),
      m_path(std::move(other.m_path)), m_serial(other.m_serial)
{
    other.m_db = nullptr;
}

Db &Db::operator=(Db &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = other.m_db;
        m_pg = std::move(other.m_pg);
        m_serverReadOnly = other.m_serverReadOnly;
        m_path = std::move(other.m_path);
        m_serial = other.m_serial;
        other.m_db = nullptr;
    }
    return *this;
}

void Db::open(const QString &path, Mode mode)
{
    close();
    static std::atomic<quint64> serials{0};
    if (PgConnection::isServerAddress(path)) {
        auto pg = std::make_unique<PgConnection>(path);
        if (mode == Mode::ReadOnly)
            pg->exec(QStringLiteral("SET default_transaction_read_only = on"));
        // What the role may do decides, as a file's mode does: a role that
        // may not change contracts gets the read-only book.
        const bool readOnly = pg->scalar(QStringLiteral(
            "SELECT current_setting('transaction_read_only') = 'on' OR pg_is_in_recovery() OR "
            "CASE WHEN to_regclass('contract') IS NULL THEN false ELSE NOT ("
            "has_table_privilege('contract', 'INSERT') AND has_table_privilege('contract', 'UPDATE') "
            "AND has_table_privilege('contract', 'DELETE')) END")).toBool();
        m_pg = std::move(pg);
        m_serverReadOnly = readOnly;
        m_path = path;
        m_serial = ++serials;
        return;
    }
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case Mode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case Mode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Mode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = sqliteMessage(db, rc);
        sqlite3_close(db);
        throw DbError(msg, rc);
    }
    sqlite3_busy_timeout(db, Db::kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // A book may come by mail: its schema must not run functions with side
    // effects, plain SQL must not be able to damage the file, and damaged
    // pages are caught early.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check=ON", nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "book_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               bookTextFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "book_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, bookContainsFunction, nullptr, nullptr, nullptr);
    m_db = db;
    m_path = path;
    m_serial = ++serials;
}

void Db::close() noexcept
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_pg.reset();
    m_serverReadOnly = false;
    m_path.clear();
}

bool Db::checkConnection() { return !m_pg || m_pg->checkConnection(); }

int Db::connectionSocket() const { return m_pg ? m_pg->socket() : -1; }

void Db::setConnectionLostHandler(std::function<void()> handler)
{
    if (m_pg)
        m_pg->setLostHandler(std::move(handler));
}

void Db::takeConnection(Db &&fresh)
{
    if (!m_pg || !fresh.m_pg)
        return;
    *m_pg = std::move(*fresh.m_pg);
    m_serverReadOnly = fresh.m_serverReadOnly;
    fresh.close();
}

QString Db::rowVersionColumn() const { return isServer() ? QStringLiteral("xmin::text") : QString(); }

bool Db::isReadOnly() const
{
    if (m_pg)
        return m_serverReadOnly;
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void Db::exec(const QString &sql, const QVariantList &values)
{
    if (m_pg) {
        m_pg->exec(sql, values);
        return;
    }
    Stmt st(*this, sql);
    st.bindAll(values);
    st.exec();
}

QVariant Db::scalar(const QString &sql, const QVariantList &values)
{
    Stmt st(*this, sql);
    st.bindAll(values);
    if (!st.step())
        return QVariant();
    return st.value(0);
}

qint64 Db::lastInsertRowId() const
{
    if (m_pg) {
        // The identity an INSERT just drew, as SQLite's rowid of the new row.
        try {
            return m_pg->scalar(QStringLiteral("SELECT lastval()")).toLongLong();
        } catch (const DbError &) {
            return 0;
        }
    }
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Db::changes() const
{
    if (m_pg)
        return int(m_pg->changes());
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Db::tableExists(const QString &name)
{
    if (m_pg)
        return m_pg->tableExists(name);
    return scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"),
                  {name}).isValid();
}

QString Db::rowLockClause(RowLock lock) const
{
    if (!m_pg)
        return QString();
    return lock == RowLock::KeyShare ? QStringLiteral(" FOR KEY SHARE") : QStringLiteral(" FOR UPDATE");
}

qint64 Db::claimFreeKey(const QString &table, const QString &column, qint64 from)
{
    Stmt taken(*this, QStringLiteral("SELECT 1 FROM %1 WHERE (%2 = ?)").arg(table, column));
    std::optional<Stmt> claim;
    if (m_pg)
        claim.emplace(*this, QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext(?), ?::integer)"));
    const QString space = table.toLower();
    qint64 claimedBlock = -1;
    for (qint64 key = std::max<qint64>(from, 0);;) {
        const qint64 block = key / kKeyBlock;
        if (claim && block != claimedBlock) {
            // A block another transaction holds is skipped whole: its
            // writer may be inserting any key of it.
            claim->reset();
            claim->bind(1, space).bind(2, block);
            if (!claim->step() || claim->integer(0) == 0) {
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

Stmt::Stmt(Db &db, const QString &sql)
{
    if (db.server()) {
        m_pg = std::make_unique<PgStatement>(*db.server(), sql);
        return;
    }
    *this = Stmt(db.handle(), sql);
}

Stmt::Stmt(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (!db)
        throw DbError(QStringLiteral("数据库没有打开"), SQLITE_MISUSE);
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(sqliteMessage(db, rc), rc);
    }
    if (!m_stmt)
        throw DbError(QStringLiteral("空语句"), SQLITE_MISUSE);
}

Stmt::~Stmt()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

Stmt::Stmt(Stmt &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_pg(std::move(other.m_pg))
{
    other.m_stmt = nullptr;
}

Stmt &Stmt::operator=(Stmt &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_pg = std::move(other.m_pg);
        other.m_stmt = nullptr;
    }
    return *this;
}

static void checkBind(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK)
        throw DbError(sqliteMessage(db, rc), rc);
}

StorageClass storageClassOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return StorageClass::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return StorageClass::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return StorageClass::Real;
    case QMetaType::QByteArray:
        return StorageClass::Blob;
    default:
        // Dates too: QVariant writes them "yyyy-MM-dd".
        return StorageClass::Text;
    }
}

Stmt &Stmt::bind(int index, const QVariant &value)
{
    if (m_pg) {
        m_pg->bind(index, value);
        return *this;
    }
    switch (storageClassOf(value)) {
    case StorageClass::Null:
        return bindNull(index);
    case StorageClass::Integer:
        return bind(index, value.toLongLong());
    case StorageClass::Real:
        return bind(index, value.toDouble());
    case StorageClass::Blob:
        return bind(index, value.toByteArray());
    case StorageClass::Text:
        break;
    }
    return bind(index, value.toString());
}

Stmt &Stmt::bind(int index, const QString &value)
{
    if (value.isNull())
        return bind(index, QStringLiteral(""));
    if (m_pg)
        return bind(index, QVariant(value));
    const QByteArray utf8 = value.toUtf8();
    checkBind(m_db, sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

Stmt &Stmt::bind(int index, qint64 value)
{
    if (m_pg)
        return bind(index, QVariant(value));
    checkBind(m_db, sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Stmt &Stmt::bind(int index, double value)
{
    if (m_pg)
        return bind(index, QVariant(value));
    checkBind(m_db, sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Stmt &Stmt::bind(int index, const QByteArray &blob)
{
    if (m_pg)
        return bind(index, QVariant(blob));
    checkBind(m_db, sqlite3_bind_blob64(m_stmt, index, blob.constData(), sqlite3_uint64(blob.size()),
                                        SQLITE_TRANSIENT));
    return *this;
}

Stmt &Stmt::bindNull(int index)
{
    if (m_pg)
        return bind(index, QVariant());
    checkBind(m_db, sqlite3_bind_null(m_stmt, index));
    return *this;
}

Stmt &Stmt::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

int Stmt::parameterCount() const { return m_pg ? m_pg->parameterCount() : sqlite3_bind_parameter_count(m_stmt); }

bool Stmt::step()
{
    if (m_pg)
        return m_pg->step();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString msg = sqliteMessage(m_db, rc);
    sqlite3_reset(m_stmt);
    throw DbError(msg, rc);
}

void Stmt::exec()
{
    while (step()) {
    }
}

void Stmt::reset()
{
    if (m_pg) {
        m_pg->reset();
        m_pg->clearBindings();
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Stmt::columnCount() const { return m_pg ? m_pg->columnCount() : sqlite3_column_count(m_stmt); }

QString Stmt::columnName(int col) const
{
    return m_pg ? m_pg->columnName(col) : QString::fromUtf8(sqlite3_column_name(m_stmt, col));
}

bool Stmt::isNull(int col) const { return columnClass(col) == StorageClass::Null; }

int Stmt::columnType(int col) const
{
    if (!m_pg)
        return sqlite3_column_type(m_stmt, col);
    switch (m_pg->columnClass(col)) {
    case StorageClass::Null: return SQLITE_NULL;
    case StorageClass::Integer: return SQLITE_INTEGER;
    case StorageClass::Real: return SQLITE_FLOAT;
    case StorageClass::Blob: return SQLITE_BLOB;
    case StorageClass::Text: break;
    }
    return SQLITE_TEXT;
}

StorageClass Stmt::columnClass(int col) const
{
    if (m_pg)
        return m_pg->columnClass(col);
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL: return StorageClass::Null;
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Text;
    }
}

QString Stmt::text(int col) const
{
    int n = 0;
    const char *p = rawText(col, &n);
    return decodeLegacyText(p, n);
}

QByteArray Stmt::rawBytes(int col) const
{
    int n = 0;
    const char *p = rawText(col, &n);
    return QByteArray(p, n);
}

const char *Stmt::rawText(int col, int *len) const
{
    if (m_pg)
        return m_pg->rawText(col, len);
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    *len = sqlite3_column_bytes(m_stmt, col);
    return p;
}

qint64 Stmt::int64(int col) const { return m_pg ? m_pg->int64(col) : sqlite3_column_int64(m_stmt, col); }

double Stmt::real(int col) const { return m_pg ? m_pg->real(col) : sqlite3_column_double(m_stmt, col); }

QByteArray Stmt::blob(int col) const
{
    if (m_pg)
        return m_pg->blob(col);
    const void *p = sqlite3_column_blob(m_stmt, col);
    const int n = sqlite3_column_bytes(m_stmt, col);
    return QByteArray(static_cast<const char *>(p), n);
}

QVariant Stmt::value(int col) const
{
    switch (columnClass(col)) {
    case StorageClass::Integer: return QVariant(int64(col));
    case StorageClass::Real: return QVariant(real(col));
    case StorageClass::Blob: return QVariant(blob(col));
    case StorageClass::Null: return QVariant();
    case StorageClass::Text: break;
    }
    return QVariant(text(col));
}

Transaction::Transaction(Db &db) : m_db(db)
{
    if (db.server())
        m_pg = std::make_unique<PgTransaction>(*db.server());
    else
        m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (m_pg)
        return; // PgTransaction rolls back itself
    if (!m_done && m_db.handle())
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (m_pg) {
        m_pg->commit();
    } else {
        m_db.exec(QStringLiteral("COMMIT"));
    }
    m_done = true;
}
