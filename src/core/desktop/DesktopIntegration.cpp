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

bool DesktopIntegration::writeAssociation(Scope scope, QString *error) const
{
    const QString data = dataDir(scope);
    if (!writeFile(data + u"/mime/packages/veskcont.xml"_s, mimePackage().toUtf8(), error))
        return false;
    if (!writeFile(data + u"/applications/"_s + entryName, desktopEntry().toUtf8(), error))
        return false;
    installIcons(data);

    // The default handler: the user's list, or the system-wide one.
    const QString list
        = scope == Scope::User ? userConfigDir() + u"/mimeapps.list"_s : data + u"/applications/mimeapps.list"_s;
    QDir().mkpath(QFileInfo(list).absolutePath());
    ConfigIni apps(list);
    apps.writeText(u"Default Applications"_s, mimeType, entryName + u';');
    if (!apps.save()) {
        if (error)
            *error = list;
        return false;
    }

    runTool(u"update-mime-database"_s, {data + u"/mime"_s});
    runTool(u"update-desktop-database"_s, {data + u"/applications"_s});
    if (QFileInfo::exists(data + u"/icons/hicolor/index.theme"_s))
        runTool(u"gtk-update-icon-cache"_s, {u"-f"_s, u"-t"_s, data + u"/icons/hicolor"_s});
    return true;
}

bool DesktopIntegration::isAssociated()
{
    if (!QStandardPaths::findExecutable(u"xdg-mime"_s).isEmpty())
        return toolOutput(u"xdg-mime"_s, {u"query"_s, u"default"_s, mimeType}) == entryName;
    // The lists in the order the desktop reads them; the first naming the
    // type decides.
    QStringList lists{userConfigDir() + u"/mimeapps.list"_s};
    for (const QString &d : envDir("XDG_CONFIG_DIRS", u"/etc/xdg"_s).split(u':', Qt::SkipEmptyParts))
        lists << d + u"/mimeapps.list"_s;
    lists << userDataDir() + u"/applications/mimeapps.list"_s;
    for (const QString &d : envDir("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s).split(u':', Qt::SkipEmptyParts))
        lists << d + u"/applications/mimeapps.list"_s;
    for (const QString &list : lists) {
        const QString handler = defaultIn(list);
        if (!handler.isEmpty())
            return handler == entryName;
    }
    return false;
}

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
