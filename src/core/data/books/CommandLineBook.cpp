/*
 * Turns command-line arguments into an open book for commands that run without a window.
 * readTwoPathArguments collects two paths and the --password-stdin flag. commandLineBook takes a
 * server address's password out into ServerPasswords, and openBookForCommand connects the first
 * path and checks its stored password against one line of input. openBookOfCommand chains these
 * and maps failures to exit codes 2 and 1.
 */
#include "data/books/CommandLineBook.h"

#include "data/books/BookFiles.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"

#include <QDir>
#include <QIODevice>
#include <QStringList>
#include <QTextStream>
#include <atomic>

using namespace Qt::StringLiterals;

QString commandLineBook(const QString &argument, QTextStream &err)
{
    if (!ServerAddress::isServerAddress(argument))
        return argument;
    QString password;
    const QString address = ServerAddress::splitPassword(argument, &password);
    if (password.isEmpty())
        return argument;
    ServerPasswords::remember(address, password);
    // The static flag gives the warning once per process, even when both paths carry passwords;
    // exchange reads and sets it in one step.
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        err << u"命令行中的密码会被这台电脑的其他用户看到（进程列表、命令历史）。"
               "请把服务器账本的密码写在 ~/.pgpass 中（权限 0600），命令行中不要写密码。\n"_s;
        err.flush();
    }
    return address;
}

bool openBookForCommand(Db &db, const QString &path, bool passwordFromStdin, QIODevice &in, QString *error)
{
    BookProblem problem = BookProblem::None;
    if (!connectDataFile(db, path, &problem)) {
        *error = bookProblemMessage(problem, path);
        return false;
    }
    StoredPassword stored;
    try {
        stored = readStoredPassword(db);
    } catch (const DbError &e) {
        *error = u"无法读取合同数据库“%1”的密码：%2"_s.arg(QDir::toNativeSeparators(path), e.message());
        return false;
    }
    // A book with no stored password opens without reading any input, even when --password-stdin
    // is given.
    if (!stored.isSet())
        return true;
    if (!passwordFromStdin) {
        *error = u"合同数据库“%1”有密码保护，请加 --password-stdin 并从标准输入给出密码。"_s.arg(
            QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray line = in.readLine();
    // Trailing newlines and carriage returns are stripped, so a line ended by \r\n compares as the
    // typed password; empty input gives an empty password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!passwordMatches(stored.pword, QString::fromUtf8(line))) {
        *error = u"密码不正确，合同数据库“%1”没有打开。"_s.arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

int readTwoPathArguments(const QStringList &args, const QString &usage, QStringList *paths, bool *passwordFromStdin,
                         QTextStream &err)
{
    paths->clear();
    *passwordFromStdin = false;
    for (const QString &a : args) {
        // The flag and the paths may come in any order; any other word starting with "--" is
        // refused.
        if (a == u"--password-stdin"_s) {
            *passwordFromStdin = true;
        } else if (a.startsWith(u"--"_s)) {
            err << u"不认识的选项“%1”。\n"_s.arg(a);
            err << u"用法："_s << usage << u'\n';
            return 2;
        } else {
            *paths << commandLineBook(a, err);
        }
    }
    if (paths->size() != 2) {
        err << u"用法："_s << usage << u'\n';
        return 2;
    }
    return 0;
}

int openBookOfCommand(const QStringList &args, const QString &usage, Db &db, QString *outPath, QIODevice &in,
                      QTextStream &err)
{
    QStringList files;
    bool passwordFromStdin = false;
    if (const int misuse = readTwoPathArguments(args, usage, &files, &passwordFromStdin, err))
        return misuse;
    QString error;
    if (!openBookForCommand(db, files.at(0), passwordFromStdin, in, &error)) {
        err << error << u'\n';
        return 1;
    }
    *outPath = files.at(1);
    return 0;
}
