#pragma once
// Opening a book for a command word (veskcont WORD BOOK …), where no window
// asks anything: a protected book's password is the first line of standard
// input when --password-stdin is given, and refused otherwise. Every failure
// is a Chinese sentence for stderr.

#include <QString>

class Db;
class QIODevice;

// False with `error` set when the book cannot be used.
bool openBookForCommand(Db &db, const QString &path, bool passwordFromStdin, QIODevice &in, QString *error);
