#pragma once
// The SQL functions every file book connection has: book_text(x) (a
// text's UTF-8 form) and book_contains(x, text) (book_text(x) LIKE
// '%text%', text literal).

struct sqlite3;

void registerBookFunctions(sqlite3 *db);
