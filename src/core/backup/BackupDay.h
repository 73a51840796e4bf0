#pragma once
// The day a server book was last backed up automatically, kept in the book
// itself (VeskBookState, name "BackupDay", "yyyy-MM-dd"): every client of
// the book finds the backup due on the same morning, and only the first to
// claim the day makes the copy. A claim is one statement whose WHERE the
// server checks again after waiting for another client's claim of the row,
// so two clients claiming at once never both get the day.
//
// Thread-safety: the thread of the Db.

#include <QDate>
#include <QString>

class Db;

class BackupDay {
public:
    // The table the day is kept in.
    static QString tableName();
    // Whether `db` keeps the day: a server book holding the table. A file
    // book has one user; a server book its owner has not opened since the
    // table came has none yet.
    static bool isKept(Db &db);
    // Takes `day` for this client: true when no client has taken it (or a
    // later day) yet. Throws DbError (a read-only role cannot take it).
    static bool claim(Db &db, const QDate &day);
    // Gives a claimed day back after a backup that made no copy, so that
    // another client may try. Throws DbError.
    static void release(Db &db, const QDate &day);
};
