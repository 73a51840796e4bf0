#pragma once
// The value codec of server books: how bound values travel to the server
// and how its text results read as the values a file book gives.

#include "data/StorageClass.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <libpq-fe.h>
#include <vector>

// Type numbers of the server's built-in types (pg_type.oid), fixed since
// their first release.
namespace PgType {
constexpr Oid Bool = 16;
constexpr Oid Bytea = 17;
constexpr Oid Int8 = 20;
constexpr Oid Int2 = 21;
constexpr Oid Int4 = 23;
constexpr Oid OidType = 26;
constexpr Oid Float4 = 700;
constexpr Oid Float8 = 701;
constexpr Oid Numeric = 1700;
} // namespace PgType

// Bound values as PQexecParams takes them. Text goes untyped, so the server
// reads it as the column's type, as SQLite does; numbers and bytes say
// what they are.
class PgParams {
public:
    explicit PgParams(const QVariantList &values);
    int count() const { return int(m_store.size()); }
    const Oid *types() const { return m_types.data(); }
    const char *const *values() const { return m_ptrs.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    std::vector<QByteArray> m_store;
    std::vector<const char *> m_ptrs;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
    std::vector<Oid> m_types;
};

struct PgResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};

StorageClass pgStorageClass(Oid type);
// Read in place: a list's hundred thousand rows hold millions of numbers.
qint64 pgInteger(const char *p, int len);
double pgFloat(const char *p, int len);
// One cell: integers as qint64, floating and numeric values as double,
// bytea as QByteArray, NULL as an invalid QVariant, the rest as text.
QVariant pgCellValue(const PGresult *res, int row, int col, Oid type);
// A value in COPY's text format.
QByteArray pgCopyText(const QVariant &value);

// A failed statement's own words (a refusing trigger's text as it wrote it),
// with the server's detail when it gives one; the whole report otherwise.
QString pgResultMessage(const PGresult *res, PGconn *conn);
QString pgServerMessage(const char *text);
