#pragma once
// One statement of a server book, its values and, once run, its rows: what
// Stmt is on a server book. The whole result is read when the first row
// (or a column's name) is asked for.

#include "data/DbStatement.h"

#include <QVariantList>
#include <vector>

class PgConnection;
struct pg_result;

class PgStatement : public DbStatement {
public:
    PgStatement(PgConnection &conn, const QString &sql);
    ~PgStatement() override;
    PgStatement(const PgStatement &) = delete;
    PgStatement &operator=(const PgStatement &) = delete;

    void bind(int index, const QVariant &value) override;
    void bindUtf8(int index, const char *text, qsizetype len) override;
    void bindInt64(int index, qint64 value) override { bind(index, QVariant(value)); }
    void bindReal(int index, double value) override { bind(index, QVariant(value)); }
    void bindNull(int index) override { bind(index, QVariant()); }
    int parameterCount() const override { return m_parameters; }

    bool step() override;
    void reset() override;

    int columnCount() const override;
    QString columnName(int col) const override;
    StorageClass columnClass(int col) const override;
    const char *rawText(int col, int *len) const override;
    qint64 int64(int col) const override;
    double real(int col) const override;
    QByteArray blob(int col) const override;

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
