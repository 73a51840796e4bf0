#include "app/AppEnv.h"

#include <QDateTime>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

namespace {
QMutex g_lock;
QString g_appDir;
QDate g_today;
QDateTime g_now;
QString g_tempDir;
QString g_updateServer = QStringLiteral("http://www.veskcont.com/");

QString withSlash(QString dir)
{
    dir = QDir::fromNativeSeparators(dir);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool isWritableDir(const QString &dir)
{
    QFileInfo fi(dir);
    if (!fi.isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".veskcont-probe-XXXXXX")));
    return probe.open();
}
} // namespace

AppEnv::AppDirInputs AppEnv::inspectAppDir(const QString &executableDir)
{
    AppDirInputs in;
    in.executableDir = executableDir;
    if (!executableDir.isEmpty()) {
        const QDir dir(executableDir);
        in.configBeside = QFileInfo(dir.filePath(QStringLiteral("Config.ini"))).isFile();
        in.portableMarker = QFileInfo::exists(dir.filePath(QStringLiteral("portable")));
        in.executableDirWritable = isWritableDir(executableDir);
    }
    in.uid = unsigned(::getuid());
    in.dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (in.dataHome.isEmpty())
        in.dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return in;
}

bool AppEnv::isPortable(const AppDirInputs &in)
{
    if (in.executableDir.isEmpty() || !in.executableDirWritable)
        return false;
    return in.portableMarker || (in.configBeside && in.uid != 0);
}

QString AppEnv::chooseAppDir(const AppDirInputs &in)
{
    return withSlash(isPortable(in) ? in.executableDir : in.dataHome + QStringLiteral("/veskcont"));
}

QString AppEnv::resolveAppDir(const QString &executableDir)
{
    const QString env = qEnvironmentVariable("VESKCONT_APPDIR");
    const QString dir = !env.isEmpty() ? env : chooseAppDir(inspectAppDir(executableDir));
    QDir().mkpath(dir);
    setAppDir(dir);
    return appDir();
}

QString AppEnv::appDir()
{
    QMutexLocker lock(&g_lock);
    if (g_appDir.isEmpty()) {
        lock.unlock();
        const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        return resolveAppDir(exeDir);
    }
    return g_appDir;
}

void AppEnv::setAppDir(const QString &dir)
{
    QMutexLocker lock(&g_lock);
    g_appDir = withSlash(dir);
}

QDate AppEnv::today()
{
    QMutexLocker lock(&g_lock);
    if (g_now.isValid())
        return g_now.date();
    return g_today.isValid() ? g_today : QDate::currentDate();
}

QDateTime AppEnv::now()
{
    QMutexLocker lock(&g_lock);
    if (g_now.isValid())
        return g_now;
    if (g_today.isValid())
        return QDateTime(g_today, QTime::currentTime());
    return QDateTime::currentDateTime();
}

void AppEnv::setNow(const QDateTime &now)
{
    QMutexLocker lock(&g_lock);
    g_now = now;
}

void AppEnv::setToday(const QDate &date)
{
    QMutexLocker lock(&g_lock);
    g_today = date;
}

QString AppEnv::tempDir()
{
    QMutexLocker lock(&g_lock);
    return g_tempDir.isEmpty() ? withSlash(QDir::tempPath()) : g_tempDir;
}

void AppEnv::setTempDir(const QString &dir)
{
    QMutexLocker lock(&g_lock);
    g_tempDir = dir.isEmpty() ? QString() : withSlash(dir);
}

QString AppEnv::updateServer()
{
    QMutexLocker lock(&g_lock);
    return g_updateServer;
}

void AppEnv::setUpdateServer(const QString &url)
{
    QMutexLocker lock(&g_lock);
    g_updateServer = url;
}
