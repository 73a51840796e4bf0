#pragma once
// The nine tables of a contract book and the rows a new book starts with,
// shared by the file book's schema and the server book's.

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantList>

// The CREATE statements as SQLite books write them (bracketed names).
const QStringList &bookTableStatements();

// One INSERT statement (names unquoted, as the stores write them; `?` for each value) and the
// rows it is run with, in order.
struct SeedInsert {
    QString sql;
    QList<QVariantList> rows;
};
QList<SeedInsert> bookSeedInserts();

// The names of the nine tables, in the order they are created.
QStringList bookTableNames();

// One of our own tables beside the nine (named Vesk…): its CREATE statement
// as a file book writes it and its indexes (names unquoted). A file book
// makes it on first use; a server book when it is made or copied in, or
// when its owner opens it, since other roles may not create tables.
struct OwnBookTable {
    QString name;
    QString createSql;
    QStringList indexSql;
};
const QList<OwnBookTable> &ownBookTables();
// The entry of that name (any case); null for another.
const OwnBookTable *ownBookTable(const QString &name);

// Lower-case column name -> the type the book declares for it ("DATE",
// "FLOAT", "NVARCHAR (100)"), for one of the nine tables; empty otherwise.
QHash<QString, QString> bookDeclaredTypes(const QString &table);

// A table or column name of the nine tables as the book writes it
// ("contname" → "ContName"); other names come back unchanged. A server
// answers with the names folded.
QString bookName(const QString &folded);

// The caption a new book gives a field of one of its lists (VIEWCFG's
// DisplayName and DefaultDisplayName); empty for a field it does not list.
QString defaultViewCaption(const QString &table, const QString &field);
// The fields a new book lists for the table, in their order.
QStringList defaultViewFields(const QString &table);
