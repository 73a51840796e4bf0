// The composed main window's start-up checks: the due-contract offer of
// tmrRemind fills the contract list and is followed by the desktop notice, the backup due check of tmrBak says
// its outcome in the status bar, and "备份数据库..." sits in the File menu.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "backup/BackupController.h"
#include "core/data/ScriptedBookDialogs.h"
#include "groups/GroupFilter.h"
#include "groups/GroupTreePanel.h"
#include "notify/ReminderController.h"
#include "records/OverviewNotifier.h"
#include "support/ScriptedPrompts.h"
#include "support/TestScripts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Asked by the association check, which follows the backup check.
const QString kAssociate = u"当前合同管理文件没有被关联,是否要进行关联操作?"_s;

// Everything shown except the association question (this machine may or
// may not have the association already).
QStringList withoutAssociation(const ScriptedPrompts &user)
{
    // removeAll drops every copy of the question, so the result is the same whether the
    // association check asked zero, one or more times.
    QStringList t = user.texts();
    t.removeAll(kAssociate);
    return t;
}
} // namespace

class TestStartupChecks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fileMenuHasBackup();
    void reminderListsDueContracts();
    void reminderAnsweredNo();
    void automaticBackupStatus_data();
    void automaticBackupStatus();
    void dayCountedAtExit();
    void associationCheckAfterDialog();
    void questionsOneAfterAnother();
    void desktopNoticeAfterReminder();

private:
    void startWindow(const QByteArray &config);
    // Rows of the contract grid's model, which the reminder offer fills when accepted.
    int listedRows() const { return m_composer->lists()->contractGrid()->model()->rowCount(); }
    // The second status panel, which shows the book's path at start-up and the automatic backup's
    // outcome after the check.
    QString pathPanel() const { return m_window->findChild<QLabel *>(ObjectNames::stPanel2)->text(); }

    std::unique_ptr<TestBook> m_book;
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    MainComposer *m_composer = nullptr;
};

void TestStartupChecks::init()
{
    appState() = AppState();
    AppEnv::setToday(QDate(2014, 9, 18));
    m_book = std::make_unique<TestBook>(u"myCont.vsk"_s);
    // Both contracts end within 30 days of the fixed today 2014-09-18 (2014-10-10 and 2014-09-20),
    // but only the one still 执行中 is expected in the due count of 1; the 完成 one is left out.
    m_book->addContract({{u"ContName"_s, u"执行中的"_s}, {u"ContState"_s, u"执行中"_s}, {u"ContEnd"_s, u"2014-10-10"_s},
        {u"RangeEdit"_s, 0}});
    m_book->addContract({{u"ContName"_s, u"完成的"_s}, {u"ContState"_s, u"完成"_s}, {u"ContEnd"_s, u"2014-09-20"_s},
        {u"RangeEdit"_s, 0}});
}

void TestStartupChecks::cleanup()
{
    // The window goes before the book it has open.
    m_window.reset();
    m_book.reset();
    AppEnv::setToday(QDate());
}

