#pragma once
// One prepared statement of a driver (SqliteStatement, PgStatement): what
// Stmt runs. Parameters and columns are 1- and 0-based as in SQLite.

#include "data/StorageClass.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class DbStatement {
public:
    virtual ~DbStatement() = default;

    virtual void bind(int index, const QVariant &value) = 0;
    // A UTF-8 text that stays valid until the statement is next reset or
    // stepped: the driver may read it in place.
    virtual void bindUtf8(int index, const char *text, qsizetype len) = 0;
    virtual void bindInt64(int index, qint64 value) = 0;
    virtual void bindReal(int index, double value) = 0;
    virtual void bindNull(int index) = 0;
    virtual int parameterCount() const = 0;

    // Advances; true while a row is available. Throws DbError.
    virtual bool step() = 0;
    // Ready to run again, every value unbound.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    // The book's own spelling of a table's column ("ContName").
    virtual QString columnName(int col) const = 0;
    virtual StorageClass columnClass(int col) const = 0;
    // The raw row reader: a column's bytes as stored, valid until the next
    // step; null for NULL.
    virtual const char *rawText(int col, int *len) const = 0;
    virtual qint64 int64(int col) const = 0;
    virtual double real(int col) const = 0;
    virtual QByteArray blob(int col) const = 0;

    // Text of a column; bytes that are not valid UTF-8 are read as GB18030.
    QString text(int col) const;
    // A column as the QVariant of its storage class (text decoded as text() does).
    QVariant value(int col) const;
};
