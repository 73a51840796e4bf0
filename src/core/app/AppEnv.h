#pragma once
// The one place for "today", AppDir, the temporary folder and the update
// server, so tests can set them. GUI thread only, except today() and
// appDir() which may be read from any thread once set up.

#include <QDate>
#include <QDateTime>
#include <QString>

class AppEnv {
public:
    // What decides where settings, attachments and backups live.
    struct AppDirInputs {
        QString executableDir;
        bool configBeside = false;   // a Config.ini stands beside the executable
        bool portableMarker = false; // a file named "portable" stands beside it
        bool executableDirWritable = false;
        unsigned uid = 0;
        QString dataHome; // $XDG_DATA_HOME, else ~/.local/share
    };
    // Reads the inputs for the executable's folder from this process and its
    // environment.
    static AppDirInputs inspectAppDir(const QString &executableDir);
    // A portable install is a folder the user unpacked the program into: it
    // is writable and already holds Config.ini or the "portable" marker.
    // Root can write anywhere and earlier versions left Config.ini beside
    // an installed program run by root, so for root only the marker counts.
    static bool isPortable(const AppDirInputs &in);
    // The executable's folder for a portable install, else
    // dataHome/veskcont. An installed program never writes beside itself.
    static QString chooseAppDir(const AppDirInputs &in);

    // Folder of settings, attachments and backups, always ending in "/".
    // VESKCONT_APPDIR overrides chooseAppDir().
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
