#include "backup/BookBackup.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/Db.h"
#include "data/BackgroundSync.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kNumbers = 1000;      // random suffixes run from 0 to 999
constexpr int kStopCheckMs = 100;   // how often a running pg_dump asks whether to stop
// What the copy functions give back when asked to stop.
const QString kStopped = u"备份已取消。"_s;

QString nativeFolder(const QString &folder) { return QDir::toNativeSeparators(QDir::cleanPath(folder)); }

// The file pg_dump's custom format starts with.
constexpr char kDumpMagic[] = "PGDMP";

// Writes the server book into the empty file `target` with `program`
// (pg_dump). The address goes as one argument and a password typed in this
// run only into the child's environment. Returns the reason of a failure,
// or an empty text.
QString dumpInto(const QString &program, const QString &book, const QString &target, const BookBackup::Stop &stop)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every user of the computer sees a child's arguments: a password in the
    // address goes into the environment with the one typed in this run.
    QString password;
    const QString address = ServerAddress::splitPassword(book, &password);
    if (password.isEmpty())
        password = ServerPasswords::remembered(address);
    if (!password.isEmpty())
        env.insert(u"PGPASSWORD"_s, password);
    // As our own connections: a server that does not answer is given up.
    if (!env.contains(u"PGCONNECT_TIMEOUT"_s))
        env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    QProcess dump;
    dump.setProcessEnvironment(env);
    dump.setStandardInputFile(QProcess::nullDevice());
    dump.setStandardOutputFile(QProcess::nullDevice());
    dump.start(program, {u"--format=custom"_s, u"--no-password"_s, u"--file="_s + target, u"--dbname="_s + address});
    if (!dump.waitForStarted())
        return u"无法启动 pg_dump。%1"_s.arg(dump.errorString());
    while (!dump.waitForFinished(kStopCheckMs)) {
        if (dump.state() == QProcess::NotRunning)
            break;
        if (stop && stop()) {
            dump.kill();
            dump.waitForFinished(-1);
            return kStopped;
        }
    }
    const QString detail = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        return u"pg_dump 没有写完服务器账本的备份。%1"_s.arg(detail);
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly) || written.read(qstrlen(kDumpMagic)) != kDumpMagic)
        return u"备份副本检查未通过：pg_dump 写出的不是它的备份格式。%1"_s.arg(detail);
    written.close();
    BackgroundSync sync(target);
    if (const int err = sync.finish())
        return u"无法写完备份副本。%1"_s.arg(BackgroundSync::errorText(err));
    return QString();
}

enum class NameResult { Done, Taken, Failed };

// Gives `from` the name `to` unless a file of that name exists.
NameResult nameWithoutReplacing(const QByteArray &from, const QByteArray &to, int *err)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return NameResult::Done;
    if (errno == EEXIST)
        return NameResult::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *err = errno;
        return NameResult::Failed;
    }
    // File systems without the no-replace rename: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return NameResult::Done;
    }
    if (errno == EEXIST)
        return NameResult::Taken;
    *err = errno;
    return NameResult::Failed;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

QString BookBackup::folderFor(const QString &bakPath, QString *error)
{
    const QString path = bakPath.isEmpty() ? defaultBackupFolder : bakPath;
    static const QRegularExpression drive(u"^[A-Za-z]:"_s);
    if (path.contains(u'\\') || drive.match(path).hasMatch()) {
        if (error)
            *error = u"备份目录“%1”是 Windows 的路径，在本系统上不能使用。"
                     "请在“备份”窗口用“更改...”另选备份目录（Config.ini 中 [Bak] 的 BakPath）。"_s.arg(path);
        return QString();
    }
    QString folder = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir::cleanPath(AppEnv::appDir() + path);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString BookBackup::fileName(const QString &bookPath, const QDate &day, const QString &suffix)
{
    return QFileInfo(bookPath).completeBaseName() + u'_' + day.toString(u"yyMMdd"_s) + suffix + u".vsk"_s;
}

QString BookBackup::dumpName(const QString &database, const QDate &day, const QString &suffix)
{
    // A database's name may hold "/" or "..": never a path of its own.
    QString base = database.left(100);
    for (QChar &c : base)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_')
            c = u'_';
    return base + u'_' + day.toString(u"yyMMdd"_s) + suffix + u".dump"_s;
}

QString BookBackup::serverBackupApplies()
{
    return u"这台电脑没有安装 pg_dump，不能在这里备份服务器账本。服务器账本由服务器自己的备份保存，"
           "请向服务器的管理员询问。"_s;
}

BackupResult BookBackup::makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix)
{
    return makeBackupCopy(book, bakPath, suffix, int(QRandomGenerator::global()->bounded(kNumbers)));
}

