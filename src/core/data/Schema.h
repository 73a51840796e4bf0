#pragma once

class Db;

// Writes the nine tables and the seed rows of a new contract book in one
// transaction. Must run on an empty database. Throws DbError; on failure
// nothing is committed.
void createSchema(Db &db);

// Indexes on the columns that tie payments, attachments and group links to
// their contract, so following the current contract reads only its rows.
// "IF NOT EXISTS": safe on every writable book, old or new. Throws DbError.
void createLinkIndexes(Db &db);

// Version written into DBVer of a new book.
constexpr int kBookVersion = 12;