void TestStartupChecks::startWindow(const QByteArray &config)
{
    // Config.ini is written before the window exists so that runStartup reads these settings.
    QFile f(AppEnv::appDir() + u"Config.ini"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(config);
    f.close();
    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    m_window = std::make_unique<MainWindow>(QStringList{m_book->path}, m_dialogs.get());
    m_composer = new MainComposer(*m_window);
    QVERIFY(m_window->runStartup());
}

void TestStartupChecks::fileMenuHasBackup()
{
    ScriptedPrompts user;
    startWindow("[Path]\nTop=0\n");
    QStringList items;
    for (QAction *a : m_window->fileMenu()->actions())
        items << (a->isSeparator() ? u"-"_s : a->text());
    QCOMPARE(items,
        (QStringList{u"新建合同数据库..."_s, u"打开合同数据库..."_s, u"-"_s, u"修改密码..."_s, u"-"_s,
            u"备份数据库..."_s, u"-"_s, u"导入合同..."_s, u"导出日历..."_s, u"打印..."_s, u"导出PDF..."_s,
            u"连接服务器账本..."_s, u"复制账本..."_s, u"-"_s, u"退出"_s}));
    QCOMPARE(m_composer->backup()->backupAction()->objectName(), ObjectNames::bxtmBak);

    // "设置提醒天数" in its own section of 设置(&S), before "开机检查更新".
    QStringList settings;
    for (QAction *a : m_window->settingsMenu()->actions())
        settings << (a->isSeparator() ? u"-"_s : a->text());
    const qsizetype at = settings.indexOf(u"设置提醒天数"_s);
    QVERIFY2(at > 0 && at + 1 < settings.size(), qPrintable(settings.join(u'|')));
    QCOMPARE(settings.at(at - 1), u"-"_s);
    QCOMPARE(settings.at(at + 1), u"开机检查更新"_s);
    QCOMPARE(m_composer->reminders()->settingsAction()->objectName(), ObjectNames::bxItem3);
}

void TestStartupChecks::reminderListsDueContracts()
{
    ScriptedPrompts user;
    startWindow("[Remind]\nView=1\nday=30\n");
    // The answer is queued before the timer fires, so the question gets yes and the due list is
    // shown.
    user.answer(true);
    // tmrRemind fires two seconds after the start-up.
    QTRY_COMPARE_WITH_TIMEOUT(user.shown.size(), 1, 5000);
    QCOMPARE(user.shown.first().text,
        u"当前有 1 条合同已经符合到期提醒。\r\n\r\n是否要显示此内容？\r\n\r\n"
        "如果不想在启动时显示，请要设置里去掉。"_s);
    QTRY_COMPARE(listedRows(), 1);
    // The shown list must be exactly the due-contracts query for 100 rows, 30 days and today, both
    // its SQL and its bound values.
    const ListQuery due = GroupFilter::dueContracts(100, 30, QDate(2014, 9, 18));
    QCOMPARE(m_composer->groups()->currentListQuery().sql, due.sql);
    QCOMPARE(m_composer->groups()->currentListQuery().values, due.values);
    // Once per run.
    emit m_window->reminderDue(true);
    QCOMPARE(user.shown.size(), 1);
}

void TestStartupChecks::reminderAnsweredNo()
{
    ScriptedPrompts user;
    startWindow("[Remind]\nView=1\n");
    const int rows = listedRows();
    const ListQuery before = m_composer->groups()->currentListQuery();
    user.answer(false);
    emit m_window->reminderDue(true);
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(listedRows(), rows);
    // With a no, both the row count and the current query stay as they were before the question.
    QCOMPARE(m_composer->groups()->currentListQuery(), before);
}

void TestStartupChecks::automaticBackupStatus_data()
{
    QTest::addColumn<QByteArray>("bak");
    QTest::addColumn<bool>("made");
    // A backup to the default folder succeeds; a BakPath in Windows form makes it fail with its
    // reason in the status panel.
    QTest::newRow("copied") << QByteArray("BakCount=5\nBakAuto=1\n") << true;
    QTest::newRow("failed") << QByteArray("BakCount=5\nBakAuto=1\nBakPath=D:\\bak\n") << false;
}

void TestStartupChecks::automaticBackupStatus()
{
    QFETCH(QByteArray, bak);
    QFETCH(bool, made);
    ScriptedPrompts user;
    startWindow("[Bak]\n" + bak);
    QCOMPARE(pathPanel(), m_book->path);
    // Queued for the association question, which may or may not be asked on this machine.
    user.answer(false); // no association now
    emit m_window->backupCheckDue();
    if (made) {
        const QStringList copies = QDir(AppEnv::appDir() + u"DatBak"_s).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(pathPanel(), u"自动备份成功!路径为:%1"_s.arg(AppEnv::appDir() + u"DatBak/"_s + copies.first()));
        // A successful copy resets the running count to 0; after a failure it keeps its configured
        // 5.
        QCOMPARE(appState().settings.bakCount, 0);
    } else {
        QVERIFY2(
            pathPanel().startsWith(u"自动备份失败：备份目录“D:\\bak”是 Windows 的路径"_s), qPrintable(pathPanel()));
        QCOMPARE(appState().settings.bakCount, 5);
    }
    QVERIFY(withoutAssociation(user).isEmpty());
    // The book stays open and in use.
    QCOMPARE(m_composer->lists()->runContractQuery(GroupFilter::dueContracts(100, 30, AppEnv::today())), 1);
}

void TestStartupChecks::dayCountedAtExit()
{
    ScriptedPrompts user;
    // BakDate is the day before today, so the exit is expected to count this run's backup as day 1
    // and write today's date.
    startWindow("[Bak]\nBakCount=5\nBakAuto=1\nBakDate=2014-09-17\n");
    user.answer(false);
    emit m_window->backupCheckDue();
    QCOMPARE(appState().settings.bakCount, 0);
    // Closing the window is what writes the [Bak] values back to Config.ini.
    m_window->close();
    // A backup in this run: the count starts again at 1.
    ConfigIni ini;
    QCOMPARE(ini.readText(u"Bak"_s, u"BakCount"_s), u"1"_s);
    QCOMPARE(ini.readDate(u"Bak"_s, u"BakDate"_s, QDate()), QDate(2014, 9, 18));
}

void TestStartupChecks::associationCheckAfterDialog()
{
    ScriptedPrompts user;
    startWindow("[Bak]\nBakCount=5\n");
    user.answer(false);
    int shownWhileOpen = -1;
    // The zero-delay timer runs inside the backup dialog's modal loop; if that dialog is the
    // active modal one, it records how many questions were shown so far and cancels it.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget(); w && w->objectName() == ObjectNames::TfDayBak) {
            shownWhileOpen = int(user.shown.size());
            QTest::mouseClick(w->findChild<QPushButton *>(ObjectNames::btnCancel), Qt::LeftButton);
        }
    });
    emit m_window->backupCheckDue();
    QCOMPARE(shownWhileOpen, 0); // nothing asked while the backup dialog was open
    // Cancelling the dialog makes no backup, so the count stays at 5.
    QCOMPARE(appState().settings.bakCount, 5);
    QVERIFY(withoutAssociation(user).isEmpty());
}

