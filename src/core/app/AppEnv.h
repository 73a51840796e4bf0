#pragma once
// The one place for "today", AppDir, the temporary folder and the update
// server, so tests can set them. GUI thread only, except today() and
// appDir() which may be read from any thread once set up.

#include <QDate>
#include <QDateTime>
#include <QString>

class AppEnv {
public:
    // Folder of settings, attachments and backups, always ending in "/".
    // VESKCONT_APPDIR overrides; else the executable's folder when writable;
    // else $XDG_DATA_HOME/veskcont/.
    static QString appDir();
    static void setAppDir(const QString &dir);
    // Recomputes appDir() from the environment and the executable's folder.
    static QString resolveAppDir(const QString &executableDir);

    static QDate today();
    static void setToday(const QDate &date); // invalid date: the real clock
    // Date and time of day; setNow() fixes both (invalid: the real clock).
    static QDateTime now();
    static void setNow(const QDateTime &now);

    static QString tempDir();
    static void setTempDir(const QString &dir);

    static QString updateServer();
    static void setUpdateServer(const QString &url);
};
