#pragma once

#include <QString>
#include <QStringList>

class Db;

// Writes the nine tables and the seed rows of a new contract book in one
// transaction. Must run on an empty database. Throws DbError; on failure
// nothing is committed.
void createSchema(Db &db);

// Indexes on the columns that tie payments, attachments and group links to
// their contract, so following the current contract reads only its rows.
// "IF NOT EXISTS": safe on every writable book, old or new. Throws DbError.
void createLinkIndexes(Db &db);

// The caption a new book gives a field of one of its lists (VIEWCFG's
// DisplayName and DefaultDisplayName); empty for a field it does not list.
QString defaultViewCaption(const QString &table, const QString &field);
// The fields a new book lists for the table, in their order.
QStringList defaultViewFields(const QString &table);

// Version written into DBVer of a new book.
constexpr int kBookVersion = 12;
