// The day of a server book's automatic backup, kept in the book: of the
// clients claiming a day at the same moment exactly one gets it.

#include "backup/BackupDay.h"
#include "data/Db.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QtTest>
#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

class TestBackupDay : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { qunsetenv("VESK_TEST_DRIVER"); }
    void oneClientADay();
    void givenBackAfterNoCopy();
    void fileBookKeepsNone();
};

// Day after day, several clients (each with a connection of its own) claim
// the day at once: the first day the row does not exist yet, later days
// it holds the day before.
void TestBackupDay::oneClientADay()
{
    VESK_REQUIRE_SERVER();
    qputenv("VESK_TEST_DRIVER", "server");
    TestBook book;
    QVERIFY(BackupDay::isKept(book.db));
    constexpr int kClients = 6;
    for (int d = 0; d < 4; ++d) {
        const QDate day(2024, 3, 1 + d);
        std::atomic_int claimed{0};
        std::atomic_int failed{0};
        std::barrier start(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&] {
                try {
                    Db db;
                    db.open(book.path);
                    start.arrive_and_wait();
                    if (BackupDay::claim(db, day))
                        ++claimed;
                } catch (const DbError &) {
                    ++failed;
                }
            });
        }
        for (std::thread &t : clients)
            t.join();
        QCOMPARE(failed.load(), 0);
        QCOMPARE(claimed.load(), 1);
        // Later the same day, and a day already past, find it taken.
        QVERIFY(!BackupDay::claim(book.db, day));
        QVERIFY(!BackupDay::claim(book.db, day.addDays(-1)));
    }
}

void TestBackupDay::givenBackAfterNoCopy()
{
    VESK_REQUIRE_SERVER();
    qputenv("VESK_TEST_DRIVER", "server");
    TestBook book;
    const QDate day(2024, 5, 6);
    QVERIFY(BackupDay::claim(book.db, day));
    BackupDay::release(book.db, day);
    QVERIFY(BackupDay::claim(book.db, day));
    // A later day claimed meanwhile is not taken back by an earlier release.
    QVERIFY(BackupDay::claim(book.db, day.addDays(1)));
    BackupDay::release(book.db, day);
    QVERIFY(!BackupDay::claim(book.db, day.addDays(1)));
}

void TestBackupDay::fileBookKeepsNone()
{
    qunsetenv("VESK_TEST_DRIVER");
    TestBook book;
    QVERIFY(!BackupDay::isKept(book.db));
    QVERIFY(!book.db.tableExists(BackupDay::tableName()));
}

QTEST_MAIN(TestBackupDay)
#include "tst_backupday.moc"
