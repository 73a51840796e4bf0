/*
 * Connects the book at the path and reads its stored password. A book without a password is ready
 * at once. A protected book opens only when --password-stdin was given and the first input line
 * matches the stored password. Each refusal sets the error text and returns false.
 */
#include "data/CommandLineBook.h"

#include "data/BookFiles.h"
#include "data/Db.h"
#include "data/FilePassword.h"

#include <QDir>
#include <QIODevice>

using namespace Qt::StringLiterals;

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
    if (!stored.isSet())
        return true;
    if (!passwordFromStdin) {
        *error = u"合同数据库“%1”有密码保护，请加 --password-stdin 并从标准输入给出密码。"_s.arg(
            QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray line = in.readLine();
    // Strips every trailing newline and carriage return, so a CRLF line and an LF line from a pipe
    // compare the same.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (!passwordMatches(stored.pword, QString::fromUtf8(line))) {
        *error = u"密码不正确，合同数据库“%1”没有打开。"_s.arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}
