#pragma once
// Thin RAII wrapper over libpq, for server books.
//
// A PgConnection is one connection and belongs to one thread at a time.
// Statements are written with `?` for each value as for SQLite; every value
// is sent apart from the statement text (PQexecParams). Failures throw
// DbError, whose message starts with a Chinese sentence and carries the
// server's own message after it.

#include "data/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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

class PgConnection {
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
    // the same conninfo is used (see rememberPassword), then libpq's own
    // (PGPASSWORD, ~/.pgpass).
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
    // The server process serving this connection (0 when closed).
    int backendPid() const;
    // The connection's socket, to wait on for input (-1 when closed).
    int socket() const;
    // The DbError for a failed statement (`res` may be null): its SQLSTATE,
    // whether the connection is gone (the lost handler is told), and a
    // Chinese account of a lock or statement time limit.
    DbError failure(const pg_result *res);
    // Whether the connection is still up, from what the server sent while
    // idle; never waits. Tells the lost handler when it is not.
    bool checkConnection();
    // Called (on this connection's thread) whenever a statement or check
    // finds the connection gone.
    void setLostHandler(std::function<void()> handler);
    // Reads whatever the server has sent, without waiting. False when the
    // connection is lost.
    bool readInput();
    // The notifications read so far, oldest first; each is handed out once.
    QList<PgNotification> takeNotifications();
    // Something another thread may call to stop the statement this
    // connection runs at the time (the server is asked to cancel it).
    std::function<void()> canceller() const;

    // `?` outside quotes, strings and comments becomes $1, $2, … in order, and
    // each ORDER BY term without NULLS FIRST/LAST gets SQLite's place for NULL.
    static QString translatePlaceholders(const QString &sql);
    // Whether a book argument names a server book: a postgresql:// or
    // postgres:// URI, or key=value settings starting with one of libpq's
    // keywords ("service=NAME", "host=… dbname=…").
    static bool isServerAddress(const QString &address);
    // Keeps a password in memory for this run only, so the worker threads'
    // connections to the same book need not ask again. Never written anywhere.
    static void rememberPassword(const QString &conninfo, const QString &password);
    // The password kept for a conninfo, for a program of the server's
    // (pg_dump) to get through its environment; empty when none.
    static QString rememberedPassword(const QString &conninfo);
    // An address given with its password (password=… in key=value
    // settings; user:password@ or ?password= in a URI): the address as
    // key=value settings without it, the password in `password`. Any other
    // address comes back as it is, `password` empty.
    static QString splitPassword(const QString &address, QString *password);
    // Whether a connection failed for want of a password.
    static bool needsPassword(const DbError &error);
    // A conninfo for messages: every setting but the password.
    static QString displayName(const QString &conninfo);
    // A short name for the window caption: "database@host".
    static QString bookTitle(const QString &conninfo);
    // key=value settings as a conninfo, values quoted where libpq needs it;
    // empty values left out. And the settings of a conninfo, password left out.
    static QString conninfoOf(const QList<std::pair<QString, QString>> &settings);
    static QList<std::pair<QString, QString>> settingsOf(const QString &conninfo, bool *ok = nullptr);

    // Runs a statement already in the server's placeholders; the caller
    // frees the result with PQclear. Throws DbError.
    pg_result *execute(const QByteArray &sql, const QVariantList &values);

private:
    PgRows run(const QString &sql, const QVariantList &values);

    pg_conn *m_conn = nullptr;
    qint64 m_changes = 0;
    int m_lockTimeout = 0;
    int m_statementTimeout = 0;
    // Set by the canceller: a statement it stopped is not a time limit.
    std::shared_ptr<std::atomic<bool>> m_cancelAsked = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> m_onLost;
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

// COPY … FROM STDIN sent in pieces: the rows never sit whole in memory.
// Ended without finish() (a throw on the way), the COPY fails and changes nothing.
class PgCopyIn {
public:
    PgCopyIn(PgConnection &conn, const QString &sql);
    ~PgCopyIn();
    PgCopyIn(const PgCopyIn &) = delete;
    PgCopyIn &operator=(const PgCopyIn &) = delete;
    void write(const QByteArray &data);
    void finish();

private:
    void end(const char *error);

    PgConnection &m_conn;
    bool m_open = false;
};

// One statement, its values and, once run, its rows: what Stmt is on a
// server book. The whole result is read when the first row is asked for.
class PgStatement {
public:
    PgStatement(PgConnection &conn, const QString &sql);
    ~PgStatement();
    PgStatement(const PgStatement &) = delete;
    PgStatement &operator=(const PgStatement &) = delete;

    // 1-based, as SQLite's.
    void bind(int index, const QVariant &value);
    void clearBindings();
    int parameterCount() const { return m_parameters; }

    bool step();
    void reset();

    int columnCount() const;
    // The book's own spelling of a table's column ("ContName").
    QString columnName(int col) const;
    StorageClass columnClass(int col) const;
    const char *rawText(int col, int *len) const;
    qint64 int64(int col) const;
    double real(int col) const;
    QByteArray blob(int col) const;

private:
    // Runs the statement unless it has run since the last reset.
    void run() const;
    void clearResult();

    PgConnection &m_conn;
    QByteArray m_sql;
    int m_parameters = 0;
    QVariantList m_values;
    mutable pg_result *m_result = nullptr;
    mutable int m_row = -1;
    mutable int m_rows = 0;
    mutable std::vector<StorageClass> m_classes;
    mutable std::vector<unsigned> m_types;
};
