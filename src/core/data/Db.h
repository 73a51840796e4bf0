#pragma once
// Thin RAII wrapper over the SQLite C API, or over a PostgreSQL server
// (PgConnection) for a book kept there: the same statements run on both.
//
// Thread-safety: a Db is one connection and belongs to one thread at a time.
// Stmt and Transaction objects belong to the thread of their Db. Open a
// second Db on the same file for work on another thread.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
class PgConnection;
class PgStatement;
class PgTransaction;

// Raised by Db and Stmt for every failure of a statement or connection.
class DbError : public std::runtime_error {
public:
    // `sqlState`: the server's five-character code, empty for a file book.
    // `connectionLost`: the connection to the server is gone (the
    // statement may not have reached it); anything else was refused.
    DbError(const QString &message, int code, const QString &sqlState = {}, bool connectionLost = false);
    QString message() const { return m_message; }
    int code() const { return m_code; }
    QString sqlState() const { return m_sqlState; }
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    int m_code;
    QString m_sqlState;
    bool m_connectionLost = false;
};

// A write refused because a row it depends on no longer exists (another
// copy of the program deleted it); nothing was changed.
class RowGoneError : public DbError {
public:
    explicit RowGoneError(const QString &message) : DbError(message, 0) {}
};

// How a value is stored: the SQLite storage class its QVariant type maps
// to. Every writer of values (statements, the list's row store) uses it.
enum class StorageClass { Null, Integer, Real, Text, Blob };
StorageClass storageClassOf(const QVariant &value);

// How a SELECT holds the rows it read until its transaction ends.
enum class RowLock {
    // Against deletion (and a change of key): a write depends on the row.
    KeyShare,
    // Against every other writer: the row is about to be deleted.
    Update,
};

class Db {
public:
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };

    // How long a statement waits for another connection's write to end.
    static constexpr int kBusyTimeoutMs = 5000;

    Db();
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    Db(Db &&other) noexcept;
    Db &operator=(Db &&other) noexcept;

    // Opens the file; throws DbError. A busy timeout of a few seconds is set
    // and the SQL functions book_text(x) (a text's UTF-8 form) and
    // book_contains(x, text) (book_text(x) LIKE '%text%', text literal)
    // registered. A server address (PgConnection::isServerAddress) connects
    // to that server instead; ReadOnly then makes every transaction read-only.
    void open(const QString &path, Mode mode = Mode::ReadWrite);
    void close() noexcept;
    bool isOpen() const { return m_db != nullptr || m_pg != nullptr; }
    // The file, or the server address as given to open().
    QString path() const { return m_path; }
    // A file opened read-only or marked so; on a server, a role that may not
    // change contracts, a read-only server or a ReadOnly open.
    bool isReadOnly() const;
    // The SQLite connection; null for a server book.
    sqlite3 *handle() const { return m_db; }
    // The server connection; null for a file book.
    PgConnection *server() const { return m_pg.get(); }
    bool isServer() const { return m_pg != nullptr; }
    // A select-list expression giving a row's version, which every change of
    // the row renews: the server's xmin, where many users write at once;
    // empty on a file book, whose one writer needs none.
    QString rowVersionColumn() const;
    // Whether the connection to a server is still up, from what the server
    // sent while idle; never waits. Always true for a file book.
    bool checkConnection();
    // The server connection's socket, to watch while idle; -1 for a file book.
    int connectionSocket() const;
    // Called on this Db's thread whenever a statement finds the server
    // connection gone (DbError::connectionLost()); kept across takeConnection().
    void setConnectionLostHandler(std::function<void()> handler);
    // Takes the connection of `fresh`, the same book opened again (on any
    // thread) after the connection was lost: statements made on this Db
    // keep working, and the book counts as the one open before (same
    // openSerial()). No transaction may be open.
    void takeConnection(Db &&fresh);
    // Different for every open() in the process: tells a reopened book
    // (even of the same file) from the one open before.
    quint64 openSerial() const { return m_serial; }

    // Runs one statement with bound values; throws DbError.
    void exec(const QString &sql, const QVariantList &values = {});
    // First column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    qint64 lastInsertRowId() const;
    int changes() const;
    bool tableExists(const QString &name);

    // Added after a SELECT, makes it hold the rows it reads as `lock` says
    // until the transaction ends: FOR KEY SHARE or FOR UPDATE on a server,
    // whose writers run side by side; nothing on a file book, whose one
    // writer at a time holds the whole book already.
    QString rowLockClause(RowLock lock) const;
    // The first key from `from` up that the integer `column` of `table`
    // holds in no row and that no other open transaction claimed: a key for
    // a row this transaction inserts, kept for it until the transaction
    // ends, so call it inside the transaction of the insert. On a server
    // keys are claimed kKeyBlock at a time with an advisory lock, so
    // concurrent writers never draw the same key, never wait for each
    // other, and one adding many rows holds few locks. Throws DbError.
    qint64 claimFreeKey(const QString &table, const QString &column, qint64 from);
    static constexpr qint64 kKeyBlock = 64;

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<PgConnection> m_pg;
    bool m_serverReadOnly = false;
    QString m_path;
    quint64 m_serial = 0;
};

// A prepared statement: prepared in the constructor, finalized in the destructor.
class Stmt {
public:
    Stmt(Db &db, const QString &sql);
    Stmt(sqlite3 *db, const QString &sql);
    ~Stmt();
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    Stmt(Stmt &&other) noexcept;
    Stmt &operator=(Stmt &&other) noexcept;

    // Parameters are 1-based as in SQLite.
    Stmt &bind(int index, const QVariant &value);
    Stmt &bind(int index, const QString &value);
    Stmt &bind(int index, qint64 value);
    Stmt &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Stmt &bind(int index, double value);
    Stmt &bind(int index, const QByteArray &blob);
    Stmt &bindNull(int index);
    Stmt &bindAll(const QVariantList &values);
    int parameterCount() const;

    // Advances; true while a row is available. Throws DbError.
    bool step();
    // Runs to completion, ignoring rows.
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    int columnType(int col) const;
    StorageClass columnClass(int col) const;
    // Text of a column; bytes that are not valid UTF-8 are read as GB18030.
    QString text(int col) const;
    // Raw bytes of a text or blob column, valid until the next step.
    QByteArray rawBytes(int col) const;
    const char *rawText(int col, int *len) const;
    qint64 int64(int col) const;
    int integer(int col) const { return static_cast<int>(int64(col)); }
    double real(int col) const;
    QByteArray blob(int col) const;
    QVariant value(int col) const;
    // The SQLite statement; null on a server book.
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<PgStatement> m_pg;
};

// Begins in the constructor; rolls back in the destructor unless committed.
// The destructor never throws.
class Transaction {
public:
    explicit Transaction(Db &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Db &m_db;
    std::unique_ptr<PgTransaction> m_pg;
    bool m_done = false;
};

