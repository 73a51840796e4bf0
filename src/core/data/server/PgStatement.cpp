/*
 * Runs one server statement through the DbStatement interface. The constructor turns each `?` into
 * $1, $2, … and sizes the value list to the number of placeholders. bind() fills that list. The
 * statement runs on the first step() or column query and keeps the whole result. Each column
 * accessor reads the current row's cell as text, converted according to the column's server type.
 * reset() frees the result and clears every value, so the next step() runs the statement again.
 */
#include "data/server/PgStatement.h"

#include "data/BookTables.h"
#include "data/DbError.h"
#include "data/server/PgConnection.h"
#include "data/server/PgSqlText.h"
#include "data/server/PgValues.h"

using namespace Qt::StringLiterals;

PgStatement::PgStatement(PgConnection &conn, const QString &sql) : m_conn(conn)
{
    if (!conn.isOpen())
        throw DbError(u"服务器账本没有连接。"_s, 0);
    // translate reports the number of placeholders it numbered, which bind() checks every index
    // against.
    m_sql = PgSqlText::translate(sql, &m_parameters).toUtf8();
    m_values.resize(m_parameters);
}

PgStatement::~PgStatement() { clearResult(); }

void PgStatement::clearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
}

void PgStatement::bind(int index, const QVariant &value)
{
    // Indexes start at 1, as in SQLite, so the value for $1 is stored at m_values[0].
    if (index < 1 || index > m_parameters)
        throw DbError(u"服务器账本的语句没有执行成功：第 %1 个值没有对应的位置。"_s.arg(index), 0);
    m_values[index - 1] = value;
}

void PgStatement::bindUtf8(int index, const char *text, qsizetype len)
{
    bind(index, QVariant(QString::fromUtf8(text, len)));
}

void PgStatement::run() const
{
    // The mutable members let const accessors such as columnCount() trigger this one run.
    if (!m_result) {
        m_result = m_conn.execute(m_sql, m_values);
        m_rows = PQntuples(m_result);
        const int cols = PQnfields(m_result);
        // The type and storage class of each column are cached once, so each cell read skips
        // asking the result again.
        m_types.assign(size_t(cols), 0);
        m_classes.assign(size_t(cols), StorageClass::Text);
        for (int c = 0; c < cols; ++c) {
            m_types[size_t(c)] = PQftype(m_result, c);
            m_classes[size_t(c)] = pgStorageClass(m_types[size_t(c)]);
        }
    }
}

bool PgStatement::step()
{
    run();
    // m_row starts at -1 and never passes m_rows. With 2 rows, the steps give 0 (true), 1 (true),
    // then 2 (false), and every later step stays false.
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

void PgStatement::reset()
{
    clearResult();
    // An invalid QVariant is what bindNull() binds, so after a reset every parameter is NULL until
    // it is bound again.
    for (QVariant &v : m_values)
        v = QVariant();
}

int PgStatement::columnCount() const
{
    // Known before the first step, as SQLite knows them from the statement.
    run();
    return PQnfields(m_result);
}

QString PgStatement::columnName(int col) const
{
    run();
    return bookName(QString::fromUtf8(PQfname(m_result, col)));
}

StorageClass PgStatement::columnClass(int col) const
{
    // Null is also returned before the first step, after the last row, and for a column outside
    // the result. Every other accessor relies on this check before it reads a cell.
    if (!m_result || m_row < 0 || m_row >= m_rows || col < 0 || size_t(col) >= m_classes.size()
        || PQgetisnull(m_result, m_row, col))
        return StorageClass::Null;
    return m_classes[size_t(col)];
}

const char *PgStatement::rawText(int col, int *len) const
{
    if (columnClass(col) == StorageClass::Null) {
        *len = 0;
        return nullptr;
    }
    *len = PQgetlength(m_result, m_row, col);
    return PQgetvalue(m_result, m_row, col);
}

qint64 PgStatement::int64(int col) const
{
    // Floating, numeric and bool cells go through real() and are truncated toward zero, so 2.9
    // gives 2.
    if (columnClass(col) != StorageClass::Integer || m_types[size_t(col)] == PgType::Bool)
        return qint64(real(col));
    int len = 0;
    const char *p = rawText(col, &len);
    return pgInteger(p, len);
}

double PgStatement::real(int col) const
{
    int len = 0;
    const char *p = rawText(col, &len);
    if (!p)
        return 0;
    if (m_types[size_t(col)] == PgType::Bool)
        return p[0] == 't' ? 1 : 0;
    return pgFloat(p, len);
}

QByteArray PgStatement::blob(int col) const
{
    if (columnClass(col) == StorageClass::Null)
        return {};
    const QVariant v = pgCellValue(m_result, m_row, col, m_types[size_t(col)]);
    // A cell that is not bytea comes back as its UTF-8 text.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
}
