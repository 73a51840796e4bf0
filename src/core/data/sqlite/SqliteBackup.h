#pragma once
// The online backup of a file book.

#include <QString>

struct sqlite3;

// Copies `source` into the empty file `target` and checks the copy.
// Returns the reason of a failure, or an empty text.
QString copySqliteBook(sqlite3 *source, const QString &target);
