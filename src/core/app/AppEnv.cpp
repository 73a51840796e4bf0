#include "app/AppEnv.h"

#include <QDateTime>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryFile>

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

QString AppEnv::resolveAppDir(const QString &executableDir)
{
    const QString env = qEnvironmentVariable("VESKCONT_APPDIR");
    QString dir;
    if (!env.isEmpty()) {
        dir = env;
    } else if (!executableDir.isEmpty() && isWritableDir(executableDir)) {
        dir = executableDir;
    } else {
        QString base = qEnvironmentVariable("XDG_DATA_HOME");
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        dir = base + QStringLiteral("/veskcont");
    }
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
