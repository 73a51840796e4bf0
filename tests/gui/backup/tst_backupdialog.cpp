#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "backup/BackupController.h"
#include "backup/BackupDialog.h"
#include "app/ObjectNames.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QPushButton *button(QWidget *w, const QString &name) { return w->findChild<QPushButton *>(name); }

void click(QWidget *w, const QString &name) { QTest::mouseClick(button(w, name), Qt::LeftButton); }

QAction *menuItem(BackupDialog &dlg, const QString &text)
{
    for (QAction *a : dlg.findChild<QMenu *>(ObjectNames::pmbak)->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Runs fn on the modal dialog that the next call opens.
void whenModal(const std::function<void(QWidget *)> &fn)
{
    QTimer::singleShot(0, qApp, [fn] {
        if (QWidget *w = QApplication::activeModalWidget())
            fn(w);
    });
}
} // namespace

// The backup dialog through its widgets, and the due check of tmrBak.
class TestBackupDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { AppEnv::setToday(QDate()); }
    void showsSettings();
    void folderMenu();
    void applyWritesConfig();
    void startBackupTwice();
    void showFolder();
    void dueCheck_data();
    void dueCheck();
    void closedDialogKeepsCount();

private:
    std::unique_ptr<TestBook> m_book;
    QString folder() const { return AppEnv::appDir() + u"DatBak/"_s; }
};

void TestBackupDialog::init()
{
    m_book = std::make_unique<TestBook>(u"myCont.vsk"_s);
    // Documents live under the test's folder, not the real home.
    qputenv("HOME", m_book->dir().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_book->filePath(u"config"_s).toUtf8());
    AppEnv::setToday(QDate(2014, 9, 18));
    appState().settings = AppSettings();
    appState().settings.bakCount = 6;
    appState().settings.bakDays = 7;
    appState().settings.bakAuto = true;
}

void TestBackupDialog::showsSettings()
{
    BackupDialog dlg(m_book->db);
    QCOMPARE(dlg.objectName(), ObjectNames::TfDayBak);
    QCOMPARE(dlg.windowTitle(), u"备份"_s);
    auto *path = dlg.findChild<QLineEdit *>(ObjectNames::edtPath);
    QCOMPARE(path->text(), u"DatBak"_s);
    QVERIFY(path->isReadOnly());
    QCOMPARE(dlg.findChild<QSpinBox *>(ObjectNames::seDays)->value(), 7);
    auto *automatic = dlg.findChild<QCheckBox *>(ObjectNames::chkAuto);
    QCOMPARE(automatic->text(), u"是否自动备份不弹出此窗口"_s);
    QVERIFY(automatic->isChecked());
    QCOMPARE(button(&dlg, ObjectNames::btn2)->text(), u"浏览路径"_s);
    QCOMPARE(button(&dlg, ObjectNames::btnPath)->text(), u"更改..."_s);
    QCOMPARE(button(&dlg, ObjectNames::btnApply)->text(), u"应用参数"_s);
    QCOMPARE(button(&dlg, ObjectNames::btnStart)->text(), u"开始备份"_s);
    QVERIFY(button(&dlg, ObjectNames::btnStart)->isDefault());
    QCOMPARE(button(&dlg, ObjectNames::btnCancel)->text(), u"关闭"_s);
    QStringList items;
    for (QAction *a : dlg.findChild<QMenu *>(ObjectNames::pmbak)->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{u"浏览..."_s, u"默    认"_s, u"我的文档"_s}));
    // Every input is named by its label.
    for (QLabel *l : dlg.findChildren<QLabel *>())
        QVERIFY2(l->buddy(), qPrintable(l->text()));
}

void TestBackupDialog::folderMenu()
{
    ScriptedPrompts user;
    BackupDialog dlg(m_book->db);
    auto *path = dlg.findChild<QLineEdit *>(ObjectNames::edtPath);

    user.answer(u"/srv/合同备份"_s);
    menuItem(dlg, u"浏览..."_s)->trigger();
    QCOMPARE(user.last()->caption, u"请选择文件夹"_s);
    QCOMPARE(path->text(), u"/srv/合同备份"_s);
    QCOMPARE(appState().settings.bakPath, u"/srv/合同备份"_s);

    user.cancel();
    menuItem(dlg, u"浏览..."_s)->trigger();
    QCOMPARE(appState().settings.bakPath, u"/srv/合同备份"_s);

    menuItem(dlg, u"我的文档"_s)->trigger();
    const QString documents = m_book->dir() + u"/Documents/vadudev"_s;
    QCOMPARE(appState().settings.bakPath, documents);
    QCOMPARE(path->text(), documents);
    QVERIFY(QFileInfo(documents).isDir());

    menuItem(dlg, u"默    认"_s)->trigger();
    QCOMPARE(appState().settings.bakPath, u"DatBak"_s);
    QCOMPARE(path->text(), u"DatBak"_s);
    // In memory only until "应用参数" or exit.
    QVERIFY(!QFile::exists(AppEnv::appDir() + u"Config.ini"_s));
}

