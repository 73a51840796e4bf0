#pragma once
// Thin RAII wrapper over libpq, for server books.
//
// A PgConnection is one connection and belongs to one thread at a time.
// Statements are written with `?` for each value as for SQLite; every value
// is sent apart from the statement text (PQexecParams). Failures throw
// DbError, whose message starts with a Chinese sentence and carries the
// server's own message after it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct pg_conn;

// The rows of one result: integers as qint64, floating and numeric values as
// double, bytea as QByteArray, NULL as an invalid QVariant, the rest as text.
struct PgRows {
    QStringList columns;
    QList<QVariantList> rows;
};

class PgConnection {
public:
    PgConnection() = default;
    // Connects with a libpq conninfo (key=value or postgresql:// URI); throws DbError.
    explicit PgConnection(const QString &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;
    PgConnection(PgConnection &&other) noexcept;
    PgConnection &operator=(PgConnection &&other) noexcept;

    bool isOpen() const { return m_conn != nullptr; }
    pg_conn *handle() const { return m_conn; }

    // Runs one statement with bound values; throws DbError.
    void exec(const QString &sql, const QVariantList &values = {});
    PgRows query(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Rows the last exec changed.
    qint64 changes() const { return m_changes; }
    // A table of the connection's current schema, name as written (case kept).
    bool tableExists(const QString &name);
    bool inTransaction() const;

    // `?` outside quotes, strings and comments becomes $1, $2, … in order.
    static QString translatePlaceholders(const QString &sql);
    // Whether a book argument names a server book: a postgresql:// or
    // postgres:// URI or "service=NAME".
    static bool isServerAddress(const QString &address);
    // A conninfo for messages: every setting but the password.
    static QString displayName(const QString &conninfo);

private:
    PgRows run(const QString &sql, const QVariantList &values);

    pg_conn *m_conn = nullptr;
    qint64 m_changes = 0;
};

// Begins in the constructor (a savepoint when a transaction is already
// open); rolls back in the destructor unless committed. The destructor
// never throws.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection &conn, bool readOnlySnapshot = false);
    ~PgTransaction();
    PgTransaction(const PgTransaction &) = delete;
    PgTransaction &operator=(const PgTransaction &) = delete;
    void commit();

private:
    PgConnection &m_conn;
    QString m_savepoint;
    bool m_done = false;
};
