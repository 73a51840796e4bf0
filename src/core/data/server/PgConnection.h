#pragma once
// The driver of a server book: one libpq connection.
//
// A PgConnection is one connection and belongs to one thread at a time.
// Statements are written with `?` for each value as for SQLite (PgSqlText
// numbers them); every value is sent apart from the statement text
// (PQexecParams). Failures throw DbError, whose message starts with a
// Chinese sentence and carries the server's own message after it.

#include "data/DbConnection.h"
#include "data/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

// The schema of the SQL functions our statements call as SQLite's (date(),
// max(a, b), book_text(), …): searched by the program's own connections
// only, after the book's schema, so other tools keep the server's own.
inline constexpr char kFunctionSchema[] = "vesk";

// The rows of one result: integers as qint64, floating and numeric values as
// double, bytea as QByteArray, NULL as an invalid QVariant, the rest as text.
struct PgRows {
    QStringList columns;
    QList<QVariantList> rows;
};

// A NOTIFY the server delivered to a listening connection.
struct PgNotification {
    QString channel;
    QString payload;
    int senderPid = 0; // the server process of the connection whose commit sent it
};

class PgConnection : public DbConnection {
public:
    // DbError::code() of a connection the server refused for want of a password.
    static constexpr int kPasswordNeeded = -28;
    // How long a statement waits for a row another connection holds, and
    // runs at most; how long sent data may go unacknowledged before the
    // link is taken as dead. A conninfo's own settings win.
    static constexpr int kLockTimeoutSeconds = 5;
    static constexpr int kStatementTimeoutSeconds = 30;
    static constexpr int kTcpUserTimeoutMs = 15000;

    PgConnection() = default;
    // Connects with a libpq conninfo (key=value or postgresql:// URI); throws DbError.
    // Without a password in the conninfo, one given earlier in this run for
    // the same conninfo is used (ServerPasswords), then libpq's own
    // (PGPASSWORD, ~/.pgpass).
    explicit PgConnection(const QString &conninfo);
    ~PgConnection() override;
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;
    PgConnection(PgConnection &&other) noexcept;
    PgConnection &operator=(PgConnection &&other) noexcept;

    // A book's connection: `readOnly` makes every transaction read-only,
    // and a role that may not change contracts or a server in recovery
    // gets the read-only book, as a file's mode does.
    static std::unique_ptr<PgConnection> openBook(const QString &conninfo, bool readOnly);

    bool isOpen() const { return m_conn != nullptr; }
    pg_conn *handle() const { return m_conn; }

    // Runs one statement with bound values; throws DbError.
    void exec(const QString &sql, const QVariantList &values = {}) override;
    PgRows query(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    // Runs schema statements as written: no placeholders, several at once.
    void execAsWritten(const QString &sql);
    // Rows the last exec changed.
    int changes() const override { return int(m_changes); }
    // A table of the connection's current schema, name as written (case kept).
    bool tableExists(const QString &name);
    bool inTransaction() const;
    // The server process serving this connection (0 when closed).
    int backendPid() const;
    // The connection's socket, to wait on for input (-1 when closed).
    int socket() const;
    // The DbError for a failed statement (`res` may be null): its SQLSTATE,
    // whether the connection is gone (the lost handler is told), and a
    // Chinese account of a lock or statement time limit.
    DbError failure(const pg_result *res);
    // Reads whatever the server has sent, without waiting. False when the
    // connection is lost.
    bool readInput();
    // The notifications read so far, oldest first; each is handed out once.
    QList<PgNotification> takeNotifications();
    // Something another thread may call to stop the statement this
    // connection runs at the time (the server is asked to cancel it).
    std::function<void()> canceller() const;
    // Whether a connection failed for want of a password.
    static bool needsPassword(const DbError &error);

    // Runs a statement already in the server's placeholders; the caller
    // frees the result with PQclear. Throws DbError.
    pg_result *execute(const QByteArray &sql, const QVariantList &values);

    // DbConnection
    std::unique_ptr<DbStatement> prepare(const QString &sql) override;
    std::unique_ptr<DbTransaction> begin(TransactionKind kind) override;
    bool isReadOnly() const override { return m_readOnly; }
    qint64 lastInsertRowId() override;
    bool isLocalFile() const override { return false; }
    PgConnection *server() override { return this; }
    QStringList tableNames() override;
    QString tableName(const QString &name) override;
    QList<DbColumn> columns(const QString &table) override;
    QString tableDialect(const QString &createSql) const override;
    QString storedName(const QString &name) const override;
    void continueKeysAfter(const QString &table) override;
    void forEachRow(const QString &select, int batch, const std::function<void(const DbStatement &)> &fn) override;
    int rowsPerInsert(int width) const override;
    QString rowVersionColumn() const override;
    QString rowLockClause(RowLock lock) const override;
    bool claimKeyBlock(const QString &space, qint64 block) override;
    qint64 maxBlobSize() const override;
    std::unique_ptr<DbBlobReader> openBlob(const QString &table, const QString &keyColumn, const QString &blobColumn,
                                           qint64 key) override;
    std::unique_ptr<DbBlobWriter> insertBlobRow(const DbBlobRow &row) override;
    bool canCopyOnline() const override { return false; }
    QString copyOnline(const QString &target) override;
    int backendId() const override { return backendPid(); }
    bool checkConnection() override;
    int connectionSocket() const override { return socket(); }
    void setLostHandler(std::function<void()> handler) override;
    void takeConnection(DbConnection &&fresh) override;
    std::function<void()> interrupter() const override { return canceller(); }
    // A server's writers do not wait for each other's whole transactions.
    void setBusyStop(std::function<bool()>) override { }

private:
    PgRows run(const QString &sql, const QVariantList &values);

    pg_conn *m_conn = nullptr;
    qint64 m_changes = 0;
    bool m_readOnly = false;
    int m_lockTimeout = 0;
    int m_statementTimeout = 0;
    // Set by the canceller: a statement it stopped is not a time limit.
    std::shared_ptr<std::atomic<bool>> m_cancelAsked = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> m_onLost;
};