// The backup timer fires while the reminder question still waits for its
// answer: the backup check and its association question come after it.
void TestStartupChecks::questionsOneAfterAnother()
{
    // A fresh desktop folder means the association question is always asked here, giving a fixed
    // second answer to check.
    QTemporaryDir desktop; // no association yet, whatever this machine has
    const QByteArray path = qgetenv("PATH");
    const QByteArray home = qgetenv("HOME");
    // This changes PATH and the desktop-related variables, so they are put back at the end of the
    // test.
    useTemporaryDesktop(QDir(desktop.path()), path);
    ScriptedPrompts user;
    startWindow("[Remind]\nView=1\n[Bak]\nBakCount=5\nBakAuto=1\n");
    // Two answers are queued: no to the reminder offer, then no to the association question.
    user.answer(false).answer(false);
    qsizetype shownWhileWaiting = -1;
    // whileAsking runs while the reminder question is still open; emitting the backup check then
    // shows nothing new, so the count stays at 1.
    user.whileAsking = [&] {
        emit m_window->backupCheckDue();
        shownWhileWaiting = user.shown.size();
    };
    emit m_window->reminderDue(true);
    QCOMPARE(shownWhileWaiting, 1);
    QCOMPARE(user.texts().size(), 2);
    QVERIFY(user.texts().first().startsWith(u"当前有 1 条合同已经符合到期提醒。"_s));
    // The association question comes last, after the reminder question and the backup that waited
    // for it.
    QCOMPARE(user.texts().last(), kAssociate);
    QVERIFY(pathPanel().startsWith(u"自动备份成功!路径为:"_s));
    // Restores the saved PATH and HOME and unsets the XDG variables the temporary desktop set.
    qputenv("PATH", path);
    qputenv("HOME", home);
    for (const char *v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        qunsetenv(v);
}

// "桌面通知" is ticked as Config.ini says; the day's notice is looked at
// once the reminder offer is answered; the choice is written at exit.
void TestStartupChecks::desktopNoticeAfterReminder()
{
    ScriptedPrompts user;
    startWindow("[Remind]\nView=1\nDesktop=0\n");
    OverviewNotifier *notices = m_composer->notices();
    QVERIFY(!notices->desktopAction()->isChecked());
    bool startedWhileAsking = true;
    // Records whether the day timer was already running while the reminder question was open; the
    // test needs it not to be.
    user.whileAsking = [&] { startedWhileAsking = notices->dayTimer()->isActive(); };
    user.answer(false);
    emit m_window->reminderDue(true);
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(!startedWhileAsking);
    // Only once the offer is answered does the day timer run.
    QVERIFY(notices->dayTimer()->isActive());
    // Triggering the unticked action turns desktop notices on in the settings, which the exit then
    // writes as Desktop=1.
    notices->desktopAction()->trigger();
    QVERIFY(appState().settings.remindDesktop);
    m_window->close();
    QCOMPARE(ConfigIni().readText(u"Remind"_s, u"Desktop"_s), u"1"_s);
}

QTEST_MAIN(TestStartupChecks)
#include "tst_startupchecks.moc"
