// Work on a thread of its own behind the progress window: the GUI thread
// serves its events meanwhile, the bar follows the work, 取消 (or Escape, or
// the close box) asks the work to stop and interrupts it until it ends, and
// what the work throws comes back on the GUI thread.

#include "app/ObjectNames.h"
#include "data/Db.h"
#include "notify/BackgroundTask.h"
#include "support/TaskWindow.h"
#include "support/TestBook.h"

#include <QLabel>
#include <QProgressBar>
#include <QSemaphore>
#include <QtTest>
#include <atomic>

using namespace Qt::StringLiterals;

class TestBackgroundTask : public QObject {
    Q_OBJECT
private slots:
    void windowServedWhileWorkRuns();
    void stopAsked_data();
    void stopAsked();
    void failureComesBack();
    void fileStatementInterrupted();
};

// The work waits for the GUI thread's timer: it ends only because the
// event loop runs while the work does.
void TestBackgroundTask::windowServedWhileWorkRuns()
{
    QSemaphore fromWindow;
    int barValue = -1;
    QString label;
    whenTaskWindowShows(this, [&](QWidget *window) {
        // The bar follows the work's progress.
        auto *bar = window->findChild<QProgressBar *>(ObjectNames::prgTaskProgress);
        QTRY_COMPARE(bar->maximum(), 1000);
        barValue = bar->value();
        label = window->findChild<QLabel *>(ObjectNames::lblTaskProgress)->text();
        fromWindow.release();
    });
    bool served = false;
    const bool cancelled = BackgroundTask::run(nullptr, u"测试"_s, u"正在测试..."_s, [&](BackgroundTask::Control &c) {
        c.setProgress(1, 4);
        served = fromWindow.tryAcquire(1, 30000);
    });
    QVERIFY(!cancelled);
    QVERIFY(served);
    QCOMPARE(barValue, 250);
    QCOMPARE(label, u"正在测试..."_s);
    QVERIFY(!shownTaskWindow());
}

void TestBackgroundTask::stopAsked_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << u"取消"_s;
    QTest::newRow("Escape") << u"Escape"_s;
    QTest::newRow("close box") << u"close"_s;
}

// The window stays until the work has ended, and the interrupt is sent
// again until the work notices.
void TestBackgroundTask::stopAsked()
{
    QFETCH(QString, how);
    std::atomic_int interrupts{0};
    bool stillShown = false;
    whenTaskWindowShows(this, [&](QWidget *window) {
        if (how == u"取消"_s)
            pressTaskCancel(window);
        else if (how == u"Escape"_s)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            window->close();
        stillShown = window->isVisible();
    });
    const bool cancelled = BackgroundTask::run(nullptr, u"测试"_s, u"正在测试..."_s, [&](BackgroundTask::Control &c) {
        c.setInterrupt([&] { ++interrupts; });
        while (!c.isCancelled() || interrupts < 3)
            QThread::yieldCurrentThread();
        c.setInterrupt({});
    });
    QVERIFY(cancelled);
    QVERIFY(stillShown);
    QVERIFY(interrupts >= 3);
    QVERIFY(!shownTaskWindow());
}

void TestBackgroundTask::failureComesBack()
{
    try {
        BackgroundTask::run(
            nullptr, u"测试"_s, u"正在测试..."_s, [](BackgroundTask::Control &) { throw DbError(u"没有写完。"_s, 1); });
        QFAIL("no exception");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), u"没有写完。"_s);
    }
}

// 取消 stops a statement of a file book's connection made by the work.
void TestBackgroundTask::fileStatementInterrupted()
{
    qunsetenv("VESK_TEST_DRIVER");
    TestBook book;
    whenTaskWindowShows(this, [](QWidget *window) { pressTaskCancel(window); });
    QString error;
    const bool cancelled = BackgroundTask::run(nullptr, u"测试"_s, u"正在测试..."_s, [&](BackgroundTask::Control &c) {
        Db db;
        db.open(book.path, Db::Mode::ReadOnly);
        BackgroundTask::Control::Interruption interruption(c, db);
        try {
            // Endless until interrupted.
            db.scalar(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n"_s);
        } catch (const DbError &e) {
            error = e.message();
        }
    });
    QVERIFY(cancelled);
    QVERIFY2(error.contains(u"interrupt"_s), qPrintable(error));
}

QTEST_MAIN(TestBackgroundTask)
#include "tst_backgroundtask.moc"
