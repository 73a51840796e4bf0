#pragma once
// Passwords typed in this run, by conninfo; in memory only, never written
// anywhere, so the worker threads' connections to the same book need not
// ask again.

#include <QString>

class ServerPasswords {
public:
    // Keeps (or with an empty one, forgets) the password of a conninfo.
    static void remember(const QString &conninfo, const QString &password);
    // The password kept for a conninfo, also for a program of the server's
    // (pg_dump) to get through its environment; empty when none.
    static QString remembered(const QString &conninfo);
};
