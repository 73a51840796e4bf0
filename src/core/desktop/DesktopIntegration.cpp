#include "desktop/DesktopIntegration.h"

#include "app/ConfigIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
QString envDir(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// Output of a tool, empty when it is missing or fails.
QString toolOutput(const QString &tool, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return QString();
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString defaultIn(const QString &mimeappsList)
{
    if (!QFileInfo::exists(mimeappsList))
        return QString();
    const ConfigIni ini(mimeappsList);
    return ini.readText(u"Default Applications"_s, DesktopIntegration::mimeType).section(u';', 0, 0).trimmed();
}
} // namespace

DesktopIntegration::DesktopIntegration(const QString &exe, const QString &icon) : m_exe(exe), m_icon(icon) { }

QString DesktopIntegration::userDataDir() { return envDir("XDG_DATA_HOME", QDir::homePath() + u"/.local/share"_s); }

QString DesktopIntegration::userConfigDir() { return envDir("XDG_CONFIG_HOME", QDir::homePath() + u"/.config"_s); }

QString DesktopIntegration::dataDir(Scope scope) const { return scope == Scope::User ? userDataDir() : m_systemData; }

QString DesktopIntegration::quoteExecArgument(const QString &arg)
{
    // Inside double quotes ", `, $ and \ take a backslash; the entry's
    // string escaping then doubles every backslash; % is written %%.
    QString quoted;
    for (const QChar c : arg) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted.replace(u"\\"_s, u"\\\\"_s);
    quoted.replace(u"%"_s, u"%%"_s);
    return u'"' + quoted + u'"';
}

QString DesktopIntegration::desktopEntry() const
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name="_s
        + launcherName + u"\nComment=合同管理\nExec="_s + quoteExecArgument(m_exe)
        + u" %f\n"
          "Icon=veskcont\n"
          "Terminal=false\n"
          "Categories=Office;\n"
          "Keywords=合同;收付款;附件;备份;contract;payment;\n"
          "MimeType="_s
        + mimeType + u";\n"_s;
}

QString DesktopIntegration::mimePackage()
{
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\""_s
        + mimeType + u"\">\n    <comment>"_s + description
        + u"</comment>\n"
          "    <icon name=\"application-x-veskcont\"/>\n"
          "    <glob pattern=\"*.vsk\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n"_s;
}

bool DesktopIntegration::writeFile(const QString &path, const QByteArray &bytes, QString *error) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = path + u": "_s + f.errorString();
    return false;
}

void DesktopIntegration::installIcons(const QString &data) const
{
    if (!QFileInfo::exists(m_icon))
        return;
    const QString base = data + u"/icons/hicolor/128x128/"_s;
    for (const QString &target : {base + u"apps/veskcont.png"_s, base + u"mimetypes/application-x-veskcont.png"_s}) {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        QFile::copy(m_icon, target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

void DesktopIntegration::runTool(const QString &tool, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return;
    QProcess p;
    p.start(path, args);
    p.waitForFinished(30000);
}

QString DesktopIntegration::userMimeappsList() { return userConfigDir() + u"/mimeapps.list"_s; }

bool DesktopIntegration::systemHas(const QString &relative)
{
    for (const QString &d : envDir("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s).split(u':', Qt::SkipEmptyParts))
        if (QFileInfo::exists(d + u'/' + relative))
            return true;
    return false;
}

bool DesktopIntegration::systemHasEntry() const
{
    // Only an entry that starts this program: a portable copy beside an
    // installed package still needs its own.
    const QString exec = desktopEntry().section(u"\nExec="_s, 1).section(u'\n', 0, 0);
    for (const QString &d : envDir("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s).split(u':', Qt::SkipEmptyParts)) {
        QFile f(d + u"/applications/"_s + entryName);
        if (f.open(QIODevice::ReadOnly)
            && QString::fromUtf8(f.readAll()).split(u'\n').contains(u"Exec="_s + exec))
            return true;
    }
    return false;
}

bool DesktopIntegration::systemHasIcons()
{
    return systemHas(u"icons/hicolor/128x128/apps/veskcont.png"_s)
        && systemHas(u"icons/hicolor/128x128/mimetypes/application-x-veskcont.png"_s);
}

bool DesktopIntegration::systemProvidesAll() const
{
    return systemHasEntry() && systemHas(u"mime/packages/veskcont.xml"_s) && systemHasIcons();
}

bool DesktopIntegration::recordDefaultHandler(QString *error)
{
    const QString list = userMimeappsList();
    QDir().mkpath(QFileInfo(list).absolutePath());
    ConfigIni apps(list);
    apps.writeText(u"Default Applications"_s, mimeType, entryName + u';');
    if (apps.save())
        return true;
    if (error)
        *error = list;
    return false;
}

bool DesktopIntegration::writeAssociation(Scope scope, QString *error) const
{
    const QString data = dataDir(scope);
    const bool user = scope == Scope::User;
    const bool mime = !user || !systemHas(u"mime/packages/veskcont.xml"_s);
    const bool entry = !user || !systemHasEntry();
    if (mime && !writeFile(data + u"/mime/packages/veskcont.xml"_s, mimePackage().toUtf8(), error))
        return false;
    if (entry && !writeFile(data + u"/applications/"_s + entryName, desktopEntry().toUtf8(), error))
        return false;
    const bool icons = !user || !systemHasIcons();
    if (icons)
        installIcons(data);

    if (user) {
        if (!recordDefaultHandler(error))
            return false;
    } else {
        // The default for every user; each user's own list still decides first.
        const QString list = data + u"/applications/mimeapps.list"_s;
        ConfigIni apps(list);
        apps.writeText(u"Default Applications"_s, mimeType, entryName + u';');
        if (!apps.save()) {
            if (error)
                *error = list;
            return false;
        }
    }

    if (mime)
        runTool(u"update-mime-database"_s, {data + u"/mime"_s});
    if (entry)
        runTool(u"update-desktop-database"_s, {data + u"/applications"_s});
    if (icons && QFileInfo::exists(data + u"/icons/hicolor/index.theme"_s))
        runTool(u"gtk-update-icon-cache"_s, {u"-f"_s, u"-t"_s, data + u"/icons/hicolor"_s});
    return true;
}

bool DesktopIntegration::isAssociated() { return defaultIn(userMimeappsList()) == entryName; }

QString DesktopIntegration::createDesktopLauncher() const
{
    QString desktop = toolOutput(u"xdg-user-dir"_s, {u"DESKTOP"_s});
    if (desktop.isEmpty())
        desktop = QDir::homePath() + u"/Desktop"_s;
    const QString path = desktop + u'/' + entryName;
    if (!writeFile(path, desktopEntry().toUtf8(), nullptr))
        return QString();
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
    runTool(u"gio"_s, {u"set"_s, path, u"metadata::trusted"_s, u"true"_s});
    return path;
}

QString DesktopIntegration::createMenuEntry(Scope scope) const
{
    const QString path = dataDir(scope) + u"/applications/"_s + entryName;
    if (!writeFile(path, desktopEntry().toUtf8(), nullptr))
        return QString();
    runTool(u"update-desktop-database"_s, {dataDir(scope) + u"/applications"_s});
    return path;
}

int DesktopIntegration::runCommandWord(const QString &word) const
{
    if (word == u"createLink"_s)
        return writeAssociation(Scope::AllUsers) ? 0 : 1;
    if (word == u"deskLink"_s)
        return createDesktopLauncher().isEmpty() ? 1 : 0;
    if (word == u"startLink"_s)
        return createMenuEntry(Scope::AllUsers).isEmpty() ? 1 : 0;
    return 1;
}
