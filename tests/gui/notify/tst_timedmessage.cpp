#include "notify/TimedDialogWatcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Notes every distinct title the box shows while it runs.
struct TitleLog {
    QStringList titles;
    QTimer timer;
    explicit TitleLog(QWidget *w)
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this, w] {
            if (titles.isEmpty() || titles.last() != w->windowTitle())
                titles << w->windowTitle();
        });
        timer.start();
    }
};

// A box the watcher failed to close must not hang the run.
void closeLater(QMessageBox &box, int ms = 8000)
{
    QTimer::singleShot(ms, &box, [&box] { box.done(-1); });
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class TestTimedMessage : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void countsDownAndClosesItself();
    void zeroSecondsMeansTen();
    void closedByUserDisarms();
    void noBoxDisarmsOnFirstTick();
    void modalOnTopEndsTiming();
    void pressEnterPressesDefault_data();
    void pressEnterPressesDefault();
    void rearmingStartsOver();
};

void TestTimedMessage::cleanup()
{
    disarmTimedDialog();
    settle();
}

void TestTimedMessage::countsDownAndClosesItself()
{
    QMessageBox box(QMessageBox::Information, u"提示"_s, u"当前记录没有编号，不能添加联系记录"_s, QMessageBox::Ok);
    armTimedMessage(2);
    TitleLog log(&box);
    closeLater(box);
    QElapsedTimer clock;
    clock.start();
    box.exec();
    const qint64 took = clock.elapsed();

    QVERIFY2(took >= 1900, qPrintable(QString::number(took))); // a coarse timer may be 5 % early
    QCOMPARE(box.clickedButton(), box.button(QMessageBox::Ok));
    QVERIFY(log.titles.contains(u"(2)  提示"_s));
    QVERIFY(log.titles.contains(u"(1)  提示"_s));
    QVERIFY(log.titles.indexOf(u"(2)  提示"_s) < log.titles.indexOf(u"(1)  提示"_s));
    QVERIFY(!log.titles.contains(u"(0)  提示"_s));
    QCOMPARE(box.windowTitle(), u"提示"_s); // given back on disarming
    QVERIFY(!TimedDialogWatcher::instance().isArmed());
}

void TestTimedMessage::zeroSecondsMeansTen()
{
    QMessageBox box(QMessageBox::Warning, u"提示"_s, u"帮助文件不存在！"_s, QMessageBox::Ok);
    armTimedMessage(0);
    QString seen;
    QTimer::singleShot(400, &box, [&] {
        seen = box.windowTitle();
        box.button(QMessageBox::Ok)->click();
    });
    box.exec();
    QCOMPARE(seen, u"(10)  提示"_s);
}

void TestTimedMessage::closedByUserDisarms()
{
    QMessageBox box(QMessageBox::Information, u"提示"_s, u"创建成功！"_s, QMessageBox::Ok);
    armTimedMessage(5);
    QTimer::singleShot(500, &box, [&] { box.button(QMessageBox::Ok)->click(); });
    box.exec();
    QVERIFY(TimedDialogWatcher::instance().captured() == &box);
    QTRY_VERIFY_WITH_TIMEOUT(!TimedDialogWatcher::instance().isArmed(), 1000);
    QCOMPARE(box.windowTitle(), u"提示"_s);
    settle();
    QVERIFY(TimedDialogWatcher::instance().findChildren<QTimer *>().isEmpty()); // no timer left behind
}

void TestTimedMessage::noBoxDisarmsOnFirstTick()
{
    armTimedMessage(1);
    QTRY_VERIFY(!TimedDialogWatcher::instance().isArmed());

    // A box shown later is not timed.
    QMessageBox box(QMessageBox::Information, u"提示"_s, u"later"_s, QMessageBox::Ok);
    TitleLog log(&box);
    QTimer::singleShot(1500, &box, [&] { box.button(QMessageBox::Ok)->click(); });
    box.exec();
    QCOMPARE(log.titles, QStringList{u"提示"_s});
}

void TestTimedMessage::modalOnTopEndsTiming()
{
    QMessageBox box(QMessageBox::Information, u"提示"_s, u"under"_s, QMessageBox::Ok);
    armTimedMessage(1);
    bool stillOpen = false;
    QTimer::singleShot(400, &box, [&] {
        QMessageBox top(QMessageBox::Question, u"上层"_s, u"on top"_s, QMessageBox::Ok, &box);
        QTimer::singleShot(1500, &top, [&] {
            stillOpen = box.isVisible();
            top.button(QMessageBox::Ok)->click();
        });
        top.exec();
        box.button(QMessageBox::Ok)->click();
    });
    box.exec();
    QVERIFY(stillOpen);
    QCOMPARE(box.windowTitle(), u"提示"_s);
    QVERIFY(!TimedDialogWatcher::instance().isArmed());
}

void TestTimedMessage::pressEnterPressesDefault_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("default yes") << int(QMessageBox::Yes);
    QTest::newRow("default no") << int(QMessageBox::No);
}

void TestTimedMessage::pressEnterPressesDefault()
{
    QFETCH(int, defaultButton);
    QMessageBox box(QMessageBox::Question, u"提示"_s, u"?"_s, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    armTimedDialog(400, false, true);
    TitleLog log(&box);
    closeLater(box);
    box.exec();
    QCOMPARE(int(box.standardButton(box.clickedButton())), defaultButton);
    QCOMPARE(log.titles, QStringList{u"提示"_s}); // no countdown asked for
}

void TestTimedMessage::rearmingStartsOver()
{
    QMessageBox first(QMessageBox::Information, u"提示"_s, u"first"_s, QMessageBox::Ok);
    armTimedMessage(1);
    armTimedMessage(3); // the second arming wins
    TitleLog log(&first);
    closeLater(first);
    first.exec();
    QVERIFY(log.titles.contains(u"(3)  提示"_s));
    QVERIFY(log.titles.indexOf(u"(3)  提示"_s) < log.titles.indexOf(u"(1)  提示"_s));
}

QTEST_MAIN(TestTimedMessage)
#include "tst_timedmessage.moc"
