#pragma once
// The driver of a file book: one SQLite connection.

#include "data/DbConnection.h"

struct sqlite3;

class SqliteConnection : public DbConnection {
public:
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };

    // How long a statement waits for another connection's write to end.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens the file; throws DbError. A busy timeout of a few seconds is set
    // and the book's SQL functions registered (SqliteFunctions.h).
    SqliteConnection(const QString &path, Mode mode);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    // The SQLite connection, for a test that sets its limits or functions.
    sqlite3 *handle() const { return m_db; }

    std::unique_ptr<DbStatement> prepare(const QString &sql) override;
    std::unique_ptr<DbTransaction> begin(TransactionKind kind) override;
    bool isReadOnly() const override;
    qint64 lastInsertRowId() override;
    int changes() const override;
    bool isLocalFile() const override { return true; }

    QStringList tableNames() override;
    QString tableName(const QString &name) override;
    QList<DbColumn> columns(const QString &table) override;
    QString tableDialect(const QString &createSql) const override { return createSql; }
    QString storedName(const QString &name) const override { return name; }
    // AUTOINCREMENT follows the largest key written by itself.
    void continueKeysAfter(const QString &) override { }
    void forEachRow(const QString &select, int batch, const std::function<void(const DbStatement &)> &fn) override;
    int rowsPerInsert(int) const override { return 1; }

    // The one writer at a time holds the whole book already: no versions,
    // no row locks, every key block free.
    QString rowVersionColumn() const override { return {}; }
    QString rowLockClause(RowLock) const override { return {}; }
    bool claimKeyBlock(const QString &, qint64) override { return true; }

    qint64 maxBlobSize() const override;
    std::unique_ptr<DbBlobReader> openBlob(const QString &table, const QString &keyColumn, const QString &blobColumn,
                                           qint64 key) override;
    std::unique_ptr<DbBlobWriter> insertBlobRow(const DbBlobRow &row) override;

    bool canCopyOnline() const override { return true; }
    QString copyOnline(const QString &target) override;

    int backendId() const override { return 0; }
    // A file does not go away while open.
    bool checkConnection() override { return true; }
    int connectionSocket() const override { return -1; }
    void setLostHandler(std::function<void()>) override { }
    void takeConnection(DbConnection &&) override { }
    std::function<void()> interrupter() const override;
    void setBusyStop(std::function<bool()> stop) override;

private:
    sqlite3 *m_db = nullptr;
    std::function<bool()> m_busyStop;
};
