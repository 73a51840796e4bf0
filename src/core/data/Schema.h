#pragma once

class Db;

// Writes the nine tables and the seed rows of a new contract book in one
// transaction. Must run on an empty database. Throws DbError; on failure
// nothing is committed.
void createSchema(Db &db);

// Version written into DBVer of a new book.
constexpr int kBookVersion = 12;
