#pragma once
// The book as the stores see it: one connection to a file book
// (SqliteConnection) or a server book (PgConnection), both behind
// DbConnection; the same statements run on both.
//
// Thread-safety: a Db is one connection and belongs to one thread at a time.
// Stmt and Transaction objects belong to the thread of their Db. Open a
// second Db on the same file for work on another thread.

#include "data/DbConnection.h"
#include "data/DbError.h"
#include "data/StorageClass.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

class DbBlobReader;
class DbBlobWriter;
class DbTransaction;
class PgConnection;

class Db {
public:
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };

    Db();
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;
    Db(Db &&other) noexcept;
    Db &operator=(Db &&other) noexcept;

    // Opens the file; throws DbError. The SQL functions book_text(x) (a
    // text's UTF-8 form) and book_contains(x, text) (book_text(x) LIKE
    // '%text%', text literal) are there on either kind of book. A server
    // address (ServerAddress::isServerAddress) connects to that server
    // instead; ReadOnly then makes every transaction read-only.
    void open(const QString &path, Mode mode = Mode::ReadWrite);
    void close() noexcept;
    bool isOpen() const { return m_conn != nullptr; }
    // The file, or the server address as given to open().
    QString path() const { return m_path; }
    // A file opened read-only or marked so; on a server, a role that may not
    // change contracts, a read-only server or a ReadOnly open.
    bool isReadOnly() const;
    // The driver; throws DbError when the book is not open.
    DbConnection &connection() const;
    // The server connection; null for a file book. For the server's own
    // schema code in data/ only: everything else asks connection() by name.
    PgConnection *server() const;
    bool isServer() const { return server() != nullptr; }
    // The book lives in a file on this computer (it has a folder).
    bool isLocalFile() const { return m_conn && m_conn->isLocalFile(); }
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

    // The largest file a value of the book may hold.
    qint64 maxBlobSize() const;
    // The file in column `blobColumn` of the row whose integer `keyColumn`
    // is `key`, read a piece at a time; null when there is no such row.
    std::unique_ptr<DbBlobReader> openBlob(const QString &table, const QString &keyColumn,
                                           const QString &blobColumn, qint64 key);
    // A new row whose file is then written a piece at a time.
    std::unique_ptr<DbBlobWriter> insertBlobRow(const DbBlobRow &row);
    // Whether copyOnline() copies this book while it is in use (a server
    // book is copied by its server's own tool instead).
    bool canCopyOnline() const { return m_conn && m_conn->canCopyOnline(); }
    // The book as it is now into the new file `target`; an error text.
    QString copyOnline(const QString &target);
    // Tells this connection's own change notices from other users' (0 where
    // the book sends none).
    int backendId() const { return m_conn ? m_conn->backendId() : 0; }

private:
    std::unique_ptr<DbConnection> m_conn;
    QString m_path;
    quint64 m_serial = 0;
};

// A prepared statement: prepared in the constructor, finalized in the destructor.
class Stmt {
public:
    Stmt(Db &db, const QString &sql);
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
    // A UTF-8 text read in place: it must stay valid until the next reset or step.
    Stmt &bindUtf8(int index, const char *text, qsizetype len);
    Stmt &bindNull(int index);
    Stmt &bindAll(const QVariantList &values);
    int parameterCount() const;

    // Advances; true while a row is available. Throws DbError.
    bool step();
    // Runs the statement up to its first row now, so that a failure comes
    // here; the next step() gives that row without running anything.
    // Throws DbError.
    void prefetch();
    // Runs to completion, ignoring rows.
    void exec();
    void reset();

    int columnCount() const;
    QString columnName(int col) const;
    bool isNull(int col) const;
    StorageClass columnClass(int col) const;
    // Text of a column; bytes that are not valid UTF-8 are read as GB18030.
    QString text(int col) const;
    // Raw bytes of a text column, valid until the next step.
    QByteArray rawBytes(int col) const;
    const char *rawText(int col, int *len) const;
    qint64 int64(int col) const;
    int integer(int col) const { return static_cast<int>(int64(col)); }
    double real(int col) const;
    QByteArray blob(int col) const;
    QVariant value(int col) const;

private:
    std::unique_ptr<DbStatement> m_st;
    // Set by prefetch(): whether it read a row, for the next step().
    std::optional<bool> m_prefetched;
};

// Begins in the constructor; rolls back in the destructor unless committed.
// The destructor never throws.
class Transaction {
public:
    explicit Transaction(Db &db, DbConnection::TransactionKind kind = DbConnection::TransactionKind::Write);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    std::unique_ptr<DbTransaction> m_tx;
};
