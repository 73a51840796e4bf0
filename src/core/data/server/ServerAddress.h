#pragma once
// The address of a server book (a libpq conninfo): telling one from a
// file's path, and showing it without its password.

#include <QList>
#include <QString>
#include <utility>

class ServerAddress {
public:
    // Whether a book argument names a server book: a postgresql:// or
    // postgres:// URI, or key=value settings starting with one of libpq's
    // keywords ("service=NAME", "host=… dbname=…").
    static bool isServerAddress(const QString &address);
    // An address given with its password (password=… in key=value
    // settings; user:password@ or ?password= in a URI): the address as
    // key=value settings without it, the password in `password`. Any other
    // address comes back as it is, `password` empty.
    static QString splitPassword(const QString &address, QString *password);
    // Whether the conninfo carries a password of its own.
    static bool hasPassword(const QString &conninfo);
    // A conninfo for messages: every setting but the password.
    static QString displayName(const QString &conninfo);
    // A short name for the window caption: "database@host".
    static QString bookTitle(const QString &conninfo);
    // key=value settings as a conninfo, values quoted where libpq needs it;
    // empty values left out. And the settings of a conninfo, password left out.
    static QString conninfoOf(const QList<std::pair<QString, QString>> &settings);
    static QList<std::pair<QString, QString>> settingsOf(const QString &conninfo, bool *ok = nullptr);
};
