#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "backup/BackupCommands.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// The commands behind the backup dialog and the due check, with the
// scripted user and a controlled clock.
class TestBackupCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { AppEnv::setToday(QDate()); }
    void applyParamsWritesConfig();
    void applyParamsUnwritableConfig();
    void startBackup();
    void secondBackupOfTheDay_data();
    void secondBackupOfTheDay();
    void failedBackupKeepsCount();
    void autoBackup();
    void autoBackupFailure();
    void showFolder();

private:
    std::unique_ptr<TestBook> m_book;
    QString folder() const { return AppEnv::appDir() + u"DatBak/"_s; }
};

void TestBackupCommands::init()
{
    m_book = std::make_unique<TestBook>(u"myCont.vsk"_s);
    AppEnv::setToday(QDate(2014, 9, 18));
    appState().settings = AppSettings();
    appState().settings.bakCount = 7;
}

void TestBackupCommands::applyParamsWritesConfig()
{
    ScriptedPrompts user;
    BackupCommands::applyParams(3, true, u"/srv/备份"_s);
    QCOMPARE(appState().settings.bakDays, 3);
    QVERIFY(appState().settings.bakAuto);
    QCOMPARE(appState().settings.bakPath, u"/srv/备份"_s);
    QCOMPARE(appState().settings.bakCount, 7);
    QCOMPARE(user.texts(), QStringList{u"设置成功。"_s});
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    ConfigIni ini;
    QCOMPARE(ini.readText(u"Bak"_s, u"BakDays"_s), u"3"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakPath"_s), u"/srv/备份"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakAuto"_s), u"1"_s);
    QVERIFY(!ini.hasKey(u"Bak"_s, u"BakCount"_s));
}

void TestBackupCommands::applyParamsUnwritableConfig()
{
    QFile blocker(m_book->filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppEnv::setAppDir(m_book->filePath(u"blocked/app"_s));
    ScriptedPrompts user;
    BackupCommands::applyParams(4, false, u"DatBak"_s);
    QCOMPARE(appState().settings.bakDays, 4);
    QCOMPARE(user.texts(), QStringList{u"备份设置未能写入 Config.ini，只在本次运行中有效。"_s});
    QCOMPARE(user.last()->icon, PromptIcon::Warning);
}

void TestBackupCommands::startBackup()
{
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::startBackup(m_book->db);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.path, folder() + u"myCont_140918.vsk"_s);
    QCOMPARE(appState().settings.bakCount, 0);
    QCOMPARE(user.texts(), QStringList{u"备份的文件名为:%1"_s.arg(r.path)});
    QCOMPARE(user.last()->caption, QString());
    QCOMPARE(user.last()->icon, PromptIcon::Information);
}

void TestBackupCommands::secondBackupOfTheDay_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("No: nothing more") << false;
    QTest::newRow("Yes: a random name") << true;
}

void TestBackupCommands::secondBackupOfTheDay()
{
    QFETCH(bool, retry);
    ScriptedPrompts user;
    QVERIFY(BackupCommands::startBackup(m_book->db).ok());
    appState().settings.bakCount = 7;
    user.clear();

    user.answer(retry);
    const BackupResult r = BackupCommands::startBackup(m_book->db);
    QCOMPARE(user.shown.first().kind, u"askYesNo"_s);
    QCOMPARE(user.shown.first().text, u"当前备份出错,可能备份名称重复,是否要重新备份?"_s);
    QCOMPARE(user.shown.first().caption, QString());
    QCOMPARE(user.shown.first().icon, PromptIcon::Question);
    QCOMPARE(r.ok(), retry);
    if (!retry) {
        QCOMPARE(user.shown.size(), 1);
        QCOMPARE(appState().settings.bakCount, 7);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        return;
    }
    QVERIFY(QRegularExpression(u"^myCont_140918_\\d{1,3}\\.vsk$"_s).match(QFileInfo(r.path).fileName()).hasMatch());
    QCOMPARE(appState().settings.bakCount, 0);
    QCOMPARE(user.lastText(), u"备份的文件名为:%1"_s.arg(r.path));
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestBackupCommands::failedBackupKeepsCount()
{
    QFile blocker(AppEnv::appDir() + u"DatBak"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::startBackup(m_book->db);
    QVERIFY(!r.ok());
    // No question about the name: another name would not help.
    QCOMPARE(user.texts(), QStringList{u"备份失败：无法创建备份目录“%1”。"_s.arg(AppEnv::appDir() + u"DatBak"_s)});
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QCOMPARE(appState().settings.bakCount, 7);
}

void TestBackupCommands::autoBackup()
{
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::autoBackup(m_book->db);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(QRegularExpression(u"^myCont_140918_\\d{1,3}\\.vsk$"_s).match(QFileInfo(r.path).fileName()).hasMatch());
    QCOMPARE(appState().settings.bakCount, 0);
    QCOMPARE(BackupCommands::autoBackupStatus(r), u"自动备份成功!路径为:%1"_s.arg(r.path));
    QVERIFY(user.shown.isEmpty());
}

void TestBackupCommands::autoBackupFailure()
{
    appState().settings.bakPath = u"D:\\bak"_s;
    ScriptedPrompts user;
    const BackupResult r = BackupCommands::autoBackup(m_book->db);
    QVERIFY(!r.ok());
    QCOMPARE(appState().settings.bakCount, 7);
    QCOMPARE(BackupCommands::autoBackupStatus(r),
        u"自动备份失败：备份目录“D:\\bak”是 Windows 的路径，在本系统上不能使用。"
        "请在“备份”窗口用“更改...”另选备份目录（Config.ini 中 [Bak] 的 BakPath）。"_s);
    QVERIFY(user.shown.isEmpty());
}

void TestBackupCommands::showFolder()
{
    ScriptedPrompts user;
    BackupCommands::showFolder(u"DatBak"_s);
    QVERIFY(user.openedUrls.isEmpty()); // not there yet
    QVERIFY(QDir().mkpath(folder()));
    BackupCommands::showFolder(u"DatBak"_s);
    QCOMPARE(user.openedUrls, QList<QUrl>{QUrl::fromLocalFile(folder())});
}

QTEST_GUILESS_MAIN(TestBackupCommands)
#include "tst_backupcommands.moc"
