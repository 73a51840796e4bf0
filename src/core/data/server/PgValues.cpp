/*
 * Converts between Qt values and libpq's text protocol in both directions. PgParams turns a list
 * of bound values into the parallel arrays PQexecParams reads, and pgCellValue, with its number
 * readers, turns result cells back into QVariants chosen by column type. pgCopyText writes one
 * field of COPY's text format, and pgResultMessage builds a message from a failed result or
 * connection.
 */
#include "data/server/PgValues.h"

#include "data/DbError.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

// All five vectors get their final size before any pointer is taken, so m_ptrs can point into
// m_store's buffers without a later resize moving them. A null value's slot keeps a null pointer
// and type 0, which PQexecParams sends as SQL NULL.
PgParams::PgParams(const QVariantList &values)
    : m_store(size_t(values.size())), m_ptrs(size_t(values.size()), nullptr), m_lengths(size_t(values.size()), 0),
      m_formats(size_t(values.size()), 0), m_types(size_t(values.size()), 0)
{
    for (size_t i = 0; i < m_store.size(); ++i) {
        const QVariant &v = values.at(qsizetype(i));
        QByteArray &s = m_store[i];
        switch (storageClassOf(v)) {
        case StorageClass::Null:
            continue;
        case StorageClass::Integer:
            s = QByteArray::number(v.toLongLong());
            m_types[i] = PgType::Int8;
            break;
        case StorageClass::Real:
            // Seventeen significant digits let a double round-trip exactly, e.g. 0.1 is sent as
            // 0.10000000000000001.
            s = QByteArray::number(v.toDouble(), 'g', 17);
            m_types[i] = PgType::Float8;
            break;
        case StorageClass::Blob:
            s = v.toByteArray();
            m_types[i] = PgType::Bytea;
            // Format 1 sends the bytes as binary, so they need no escaping, embedded zero bytes
            // survive, and m_lengths carries their count.
            m_formats[i] = 1;
            break;
        case StorageClass::Text:
            s = v.toString().toUtf8();
            break;
        }
        // An empty QByteArray's data() is still a valid, empty value.
        m_ptrs[i] = s.constData();
        m_lengths[i] = int(s.size());
    }
}

StorageClass pgStorageClass(Oid type)
{
    switch (type) {
    case PgType::Bool:
    case PgType::Int2:
    case PgType::Int4:
    case PgType::Int8:
    case PgType::OidType:
        return StorageClass::Integer;
    case PgType::Float4:
    case PgType::Float8:
    case PgType::Numeric:
        return StorageClass::Real;
    case PgType::Bytea:
        return StorageClass::Blob;
    default:
        return StorageClass::Text;
    }
}

qint64 pgInteger(const char *p, int len)
{
    qint64 v = 0;
    const auto [end, ec] = std::from_chars(p, p + len, v);
    // The whole cell is parsed in place; only if from_chars fails or stops early is a copy handed
    // to QByteArray::toLongLong, which yields 0 when that fails too.
    return ec == std::errc() && end == p + len ? v : QByteArray(p, len).toLongLong();
}

double pgFloat(const char *p, int len)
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

QVariant pgCellValue(const PGresult *res, int row, int col, Oid type)
{
    if (PQgetisnull(res, row, col))
        return {};
    const char *p = PQgetvalue(res, row, col);
    const int len = PQgetlength(res, row, col);
    switch (type) {
    case PgType::Bool:
        // Booleans arrive in text form as t or f, so only the first character is checked.
        return QVariant(p[0] == 't');
    case PgType::Int2:
    case PgType::Int4:
    case PgType::Int8:
    case PgType::OidType:
        return QVariant(pgInteger(p, len));
    case PgType::Float4:
    case PgType::Float8:
    case PgType::Numeric:
        return QVariant(pgFloat(p, len));
    case PgType::Bytea: {
        size_t n = 0;
        // Bytea cells arrive in escaped text form; libpq allocates the decoded bytes, so they are
        // copied into a QByteArray and then released with PQfreemem.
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

QByteArray pgCopyText(const QVariant &value)
{
    switch (storageClassOf(value)) {
    case StorageClass::Null:
        // \N is COPY's NULL marker in text format.
        return QByteArrayLiteral("\\N");
    case StorageClass::Integer:
        return QByteArray::number(value.toLongLong());
    case StorageClass::Real:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case StorageClass::Blob:
        // The doubled backslash survives COPY's own unescaping as \x, so the server reads the hex
        // digits as bytea hex input, e.g. bytes 01 FF go as \\x01ff.
        return "\\\\x" + value.toByteArray().toHex();
    case StorageClass::Text:
        break;
    }
    QByteArray out;
    // Backslash, tab, newline and carriage return are escaped byte by byte, so a text containing
    // them stays one field of one row.
    for (const char c : value.toString().toUtf8()) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

QString pgServerMessage(const char *text) { return QString::fromUtf8(text).trimmed(); }

QString pgResultMessage(const PGresult *res, PGconn *conn)
{
    // A null result means no result was produced at all, so the connection's last error is used
    // instead.
    if (!res)
        return pgServerMessage(PQerrorMessage(conn));
    const char *primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary)
        return pgServerMessage(PQresultErrorMessage(res));
    const char *detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL);
    // E.g. primary "value too long" with detail "limit 20" gives "value too long（limit 20）".
    return detail ? u"%1（%2）"_s.arg(pgServerMessage(primary), pgServerMessage(detail)) : pgServerMessage(primary);
}
