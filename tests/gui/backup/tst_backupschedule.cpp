#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/Settings.h"
#include "backup/BackupCommands.h"
#include "backup/BackupSchedule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The due check over the settings as Config.ini gives them at start, and
// the days counted at exit, across several days of a controlled clock.
class TestBackupSchedule : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { AppEnv::setToday(QDate()); }
    void dueAction_data();
    void dueAction();
    void newInstallation();
    void dailyUseMakesItDueOnDayFive();
    void backupStartsTheCountAgain();
    void closedDialogAsksAgain();
    void onceADay_data();
    void onceADay();

private:
    // One run of the program on `day`: start, optionally back up, close.
    BackupSchedule::Action runOn(const QDate &day, bool backup = false);
    void writeIni(const QByteArray &content);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBackupSchedule::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppEnv::setAppDir(m_dir->path());
    appState().settings = AppSettings();
}

void TestBackupSchedule::writeIni(const QByteArray &content)
{
    QFile f(m_dir->filePath(u"Config.ini"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

BackupSchedule::Action TestBackupSchedule::runOn(const QDate &day, bool backup)
{
    AppEnv::setToday(day);
    appState().settings = AppSettings();
    loadSettings();
    const BackupSchedule::Action action = BackupSchedule::dueAction(appState().settings);
    if (backup)
        BackupCommands::noteBackupMade();
    saveSettings(WindowBounds());
    return action;
}

void TestBackupSchedule::dueAction_data()
{
    QTest::addColumn<QByteArray>("bak");
    QTest::addColumn<int>("action");
    using A = BackupSchedule::Action;
    QTest::newRow("below BakDays") << QByteArray("BakCount=4\nBakDays=5\n") << int(A::None);
    QTest::newRow("reached, dialog") << QByteArray("BakCount=5\nBakDays=5\n") << int(A::ShowDialog);
    QTest::newRow("past, dialog") << QByteArray("BakCount=9\nBakDays=5\n") << int(A::ShowDialog);
    QTest::newRow("reached, automatic") << QByteArray("BakCount=5\nBakDays=5\nBakAuto=1\n") << int(A::Automatic);
    QTest::newRow("BakDays 0 is 5") << QByteArray("BakCount=4\nBakDays=0\n") << int(A::None);
    QTest::newRow("BakDays 0 is 5, reached") << QByteArray("BakCount=5\nBakDays=0\nBakAuto=1\n") << int(A::Automatic);
    QTest::newRow("BakDays 1") << QByteArray("BakCount=1\nBakDays=1\n") << int(A::ShowDialog);
}

void TestBackupSchedule::dueAction()
{
    QFETCH(QByteArray, bak);
    QFETCH(int, action);
    writeIni("[Bak]\n" + bak);
    loadSettings();
    QCOMPARE(int(BackupSchedule::dueAction(appState().settings)), action);
    QCOMPARE(BackupSchedule::isDue(appState().settings), action != int(BackupSchedule::Action::None));
}

void TestBackupSchedule::newInstallation()
{
    QCOMPARE(runOn(QDate(2014, 9, 18)), BackupSchedule::Action::None);
    ConfigIni ini;
    QCOMPARE(ini.readText(u"Bak"_s, u"BakCount"_s), u"1"_s);
    QCOMPARE(ini.readDate(u"Bak"_s, u"BakDate"_s, QDate()), QDate(2014, 9, 18));
}

void TestBackupSchedule::dailyUseMakesItDueOnDayFive()
{
    const QDate d(2014, 9, 18);
    writeIni("[Path]\nTop=0\n"); // not a new installation
    QCOMPARE(runOn(d, true), BackupSchedule::Action::None);
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(runOn(d.addDays(i)), BackupSchedule::Action::None);
        if (i < 4) // a second run the same day counts nothing
            QCOMPARE(runOn(d.addDays(i)), BackupSchedule::Action::None);
    }
    QCOMPARE(ConfigIni().readText(u"Bak"_s, u"BakCount"_s), u"5"_s);
    QCOMPARE(runOn(d.addDays(5)), BackupSchedule::Action::ShowDialog);
}

void TestBackupSchedule::backupStartsTheCountAgain()
{
    writeIni("[Bak]\nBakCount=6\nBakDate=2014-09-17\nBakAuto=1\n");
    QCOMPARE(runOn(QDate(2014, 9, 18), true), BackupSchedule::Action::Automatic);
    QCOMPARE(ConfigIni().readText(u"Bak"_s, u"BakCount"_s), u"1"_s);
    QCOMPARE(runOn(QDate(2014, 9, 19)), BackupSchedule::Action::None);
    QCOMPARE(ConfigIni().readText(u"Bak"_s, u"BakCount"_s), u"2"_s);
}

void TestBackupSchedule::closedDialogAsksAgain()
{
    writeIni("[Bak]\nBakCount=5\nBakDate=2014-09-18\n");
    QCOMPARE(runOn(QDate(2014, 9, 18)), BackupSchedule::Action::ShowDialog);
    QCOMPARE(runOn(QDate(2014, 9, 18)), BackupSchedule::Action::ShowDialog);
    QCOMPARE(ConfigIni().readText(u"Bak"_s, u"BakCount"_s), u"5"_s);
}

// BakDays -> starts over the days after an automatic backup on day 0:
// (day, due) in order. Several starts a day; a day may be skipped.
void TestBackupSchedule::onceADay_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<QList<bool>>("due");
    QTest::newRow("BakDays 1") << 1 << QList<int>{0, 0, 1, 1, 2} << QList<bool>{false, false, true, false, true};
    QTest::newRow("BakDays 5") << 5 << QList<int>{0, 1, 4, 4, 5, 5}
                               << QList<bool>{false, false, false, false, true, false};
    QTest::newRow("BakDays 3, days skipped") << 3 << QList<int>{0, 7, 7, 8}
                                             << QList<bool>{false, true, false, false};
}

void TestBackupSchedule::onceADay()
{
    QFETCH(int, days);
    QFETCH(QList<int>, starts);
    QFETCH(QList<bool>, due);
    const QDate d0(2014, 9, 18);
    writeIni("[Bak]\nBakAuto=1\nBakDays=" + QByteArray::number(days) + "\nBakCount=" + QByteArray::number(days)
        + "\nBakDate=2014-09-17\n");
    QCOMPARE(runOn(d0, true), BackupSchedule::Action::Automatic);
    QCOMPARE(ConfigIni().readDate(u"Bak"_s, u"BakLastDate"_s, QDate()), d0);
    for (int i = 0; i < starts.size(); ++i) {
        const bool isDue = runOn(d0.addDays(starts.at(i))) == BackupSchedule::Action::Automatic;
        QVERIFY2(isDue == due.at(i), qPrintable(u"start %1 on day %2"_s.arg(i).arg(starts.at(i))));
        if (isDue) // the copy is made, as the due check does
            runOn(d0.addDays(starts.at(i)), true);
    }
}

QTEST_GUILESS_MAIN(TestBackupSchedule)
#include "tst_backupschedule.moc"
