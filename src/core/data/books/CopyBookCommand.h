#pragma once
// veskcont copy-book SOURCE TARGET [--password-stdin]: copies every row of
// a book (the nine tables, our Vesk… tables, attachments included) into a
// new, empty book, keeping the IDs. SOURCE and TARGET are each a .vsk file
// or a server book (a postgresql:// or postgres:// URI, or service=NAME).
// The copy runs in one transaction on the target and is checked table by
// table by row count; a failed copy leaves no target file and no tables.
// Exit code 0 on success, 1 on failure, 2 when misused; every failure is a
// Chinese sentence on `err`.

#include <QStringList>

class Db;
class QIODevice;
class QString;
class QTextStream;

int runCopyBook(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err);

// Asks the server, through `admin` (another connection to the same book),
// to stop the statement every connection named `applicationName` runs: a
// copy whose address carries that name. Throws DbError.
void cancelNamedCopy(Db &admin, const QString &applicationName);
