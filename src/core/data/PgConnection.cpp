#include "data/PgConnection.h"

#include "data/Db.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Type numbers of the server's built-in types (pg_type.oid), fixed since
// their first release.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

QString serverMessage(const char *text) { return QString::fromUtf8(text).trimmed(); }

// Notices ("already exists, skipping") are not for the user's terminal.
void ignoreNotice(void *, const char *) { }

// Read in place: a list's hundred thousand rows hold millions of numbers.
qint64 integerValue(const char *p, int len)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(p, p + len, v);
    return ec == std::errc() && end == p + len ? v : QByteArray(p, len).toLongLong();
}

double floatValue(const char *p, int len)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(p, p + len, v);
    if (ec == std::errc() && end == p + len)
        return v;
    const QByteArray text(p, len);
    if (text == "NaN")
        return qQNaN();
    if (text == "Infinity")
        return qInf();
    if (text == "-Infinity")
        return -qInf();
    return text.toDouble();
}

QVariant cellValue(const PGresult *res, int row, int col, Oid type)
{
    if (PQgetisnull(res, row, col))
        return {};
    const char *p = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type) {
    case kBoolOid:
        return QVariant(p[0] == 't');
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        return QVariant(integerValue(p, len));
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return QVariant(floatValue(p, len));
    case kByteaOid: {
        size_t n = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &n);
        if (!bytes)
            throw DbError(u"读取服务器账本的二进制数据失败：内存不足。"_s, 0);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
        PQfreemem(bytes);
        return QVariant(out);
    }
    default:
        return QVariant(QString::fromUtf8(p, len));
    }
}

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
    const char *keys[] = {"connect_timeout", "dbname", "client_encoding", "fallback_application_name", nullptr};
    const char *values[] = {"10", info.constData(), "UTF8", "veskcont", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw DbError(u"无法连接服务器账本“%1”：内存不足。"_s.arg(displayName(conninfo)), 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString msg = serverMessage(PQerrorMessage(conn));
        PQfinish(conn);
        throw DbError(u"无法连接服务器账本“%1”：%2"_s.arg(displayName(conninfo), msg), 0);
    }
    PQsetNoticeProcessor(conn, ignoreNotice, nullptr);
    m_conn = conn;
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

PgConnection::PgConnection(PgConnection &&other) noexcept : m_conn(other.m_conn), m_changes(other.m_changes)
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
        other.m_conn = nullptr;
    }
    return *this;
}

PgRows PgConnection::run(const QString &sql, const QVariantList &values)
{
    if (!m_conn)
        throw DbError(u"服务器账本没有连接。"_s, 0);
    const QByteArray text = translatePlaceholders(sql).toUtf8();
    const int n = int(values.size());
    const size_t count = values.size();
    std::vector<QByteArray> store(count);
    std::vector<const char *> ptrs(count, nullptr);
    std::vector<int> lengths(count, 0);
    std::vector<int> formats(count, 0);
    // Text goes untyped, so the server reads it as the column's type, as
    // SQLite does; numbers and bytes say what they are.
    std::vector<Oid> types(count, 0);
    for (int i = 0; i < n; ++i) {
        const QVariant &v = values.at(i);
        QByteArray &s = store[size_t(i)];
        switch (storageClassOf(v)) {
        case StorageClass::Null:
            continue;
        case StorageClass::Integer:
            s = QByteArray::number(v.toLongLong());
            types[size_t(i)] = kInt8Oid;
            break;
        case StorageClass::Real:
            s = QByteArray::number(v.toDouble(), 'g', 17);
            types[size_t(i)] = kFloat8Oid;
            break;
        case StorageClass::Blob:
            s = v.toByteArray();
            types[size_t(i)] = kByteaOid;
            formats[size_t(i)] = 1;
            break;
        case StorageClass::Text:
            s = v.toString().toUtf8();
            break;
        }
        // An empty QByteArray's data() is still a valid, empty value.
        ptrs[size_t(i)] = s.constData();
        lengths[size_t(i)] = int(s.size());
    }
    Result res(PQexecParams(m_conn, text.constData(), n, types.data(), ptrs.data(), lengths.data(), formats.data(), 0));
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString msg = serverMessage(res ? PQresultErrorMessage(res.get()) : PQerrorMessage(m_conn));
        throw DbError(u"服务器账本的语句没有执行成功：%1"_s.arg(msg), 0);
    }
    m_changes = QByteArray(PQcmdTuples(res.get())).toLongLong();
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
            row.emplaceBack(cellValue(res.get(), r, c, columnTypes[size_t(c)]));
        rows.rows.emplaceBack(std::move(row));
    }
    return rows;
}

void PgConnection::exec(const QString &sql, const QVariantList &values) { run(sql, values); }

PgRows PgConnection::query(const QString &sql, const QVariantList &values) { return run(sql, values); }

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

bool PgConnection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

QString PgConnection::translatePlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int next = 1;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside ends and reopens, which copies the same.
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            out += u'$' + QString::number(next++);
        } else {
            out += c;
        }
    }
    return out;
}

bool PgConnection::isServerAddress(const QString &address)
{
    return address.startsWith(u"postgresql://"_s) || address.startsWith(u"postgres://"_s)
        || address.startsWith(u"service="_s);
}

QString PgConnection::displayName(const QString &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        if (error)
            PQfreemem(error);
        return u"（无法识别的连接串）"_s;
    }
    QStringList parts;
    for (const PQconninfoOption *o = options; o->keyword; ++o) {
        // dispchar "*" marks a secret (the password); "D" a debug setting.
        if (!o->val || !*o->val || (o->dispchar && *o->dispchar == '*'))
            continue;
        parts << u"%1=%2"_s.arg(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    return parts.join(u' ');
}

PgTransaction::PgTransaction(PgConnection &conn, bool readOnlySnapshot) : m_conn(conn)
{
    if (m_conn.inTransaction()) {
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
