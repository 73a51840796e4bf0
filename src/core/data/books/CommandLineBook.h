#pragma once
// Opening a book for a command word (veskcont WORD BOOK …), where no window
// asks anything: a protected book's password is the first line of standard
// input when --password-stdin is given, and refused otherwise. Every failure
// is a Chinese sentence for stderr.

#include <QStringList>

class Db;
class QIODevice;
class QTextStream;

// A book named on a command line as the program uses it: a server
// address's password is taken out and kept in memory for this run
// (ServerPasswords::remember), so it is never stored, shown or passed
// on; the first time, `err` is told that a command line shows it to the
// computer's other users and that ~/.pgpass is the place for it.
QString commandLineBook(const QString &argument, QTextStream &err);

// False with `error` set when the book cannot be used.
bool openBookForCommand(Db &db, const QString &path, bool passwordFromStdin, QIODevice &in, QString *error);

// The arguments of "veskcont WORD FIRST SECOND [--password-stdin]". 0 with
// the two paths in `paths`; otherwise 2, the misuse and `usage` written to
// `err`.
int readTwoPathArguments(const QStringList &args, const QString &usage, QStringList *paths, bool *passwordFromStdin,
                         QTextStream &err);

// A command of the form "veskcont WORD BOOK OUT [--password-stdin]": reads
// the arguments and opens BOOK. 0 when the book is open and `outPath` is
// OUT; otherwise the exit code (2 misused, with `usage`; 1 the book cannot
// be used), the reason written to `err`.
int openBookOfCommand(const QStringList &args, const QString &usage, Db &db, QString *outPath, QIODevice &in,
                      QTextStream &err);