void TestBackupDialog::applyWritesConfig()
{
    ScriptedPrompts user;
    BackupDialog dlg(m_book->db);
    dlg.show();
    dlg.findChild<QSpinBox *>(ObjectNames::seDays)->setValue(3);
    dlg.findChild<QCheckBox *>(ObjectNames::chkAuto)->setChecked(false);
    click(&dlg, ObjectNames::btnApply);
    QCOMPARE(user.texts(), QStringList{u"设置成功。"_s});
    QVERIFY(dlg.isVisible());
    QCOMPARE(appState().settings.bakDays, 3);
    QVERIFY(!appState().settings.bakAuto);
    ConfigIni ini;
    QCOMPARE(ini.readText(u"Bak"_s, u"BakDays"_s), u"3"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakAuto"_s), u"0"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakPath"_s), u"DatBak"_s);
}

void TestBackupDialog::startBackupTwice()
{
    ScriptedPrompts user;
    BackupDialog dlg(m_book->db);
    dlg.show();
    click(&dlg, ObjectNames::btnStart);
    const QString first = folder() + u"myCont_140918.vsk"_s;
    QCOMPARE(user.texts(), (QStringList{u"设置成功。"_s, u"备份的文件名为:%1"_s.arg(first)}));
    QCOMPARE(appState().settings.bakCount, 0);
    QVERIFY(dlg.isVisible());

    appState().settings.bakCount = 6;
    user.clear();
    user.answer(false);
    click(&dlg, ObjectNames::btnStart);
    QCOMPARE(user.texts(), (QStringList{u"设置成功。"_s, u"当前备份出错,可能备份名称重复,是否要重新备份?"_s}));
    QCOMPARE(appState().settings.bakCount, 6);
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{u"myCont_140918.vsk"_s});
}

void TestBackupDialog::showFolder()
{
    ScriptedPrompts user;
    BackupDialog dlg(m_book->db);
    click(&dlg, ObjectNames::btn2);
    QVERIFY(user.openedUrls.isEmpty());
    QVERIFY(QDir().mkpath(folder()));
    click(&dlg, ObjectNames::btn2);
    QCOMPARE(user.openedUrls, QList<QUrl>{QUrl::fromLocalFile(folder())});
}

void TestBackupDialog::dueCheck_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("bakPath");
    QTest::addColumn<QString>("status"); // "ok" for the success text
    QTest::addColumn<int>("countAfter");
    QTest::newRow("not due") << 6 << u"DatBak"_s << QString() << 6;
    QTest::newRow("due, copied") << 7 << u"DatBak"_s << u"ok"_s << 0;
    QTest::newRow("due, failed") << 7 << u"D:\\bak"_s
                                 << u"自动备份失败：备份目录“D:\\bak”是 Windows 的路径，在本系统上不能使用。"
                                    "请在“备份”窗口用“更改...”另选备份目录（Config.ini 中 [Bak] 的 BakPath）。"_s
                                 << 7;
}

void TestBackupDialog::dueCheck()
{
    QFETCH(int, count);
    QFETCH(QString, bakPath);
    QFETCH(QString, status);
    QFETCH(int, countAfter);
    appState().settings.bakCount = count;
    appState().settings.bakPath = bakPath;
    ScriptedPrompts user;
    BackupController c(m_book->db, nullptr);
    QSignalSpy texts(&c, &BackupController::statusText);
    QSignalSpy done(&c, &BackupController::dueCheckDone);
    c.checkDue();
    QCOMPARE(done.size(), 1);
    QCOMPARE(appState().settings.bakCount, countAfter);
    QVERIFY(user.shown.isEmpty());
    if (status.isEmpty()) {
        QVERIFY(texts.isEmpty());
        return;
    }
    QCOMPARE(texts.size(), 1);
    const QString text = texts.first().first().toString();
    if (status == u"ok"_s) {
        const QStringList copies = QDir(folder()).entryList(QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(text, u"自动备份成功!路径为:%1"_s.arg(folder() + copies.first()));
    } else {
        QCOMPARE(text, status);
    }
}

void TestBackupDialog::closedDialogKeepsCount()
{
    appState().settings.bakAuto = false;
    appState().settings.bakCount = 7;
    ScriptedPrompts user;
    BackupController c(m_book->db, nullptr);
    QCOMPARE(c.backupAction()->objectName(), ObjectNames::bxtmBak);
    QCOMPARE(c.backupAction()->text(), u"备份数据库..."_s);
    QSignalSpy done(&c, &BackupController::dueCheckDone);
    QString seen;
    whenModal([&](QWidget *w) {
        seen = w->objectName();
        click(w, ObjectNames::btnCancel);
    });
    c.checkDue();
    QCOMPARE(seen, ObjectNames::TfDayBak);
    QCOMPARE(done.size(), 1);
    QCOMPARE(appState().settings.bakCount, 7);
    QVERIFY(!QFileInfo::exists(folder()));
    QVERIFY(user.shown.isEmpty());
}

QTEST_MAIN(TestBackupDialog)
#include "tst_backupdialog.moc"
