#pragma once
// Ties the program into freedesktop desktops: the MIME type
// application/x-veskcont for *.vsk, the desktop entry veskcont.desktop that
// opens such files, launchers on the desktop and in the menus, and the
// elevated second run (pkexec) that writes the all-users copies.
//
// Per user everything goes under $XDG_DATA_HOME (mime, applications,
// icons/hicolor) and the default handler into $XDG_CONFIG_HOME/mimeapps.list;
// for all users under the system data folder (/usr/share). What the system
// already provides (an installed package) is never copied into the home:
// the user's default handler is all that is written then, and the user's
// mimeapps.list is where the association is looked for. The caches are
// brought up to date by the desktop's tools when they are installed; absent
// tools are skipped. GUI thread or a command-word run; not thread-safe.

#include <QString>
#include <QStringList>

class DesktopIntegration {
public:
    enum class Scope { User, AllUsers };

    static inline const QString mimeType = QStringLiteral("application/x-veskcont");
    static inline const QString entryName = QStringLiteral("veskcont.desktop");
    static inline const QString description = QStringLiteral("青杉合同管理数据");
    static inline const QString launcherName = QStringLiteral("青杉合同管理");
    // pkexec's refusal, and its absence, count as a declined prompt.
    static constexpr int declinedCode = 1223;

    // exe: the program the entries start; icon: a PNG copied as the
    // program's and the data file's icon (skipped when missing).
    explicit DesktopIntegration(const QString &exe, const QString &icon = QStringLiteral(":/app/veskcont.png"));

    // /usr/share unless set (tests).
    void setSystemDataDir(const QString &dir) { m_systemData = dir; }
    QString dataDir(Scope scope) const;
    static QString userDataDir();
    static QString userConfigDir();

    // The desktop entry: Exec quotes the executable and takes %f.
    QString desktopEntry() const;
    static QString mimePackage();
    // A path as one argument of a desktop entry's Exec line.
    static QString quoteExecArgument(const QString &arg);

    // The association: MIME package, icons, desktop entry, default handler,
    // caches. Per user, the files the system data folders ($XDG_DATA_DIRS)
    // already hold are left out. False with error set when a file cannot
    // be written.
    bool writeAssociation(Scope scope, QString *error = nullptr) const;
    // Whether the system data folders hold the desktop entry (starting this
    // executable), the MIME package and the icons.
    bool systemProvidesAll() const;
    // Whether the system menus already hold our entry for this executable.
    bool systemHasEntry() const;
    // Our entry as the user's default handler of the MIME type.
    static bool recordDefaultHandler(QString *error = nullptr);
    // Whether the user's mimeapps.list, which recordDefaultHandler()
    // writes, names our entry first for the MIME type.
    static bool isAssociated();

    // A launcher in the desktop folder (xdg-user-dir DESKTOP, else
    // ~/Desktop), executable and marked trusted where gio exists.
    // Returns its path, empty on failure.
    QString createDesktopLauncher() const;
    // The desktop entry in the applications folder of scope.
    QString createMenuEntry(Scope scope) const;

    // Runs a command word ("createLink", "deskLink", "startLink") for all
    // users; 0 on success, 1 on failure. No window, no Config.ini.
    int runCommandWord(const QString &word) const;

private:
    bool writeFile(const QString &path, const QByteArray &bytes, QString *error) const;
    void installIcons(const QString &data) const;
    // The relative path (below a data folder) found in $XDG_DATA_DIRS.
    static bool systemHas(const QString &relative);
    static bool systemHasIcons();
    static QString userMimeappsList();
    static void runTool(const QString &tool, const QStringList &args);

    QString m_exe;
    QString m_icon;
    QString m_systemData = QStringLiteral("/usr/share");
};
