#include "data/sqlite/SqliteBackup.h"

#include "data/BackgroundSync.h"

#include <QThread>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kBusyRetryMs = 50;    // pause while a writer holds the book
constexpr int kBusyLimitMs = 30000; // give up waiting for a writer after this

// Closes a connection on every path out.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    QString message() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

} // namespace

QString copySqliteBook(sqlite3 *source, const QString &target)
{
    Connection dest;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest.db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return u"无法创建备份副本。%1"_s.arg(dest.message());
    // The file is private until it is named, and synced once below.
    sqlite3_exec(dest.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);

    sqlite3_backup *backup = sqlite3_backup_init(dest.db, "main", source, "main");
    if (!backup)
        return u"无法开始复制合同数据文件。%1"_s.arg(dest.message());
    // All pages in one step: the copy is read in one read transaction, so
    // it is one consistent state of the book.
    int rc = SQLITE_OK;
    for (int waited = 0;; waited += kBusyRetryMs) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= kBusyLimitMs)
            break;
        QThread::msleep(kBusyRetryMs);
    }
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const QString detail = rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? u"合同数据文件正被其他程序长时间占用。"_s
                                                                        : QString::fromUtf8(sqlite3_errstr(rc));
        return u"复制合同数据文件时出错。%1"_s.arg(detail);
    }
    if (finish != SQLITE_OK)
        return u"复制合同数据文件时出错。%1"_s.arg(dest.message());

    // Every page is written (not yet synced); the flush runs beside the check.
    BackgroundSync sync(target);

    // The check reads every page just written: mapped, they need no copying.
    sqlite3_exec(dest.db, "PRAGMA mmap_size=4294967296", nullptr, nullptr, nullptr);
    sqlite3_stmt *check = nullptr;
    QString verdict;
    if (sqlite3_prepare_v2(dest.db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK) {
        while (sqlite3_step(check) == SQLITE_ROW) {
            if (!verdict.isEmpty())
                verdict += u'\n';
            verdict += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        }
    }
    sqlite3_finalize(check);
    if (verdict != u"ok"_s)
        return u"备份副本检查未通过。%1"_s.arg(verdict.isEmpty() ? dest.message() : verdict);

    if (sqlite3_close(dest.db) != SQLITE_OK)
        return u"无法写完备份副本。%1"_s.arg(dest.message());
    dest.db = nullptr;
    // Our descriptor is closed only now: closing it while SQLite held a lock
    // on the file would have dropped that lock.
    if (const int err = sync.finish())
        return u"无法写完备份副本。%1"_s.arg(BackgroundSync::errorText(err));
    return QString();
}
