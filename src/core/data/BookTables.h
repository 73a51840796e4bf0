#pragma once
// The nine tables of a contract book and the rows a new book starts with,
// shared by the file book's schema and the server book's.

#include <QList>
#include <QStringList>
#include <QVariantList>

// The CREATE statements as SQLite books write them (bracketed names).
const QStringList &bookTableStatements();

// One INSERT statement (names in double quotes, `?` for each value) and the
// rows it is run with, in order.
struct SeedInsert {
    QString sql;
    QList<QVariantList> rows;
};
QList<SeedInsert> bookSeedInserts();

// The names of the nine tables, in the order they are created.
QStringList bookTableNames();
