#pragma once
// The book's own tables and columns, looked up before a configured name
// goes into SQL text, and the one way such a name is written there.
//
// Thread-safety: as the Db passed in.

#include <QHash>
#include <QString>
#include <QStringList>

class Db;

// How the book writes a date ("2024-03-01"); lists, forms and filters read
// and show dates the same way.
inline const QString bookDateFormat = QStringLiteral("yyyy-MM-dd");

// The table's own spelling when it exists (compared without regard to
// ASCII case), else empty.
QString realTableName(Db &db, const QString &table);

// Column names of a table as the book declares them (PRAGMA table_info);
// empty when there is no such table. Throws DbError.
QStringList tableColumnNames(Db &db, const QString &table);

// Lower-case name -> the name as the table spells it.
QHash<QString, QString> tableColumnLookup(Db &db, const QString &table);

// Lower-case column name -> its declared type ("DATE", "FLOAT", ...); empty
// when there is no such table.
QHash<QString, QString> tableColumnTypes(Db &db, const QString &table);

// The name as the table spells it when `name` is one of its columns, else
// an empty string.
QString realColumnName(Db &db, const QString &table, const QString &name);

// A checked name as an SQL identifier: bare when it is a plain word, else
// in double quotes with inner quotes doubled.
QString quoteIdentifier(const QString &name);