BackupResult BookBackup::makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix, const Stop &stop)
{
    return makeBackupCopy(book, bakPath, suffix, int(QRandomGenerator::global()->bounded(kNumbers)), stop);
}

BackupResult BookBackup::makeBackupCopy(Db &book, const QString &bakPath, Suffix suffix, int firstNumber)
{
    return makeBackupCopy(book, bakPath, suffix, firstNumber, Stop());
}

BackupResult BookBackup::makeBackupCopy(
    Db &book, const QString &bakPath, Suffix suffix, int firstNumber, const Stop &stop)
{
    if (!book.isOpen())
        return BackupResult::failed(u"没有打开的合同数据文件。"_s);

    // A book copied by its server (pg_dump) is named for its database.
    QString dumpProgram;
    QString database;
    const bool dumped = !book.canCopyOnline();
    if (dumped) {
        dumpProgram = QStandardPaths::findExecutable(u"pg_dump"_s);
        if (dumpProgram.isEmpty())
            return BackupResult::failed(serverBackupApplies(), BackupResult::Failure::NoDumpTool);
        try {
            database = book.scalar(u"SELECT current_database()"_s).toString();
        } catch (const DbError &e) {
            return BackupResult::failed(u"无法读取服务器账本的数据库名。%1"_s.arg(e.message()));
        }
    }
    const auto nameOf = [&](const QDate &day, const QString &suffix) {
        return dumped ? dumpName(database, day, suffix) : fileName(book.path(), day, suffix);
    };

    QString error;
    const QString folder = folderFor(bakPath, &error);
    if (folder.isEmpty())
        return BackupResult::failed(error);
    if (!QDir().mkpath(folder))
        return BackupResult::failed(u"无法创建备份目录“%1”。"_s.arg(nativeFolder(folder)));

    // The names to try, in order.
    const QDate today = AppEnv::today();
    QStringList names;
    if (suffix == Suffix::None) {
        names << nameOf(today, QString());
    } else {
        for (int i = 0; i < kNumbers; ++i)
            names << nameOf(today, u"_%1"_s.arg((firstNumber + i) % kNumbers));
    }
    // Skip the names taken now; the naming below still never replaces one
    // that appears meanwhile.
    while (!names.isEmpty() && QFileInfo::exists(folder + names.first()))
        names.removeFirst();
    const auto taken = [&] {
        return BackupResult::failed(suffix == Suffix::None
                ? u"备份文件“%1”已经存在。"_s.arg(QDir::toNativeSeparators(folder + nameOf(today, QString())))
                : u"备份目录“%1”中今天的备份文件名已经用完。"_s.arg(nativeFolder(folder)),
            BackupResult::Failure::NameTaken);
    };
    if (names.isEmpty())
        return taken();

    QTemporaryFile temp(folder + u".veskbak-XXXXXX.tmp"_s);
    if (!temp.open())
        return BackupResult::failed(u"无法在备份目录“%1”中写入文件。%2"_s.arg(nativeFolder(folder), temp.errorString()));
    // SQLite writes the file through its own descriptor; ours must not hold
    // the file (closing a second descriptor would drop SQLite's locks).
    temp.close();

    error = dumped ? dumpInto(dumpProgram, book.path(), temp.fileName(), stop) : book.copyOnline(temp.fileName());
    if (error == kStopped || (error.isEmpty() && stop && stop()))
        return BackupResult::failed(kStopped, BackupResult::Failure::Cancelled);
    if (!error.isEmpty())
        return BackupResult::failed(error);

    const QByteArray from = QFile::encodeName(temp.fileName());
    for (const QString &name : std::as_const(names)) {
        const QString target = folder + name;
        int err = 0;
        switch (nameWithoutReplacing(from, QFile::encodeName(target), &err)) {
        case NameResult::Done: {
            syncFolder(folder);
            BackupResult r;
            r.path = target;
            return r;
        }
        case NameResult::Taken:
            continue;
        case NameResult::Failed:
            return BackupResult::failed(u"无法把备份副本命名为“%1”。%2"_s.arg(QDir::toNativeSeparators(target), BackgroundSync::errorText(err)));
        }
    }
    return taken();
}
