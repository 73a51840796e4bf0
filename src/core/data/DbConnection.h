#pragma once
// One connection to a book, whatever keeps it: the interface both drivers
// implement (SqliteConnection for a file book, PgConnection for a server
// book). Db, Stmt and Transaction run on it; what differs between the two
// kinds of book is asked of it by name, never by which kind it is.
//
// A connection belongs to one thread at a time.

#include "data/DbStatement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class DbBlobReader;
class DbBlobWriter;
class DbTransaction;
class PgConnection;

// How a SELECT holds the rows it read until its transaction ends.
enum class RowLock {
    // Against deletion (and a change of key): a write depends on the row.
    KeyShare,
    // Against every other writer: the row is about to be deleted.
    Update,
};

// A column as the book's catalog describes it.
struct DbColumn {
    QString name; // as the catalog spells it
    QString type; // the declared type, as the catalog gives it
    bool notNull = false;
    bool key = false;
};

// A row to insert whose last column, a file, is streamed in.
struct DbBlobRow {
    QString table;
    // The integer key: drawn by the book when `values` leaves it out.
    QString keyColumn;
    QStringList columns;
    QVariantList values;
    QString blobColumn;
    qint64 size = 0;
};

class DbConnection {
public:
    enum class TransactionKind {
        // Writes; on a file book the one writer at a time from the start.
        Write,
        // Reads that see one state of the book throughout.
        ReadSnapshot,
    };

    virtual ~DbConnection() = default;

    virtual std::unique_ptr<DbStatement> prepare(const QString &sql) = 0;
    // Inside an open transaction, a nested one that rolls back alone where
    // the driver can.
    virtual std::unique_ptr<DbTransaction> begin(TransactionKind kind) = 0;
    virtual void exec(const QString &sql, const QVariantList &values);
    virtual bool isReadOnly() const = 0;
    virtual qint64 lastInsertRowId() = 0;
    virtual int changes() const = 0;
    // The book lives in a file on this computer (it has a folder).
    virtual bool isLocalFile() const = 0;
    // The server connection behind a server book; null for a file book.
    virtual PgConnection *server() { return nullptr; }

    // The catalog: the book's tables (its own ones left out), a table's
    // name as spelled there (empty when none, found in any letter case),
    // and its columns.
    virtual QStringList tableNames() = 0;
    virtual QString tableName(const QString &name) = 0;
    virtual QList<DbColumn> columns(const QString &table) = 0;
    // A file book's CREATE TABLE as this book runs it.
    virtual QString tableDialect(const QString &createSql) const = 0;
    // The spelling a new table or column gets, so that the stores' unquoted
    // names reach it.
    virtual QString storedName(const QString &name) const = 0;
    // After rows were written with their keys: keys drawn later follow them.
    virtual void continueKeysAfter(const QString &table) = 0;
    // Every row of a SELECT, read `batch` rows at a time (or one by one):
    // the rows never sit all in memory, and other statements may run
    // between them.
    virtual void forEachRow(const QString &select, int batch, const std::function<void(const DbStatement &)> &fn) = 0;
    // How many rows of `width` values one INSERT best carries.
    virtual int rowsPerInsert(int width) const = 0;

    // A select-list expression giving a row's version, which every change of
    // the row renews; empty where one writer at a time needs none.
    virtual QString rowVersionColumn() const = 0;
    // Added after a SELECT, makes it hold the rows it reads as `lock` says.
    virtual QString rowLockClause(RowLock lock) const = 0;
    // Claims the block of keys `block` of `space` for this transaction; false
    // when another open transaction holds it.
    virtual bool claimKeyBlock(const QString &space, qint64 block) = 0;

    // The largest file one value may hold.
    virtual qint64 maxBlobSize() const = 0;
    // The file in a row, read a piece at a time; null when there is no such row.
    virtual std::unique_ptr<DbBlobReader> openBlob(const QString &table, const QString &keyColumn,
                                                   const QString &blobColumn, qint64 key) = 0;
    // A new row whose file is then written a piece at a time.
    virtual std::unique_ptr<DbBlobWriter> insertBlobRow(const DbBlobRow &row) = 0;

    // Whether copyOnline() can copy this book while it is in use.
    virtual bool canCopyOnline() const = 0;
    // Copies the open book, as it is now, into a new file at `target`; an
    // error text (empty on success).
    virtual QString copyOnline(const QString &target) = 0;

    // Tells this connection's own change notices from other users' (0 where
    // there are none).
    virtual int backendId() const = 0;
    // Whether the connection is still up, from what was sent to it while
    // idle; never waits. Tells the lost handler when it is not.
    virtual bool checkConnection() = 0;
    // A socket to watch while idle for the connection's end; -1 where a
    // book has none.
    virtual int connectionSocket() const = 0;
    // Called on the connection's thread whenever a statement or check finds
    // the connection gone; kept across takeConnection().
    virtual void setLostHandler(std::function<void()> handler) = 0;
    // Takes over `fresh`, a connection to the same book made again after
    // this one was lost: statements made on this one keep working. No
    // transaction may be open.
    virtual void takeConnection(DbConnection &&fresh) = 0;
    // Something another thread may call to stop the statement running now.
    virtual std::function<void()> interrupter() const = 0;
    // While another connection writes: wait as usual, but give up at once
    // when `stop` says so.
    virtual void setBusyStop(std::function<bool()> stop) = 0;
};
