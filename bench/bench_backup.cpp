// backup: a manual backup of the open 100,000-contract book, from the
// command until the copy is checked and named. Floor: the sqlite3 shell's
// .backup of the same file.
//
// remind_count: the start-up count of due contracts in the same book.
// Floor: the sqlite3 shell running the same count.

#include "BenchUtil.h"

#include "app/AppEnv.h"
#include "backup/BookBackup.h"
#include "data/Db.h"
#include "notify/DueReminder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
void backup(Db &db, const QString &book, const QString &work)
{
    const QString folder = work + u"/bak"_s;
    const QString shellCopy = work + u"/shell-copy.vsk"_s;
    const auto clear = [&] {
        QDir(folder).removeRecursively();
        QFile::remove(shellCopy);
    };
    QString error;
    const double ours = bench::bestOf3(
        [&] {
            const BackupResult r = BookBackup::makeBackupCopy(db, folder, BookBackup::Suffix::None);
            if (!r.ok())
                error = r.error;
        },
        clear);
    if (!error.isEmpty())
        bench::fail(error);
    clear();
    const double floor = bench::shellSeconds(book, u".backup '%1'"_s.arg(shellCopy));
    clear();
    bench::printTime(u"backup"_s, ours, floor);
}

void remindCount(Db &db, const QString &book)
{
    const QDate today = AppEnv::today();
    qint64 count = 0;
    const double ours = bench::bestOf3([&] { count = DueReminder::countDue(db, 100, 30, today); });
    if (count <= 0)
        bench::fail(u"remind_count: no due contract in the book"_s);
    const ListQuery q = DueReminder::countStatement(100, 30, today);
    const double floor = bench::shellSeconds(book, bench::inlineValues(q.sql, q.values));
    bench::printTime(u"remind_count"_s, ours, floor);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString book = bench::copyOfBook(dir.isValid() ? dir.path() : QString(), u"contracts.vsk"_s);

    Db db;
    try {
        db.open(book);
        backup(db, book, dir.path());
        remindCount(db, book);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }
    return 0;
}
