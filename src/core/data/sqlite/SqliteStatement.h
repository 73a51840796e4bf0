#pragma once
// A statement of a file book: one prepared SQLite statement.

#include "data/DbStatement.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement : public DbStatement {
public:
    // Throws DbError.
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, const QVariant &value) override;
    void bindUtf8(int index, const char *text, qsizetype len) override;
    void bindInt64(int index, qint64 value) override;
    void bindReal(int index, double value) override;
    void bindNull(int index) override;
    // A file of `size` zero bytes, filled in later through a blob handle.
    void bindZeroBlob(int index, qint64 size);
    int parameterCount() const override;

    bool step() override;
    void reset() override;

    int columnCount() const override;
    QString columnName(int col) const override;
    StorageClass columnClass(int col) const override;
    const char *rawText(int col, int *len) const override;
    qint64 int64(int col) const override;
    double real(int col) const override;
    QByteArray blob(int col) const override;

    // The message of the connection's last failure, or of code `rc`.
    static QString message(sqlite3 *db, int rc);

private:
    void check(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
};
