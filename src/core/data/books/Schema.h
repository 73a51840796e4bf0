#pragma once

#include <QString>

class Db;

// Writes the nine tables and the seed rows of a new contract book in one
// transaction. Must run on an empty database (on a server book: one with
// no book table yet). Throws DbError; on failure nothing is committed.
void createSchema(Db &db);

// Indexes on the columns that tie payments, attachments and group links to
// their contract, so following the current contract reads only its rows.
// "IF NOT EXISTS": safe on every writable book, old or new. Throws DbError.
void createLinkIndexes(Db &db);

// Runs a CREATE TABLE written as a file book writes it; on a server book in
// the server's dialect. Throws DbError.
void createBookTable(Db &db, const QString &createSql);

// Makes one of our own tables (data/BookTables.h: ownBookTables) with its
// indexes on first use in a file book. A server book gets them from its
// owner only: there it throws a DbError saying so, naming what the table
// holds (`what`, e.g. 收付款计划). Throws DbError.
void createOwnBookTable(Db &db, const QString &name, const QString &what);

// Version written into DBVer of a new book.
constexpr int kBookVersion = 12;
