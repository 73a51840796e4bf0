#include "data/sqlite/SqliteStatement.h"

#include "data/DbError.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

QString SqliteStatement::message(sqlite3 *db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    if (!db)
        throw DbError(u"数据库没有打开"_s, SQLITE_MISUSE);
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DbError(message(db, rc), rc);
    }
    if (!m_stmt)
        throw DbError(u"空语句"_s, SQLITE_MISUSE);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_stmt); }

void SqliteStatement::check(int rc) const
{
    if (rc != SQLITE_OK)
        throw DbError(message(m_db, rc), rc);
}

void SqliteStatement::bind(int index, const QVariant &value)
{
    switch (storageClassOf(value)) {
    case StorageClass::Null:
        bindNull(index);
        return;
    case StorageClass::Integer:
        bindInt64(index, value.toLongLong());
        return;
    case StorageClass::Real:
        bindReal(index, value.toDouble());
        return;
    case StorageClass::Blob: {
        const QByteArray bytes = value.toByteArray();
        check(sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
        return;
    }
    case StorageClass::Text:
        break;
    }
    const QByteArray utf8 = value.toString().toUtf8();
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void SqliteStatement::bindUtf8(int index, const char *text, qsizetype len)
{
    check(sqlite3_bind_text(m_stmt, index, text ? text : "", int(len), SQLITE_STATIC));
}

void SqliteStatement::bindInt64(int index, qint64 value) { check(sqlite3_bind_int64(m_stmt, index, value)); }

void SqliteStatement::bindReal(int index, double value) { check(sqlite3_bind_double(m_stmt, index, value)); }

void SqliteStatement::bindNull(int index) { check(sqlite3_bind_null(m_stmt, index)); }

void SqliteStatement::bindZeroBlob(int index, qint64 size)
{
    check(sqlite3_bind_zeroblob64(m_stmt, index, sqlite3_uint64(size)));
}

int SqliteStatement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString msg = message(m_db, rc);
    sqlite3_reset(m_stmt);
    throw DbError(msg, rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString SqliteStatement::columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, col)); }

StorageClass SqliteStatement::columnClass(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_NULL: return StorageClass::Null;
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Text;
    }
}

const char *SqliteStatement::rawText(int col, int *len) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    *len = sqlite3_column_bytes(m_stmt, col);
    return p;
}

qint64 SqliteStatement::int64(int col) const { return sqlite3_column_int64(m_stmt, col); }

double SqliteStatement::real(int col) const { return sqlite3_column_double(m_stmt, col); }

QByteArray SqliteStatement::blob(int col) const
{
    const void *p = sqlite3_column_blob(m_stmt, col);
    const int n = sqlite3_column_bytes(m_stmt, col);
    return QByteArray(static_cast<const char *>(p), n);
}
