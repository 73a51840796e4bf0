/*
 * Drives MainWindow through startup, login, menu, tray, timer and shutdown paths, then checks what
 * it shows, emits and writes back to Config.ini. Each test builds a MainWindow from an argument
 * list and a ScriptedBookDialogs object, preloading queued answers on it and on ScriptedPrompts.
 * Calling show() runs the startup choice, and the test then inspects visibility, the title, the
 * global appState(), QSignalSpy counts and the ini file read back with ConfigIni. init() resets
 * appState() and empties the temporary home before each test, and tests that need an empty
 * application folder point AppEnv at a fresh QTemporaryDir first.
 */
#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/MainWindow.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/books/BookFiles.h"
#include "data/DataModule.h"
#include "data/books/FilePassword.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Qt Test runs these slots in declaration order, pairing each xxx_data slot with its test by name
// rather than by position.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void layoutNames_data();
    void layoutNames();
    void layoutSizes();
    void fileMenu();
    void firstRun();
    void firstRunCancelled();
    void rememberedFile();
    void wrongPasswordOnCommandLine();
    void rightPasswordOnCommandLine();
    void commandWordsLeaveConfigAlone_data();
    void commandWordsLeaveConfigAlone();
    void commandWordIsCaseSensitive();
    void pathWithBlanks();
    void closeWritesBounds();
    void failedWriteSaidOnceAtExit_data();
    void offScreenBoundsPlacedOnScreen_data();
    void offScreenBoundsPlacedOnScreen();
    void failedWriteSaidOnceAtExit();
    void secondShowingRepeatsNothing();
    void timersFireOnce();
    void noTrayKeepsTaskBarWindow();
    void trayRoundTrip();
    void linkPanelOpensWebSite();
    void openBookFromMenu();
    void openBookWrongPassword();

private:
    // Reads the raw ini bytes so tests can prove the file was left byte-for-byte unchanged.
    QByteArray configBytes() const;
    void writeConfig(const QByteArray &content) const;
    // Plain concatenation: the result names a file inside the folder only if AppEnv::appDir() ends
    // with a separator.
    QString configPath() const { return AppEnv::appDir() + u"Config.ini"_s; }
    // Created once for the whole run; its folder is emptied and recreated by init() before every
    // test.
    QTemporaryDir m_home;
};

void TestMainWindow::initTestCase()
{
    // The first-run file lives in the documents folder: keep it in a
    // temporary home.
    qputenv("HOME", m_home.path().toUtf8());
    // Redirects the XDG config location too, so nothing written through the standard Qt config
    // locations reaches the real user folder.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u".config"_s).toUtf8());
}

void TestMainWindow::init()
{
    // Replaces the global state with a default-constructed one, so the current file, user and
    // level set by one test cannot leak into the next.
    appState() = AppState();
    // removeRecursively() also deletes the home folder itself, so the next line must recreate it
    // before anything writes under HOME.
    QDir(m_home.path()).removeRecursively();
    QDir().mkpath(m_home.path());
}

QByteArray TestMainWindow::configBytes() const
{
    QFile f(configPath());
    // A missing or unreadable file yields an empty array, so callers cannot tell "absent" from
    // "empty".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestMainWindow::writeConfig(const QByteArray &content) const
{
    QFile f(configPath());
    // On failure QVERIFY marks the test failed but returns only from this helper, so the calling
    // test keeps running.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope, so the bytes are on disk before a MainWindow
    // reads them.
    f.write(content);
}

void TestMainWindow::layoutNames_data()
{
    // Each row pairs an object name with the exact class name expected for it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::newRow("menu bar") << ObjectNames::bxbarMain << u"QMenuBar"_s;
    QTest::newRow("contract toolbar") << ObjectNames::SpTBXToolbar1 << u"QToolBar"_s;
    QTest::newRow("search toolbar") << ObjectNames::SpTBXToolbar2 << u"QToolBar"_s;
    QTest::newRow("search box") << ObjectNames::btnEdtCont << u"QLineEdit"_s;
    QTest::newRow("search button") << ObjectNames::TBXButton2 << u"QToolButton"_s;
    QTest::newRow("left panel") << ObjectNames::pnlleft << u"QWidget"_s;
    QTest::newRow("group placeholder") << ObjectNames::pnlleftContent << u"QWidget"_s;
    QTest::newRow("splitter") << ObjectNames::cxSplitter1 << u"QSplitter"_s;
    QTest::newRow("right panel") << ObjectNames::pnlRight << u"QWidget"_s;
    QTest::newRow("upper pages") << ObjectNames::pgc1 << u"QTabWidget"_s;
    QTest::newRow("contract tab") << ObjectNames::tsCont << u"QWidget"_s;
    QTest::newRow("contract placeholder") << ObjectNames::tsContContent << u"QWidget"_s;
    QTest::newRow("lower splitter") << ObjectNames::splTB << u"QSplitter"_s;
    QTest::newRow("lower panel") << ObjectNames::pnl5 << u"QWidget"_s;
    QTest::newRow("lower pages") << ObjectNames::pgc2 << u"QTabWidget"_s;
    QTest::newRow("payment tab") << ObjectNames::tsTrade << u"QWidget"_s;
    QTest::newRow("payment placeholder") << ObjectNames::tsTradeContent << u"QWidget"_s;
    QTest::newRow("attachment tab") << ObjectNames::tsAtt << u"QWidget"_s;
    QTest::newRow("attachment placeholder") << ObjectNames::tsAttContent << u"QWidget"_s;
    QTest::newRow("status bar") << ObjectNames::TBXStatusBar1 << u"QStatusBar"_s;
    QTest::newRow("link panel") << ObjectNames::Panel2 << u"QLabel"_s;
}

void TestMainWindow::layoutNames()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    ScriptedBookDialogs dialogs;
    // Constructing the window builds the whole widget tree; no startup is needed to find the named
    // children.
    MainWindow w({}, &dialogs);
    QObject *o = w.findChild<QObject *>(name);
    QVERIFY2(o, qPrintable(name));
    // className() reports the most-derived class, so a subclass of the expected Qt class would
    // fail this row.
    QCOMPARE(QString::fromLatin1(o->metaObject()->className()), className);
}

void TestMainWindow::layoutSizes()
{
    TestBook book;
    // A remembered book lets startup open it without any dialog, and the stored 1000 by 700 size
    // is checked below.
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n[Path]\nWidth=1000\nHeight=700\n");
    ScriptedBookDialogs dialogs;
    MainWindow w({}, &dialogs);
    QCOMPARE(w.windowTitle(), u"青杉合同管理"_s);
    // Startup is run explicitly before show(), so the book is open when the status panel text is
    // checked.
    QVERIFY(w.runStartup());
    w.show();
    // Pixel sizes are only final once the window is exposed and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.findChild<QWidget *>(ObjectNames::pnlleft)->width(), 238);
    QCOMPARE(w.findChild<QWidget *>(ObjectNames::pnl5)->height(), 269);
    QCOMPARE(w.findChild<QSplitter *>(ObjectNames::cxSplitter1)->handleWidth(), 8);
    QCOMPARE(w.findChild<QSplitter *>(ObjectNames::splTB)->handleWidth(), 8);
    QCOMPARE(w.findChild<QLineEdit *>(ObjectNames::btnEdtCont)->width(), 197);
    QCOMPARE(w.findChild<QToolButton *>(ObjectNames::TBXButton2)->text(), u"查询"_s);
    QCOMPARE(w.findChild<QToolBar *>(ObjectNames::SpTBXToolbar1)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    auto *pgc1 = w.findChild<QTabWidget *>(ObjectNames::pgc1);
    QCOMPARE(pgc1->count(), 1);
    QCOMPARE(pgc1->tabText(0), u"合同信息"_s);
    auto *pgc2 = w.findChild<QTabWidget *>(ObjectNames::pgc2);
    QCOMPARE(pgc2->count(), 2);
    QCOMPARE(pgc2->tabText(0), u"收付款记录"_s);
    QCOMPARE(pgc2->tabText(1), u"附件"_s);
    QCOMPARE(pgc2->widget(1)->objectName(), ObjectNames::tsAtt);
    QCOMPARE(pgc1->tabBar()->tabRect(0).width(), 150);

    QCOMPARE(w.findChild<QWidget *>(ObjectNames::stPanel1)->width(), 120);
    QCOMPARE(w.findChild<QWidget *>(ObjectNames::stPanel2)->width(), 500);
    QCOMPARE(w.findChild<QWidget *>(ObjectNames::stPanel3)->width(), 150);
    auto *link = w.findChild<QLabel *>(ObjectNames::Panel2);
    QCOMPARE(link->text(), u"访问青杉软件网站"_s);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // The middle status panel shows the full path of the open book.
    QCOMPARE(w.findChild<QLabel *>(ObjectNames::stPanel2)->text(), book.path);

    auto *tray = w.findChild<QSystemTrayIcon *>(ObjectNames::CoolTrayIcon);
    QVERIFY(tray);
    QCOMPARE(tray->toolTip(), u"合同管理"_s);
    // The tray icon exists from construction but stays hidden until the window goes to the tray.
    QVERIFY(!tray->isVisible());

    // Client size from Config.ini.
    QCOMPARE(w.size(), QSize(1000, 700));

    // Placeholders can be swapped for the real panels.
    auto *groups = new QWidget;
    groups->setObjectName(u"groupPanel"_s);
    // Swapping in the real panel removes the placeholder from the window's children and parents
    // the new widget inside the left panel.
    w.setGroupPanel(groups);
    QVERIFY(!w.findChild<QWidget *>(ObjectNames::pnlleftContent));
    QCOMPARE(groups->parentWidget()->objectName(), ObjectNames::pnlleft);
    auto *att = new QWidget;
    w.setAttachmentPage(att);
    QCOMPARE(att->parentWidget()->objectName(), ObjectNames::tsAtt);
}

void TestMainWindow::fileMenu()
{
    ScriptedBookDialogs dialogs;
    MainWindow w({}, &dialogs);
    auto *bar = w.findChild<QMenuBar *>(ObjectNames::bxbarMain);
    QCOMPARE(w.menuBar(), bar);
    QCOMPARE(bar->actions().first()->text(), u"文件(&F)"_s);
    QStringList items;
    for (QAction *a : w.fileMenu()->actions())
        items << (a->isSeparator() ? u"-"_s : a->text() + u"|"_s + a->objectName());
    QCOMPARE(items,
        (QStringList{u"新建合同数据库...|TBXItem38"_s, u"打开合同数据库...|TBXItem37"_s, u"-"_s,
            u"修改密码...|TBXItem39"_s, u"-"_s, u"导出日历...|actExportCalendar"_s, u"-"_s,
            u"退出|BXItemExit"_s}));
    auto *taskBar = w.findChild<QAction *>(ObjectNames::BXItemTaskBar);
    QCOMPARE(taskBar->text(), u"最小化到任务栏"_s);
    QCOMPARE(taskBar->shortcut(), QKeySequence(u"Ctrl+F8"_s));
    auto *exit = w.findChild<QAction *>(ObjectNames::actContExit);
    QCOMPARE(exit->text(), u"退出"_s);
    QVERIFY(w.contractToolBar()->actions().contains(exit));
}

void TestMainWindow::firstRun()
{
    // An empty application folder has no Config.ini, which selects the first-run flow.
    QTemporaryDir appDir;
    AppEnv::setAppDir(appDir.path());
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    const QString path = appDir.filePath(u"新账本.vsk"_s);
    // The scripted new-book answer returns a path without an extension; the window opens it with
    // ".vsk" appended, so "…/name" becomes "…/name.vsk".
    ScriptedBookDialogs::NewBook answer = ScriptedBookDialogs::newBookAnswer(QString(), QString());
    answer.changedPath = appDir.filePath(u"新账本"_s);
    dialogs.newBooks << answer;
    MainWindow w({}, &dialogs);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    QSignalSpy localize(&w, &MainWindow::localizeRequested);
    w.show();
    QVERIFY(w.isVisible());
    // The new-book dialog is called exactly once, tagged with the first-run marker.
    QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew firsttime"_s});
    QCOMPARE(prompts.texts(), QStringList{u"当前密码为空，这样可以直接打开数据。"_s});
    QCOMPARE(w.windowTitle(), u"新账本.vsk - 青杉合同管理"_s);
    QCOMPARE(w.findChild<QLabel *>(ObjectNames::stPanel2)->text(), path);
    QCOMPARE(appState().currentFile, path);
    // A book created on first run is entered as user admin at level 100.
    QCOMPARE(appState().currentUser, u"admin"_s);
    QCOMPARE(appState().currentLevel, 100);
    QVERIFY(w.settingsLoaded());
    QCOMPARE(lists.count(), 1);
    QCOMPARE(localize.count(), 1);
    // Settings are kept in memory until exit, so the file does not exist yet.
    QVERIFY(!QFile::exists(configPath())); // nothing written before exit

    // Closing writes the remembered book plus defaults such as width 800 and BakDays 5, while
    // CheckUpdate and Skin are not written at all.
    w.close();
    QVERIFY(!w.isRunning());
    ConfigIni ini;
    QCOMPARE(ini.readText(u"sfile"_s, u"localfile"_s), path);
    QCOMPARE(ini.readText(u"Path"_s, u"Width"_s), u"800"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakDays"_s), u"5"_s);
    QVERIFY(!ini.hasKey(u"system"_s, u"CheckUpdate"_s));
    QVERIFY(!ini.hasKey(u"View"_s, u"Skin"_s));
}

void TestMainWindow::firstRunCancelled()
{
    QTemporaryDir appDir;
    AppEnv::setAppDir(appDir.path());
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // Cancelling the new-book dialog ends startup before the window is ever shown.
    dialogs.newBooks << ScriptedBookDialogs::cancelNewBook();
    MainWindow w({}, &dialogs);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    w.show();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.isRunning());
    QVERIFY(!w.settingsLoaded());
    QCOMPARE(lists.count(), 0);
    QCOMPARE(dialogs.calls, QStringList{u"TFCreateNew firsttime"_s});
    // The next start runs the first-run flow again; no settings written.
    ConfigIni ini;
    // Only the first-run marker is stored as the remembered file, so the next start asks again.
    QCOMPARE(ini.readText(u"sfile"_s, u"localfile"_s), u"firsttime"_s);
    QVERIFY(!ini.hasKey(u"Path"_s, u"Top"_s));
    QVERIFY(!ini.hasKey(u"Bak"_s, u"BakCount"_s));
}

void TestMainWindow::rememberedFile()
{
    TestBook book(u"remembered.vsk"_s);
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8()
        + "\n[Path]\nTop=30\nLeft=40\nHeight=500\nWidth=700\n"
          "[Remind]\nday=0\n");
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    MainWindow w({}, &dialogs);
    w.show();
    QVERIFY(w.isVisible());
    // The remembered book has no password, so no login dialog and no prompt appear.
    QVERIFY(dialogs.calls.isEmpty());
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(w.windowTitle(), u"remembered.vsk - 青杉合同管理"_s);
    QCOMPARE(w.size(), QSize(700, 500));
    QCOMPARE(appState().settings.remindDay, 30);
}

void TestMainWindow::wrongPasswordOnCommandLine()
{
    TestBook book(u"locked.vsk"_s);
    // storePassword takes the database, the password and the hint shown by the login dialog.
    storePassword(book.db, u"it's"_s, u"hint"_s);
    const QByteArray before = "[Path]\nTop=7\n[Bak]\nBakCount=2\nBakDate=2020-01-01\n";
    writeConfig(before);
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // Two queued login answers: a wrong password, then nullopt for a cancelled dialog.
    dialogs.logins << u"its"_s << std::nullopt; // a wrong try, then 取消
    MainWindow w({book.path}, &dialogs);
    w.show();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.isRunning());
    // The calls list holds a single login entry, with the hint and the book path joined by a bar.
    QCOMPARE(dialogs.calls, QStringList{u"TFLogin hint|"_s + book.path});
    // Each answer produces its own prompt: one after the wrong try, one when the login is
    // abandoned.
    QCOMPARE(prompts.texts(),
        (QStringList{u"当前输入的密码不正确，请重新输入。"_s, u"当前输入的密码不正确，程序将关闭。"_s}));
    QCOMPARE(prompts.last()->caption, QString());
    QCOMPARE(prompts.last()->icon, PromptIcon::Information);
    // Settings stay as they were; only the refused file is remembered.
    ConfigIni ini;
    QCOMPARE(ini.readText(u"Path"_s, u"Top"_s), u"7"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakCount"_s), u"2"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakDate"_s), u"2020-01-01"_s);
    QVERIFY(!ini.hasKey(u"Path"_s, u"Width"_s));
    QCOMPARE(ini.readText(u"sfile"_s, u"localfile"_s), book.path);
}

void TestMainWindow::rightPasswordOnCommandLine()
{
    TestBook book(u"locked.vsk"_s);
    storePassword(book.db, u"it's"_s, u"hint"_s);
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // The exact password, apostrophe included, is accepted with no prompt at all.
    dialogs.logins << u"it's"_s;
    MainWindow w({book.path}, &dialogs);
    w.show();
    QVERIFY(w.isVisible());
    QVERIFY(w.settingsLoaded());
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(w.windowTitle(), u"locked.vsk - 青杉合同管理"_s);
}

void TestMainWindow::commandWordsLeaveConfigAlone_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("configExists");
    // Three words, each tried with and without an existing Config.ini, gives six rows.
    for (const QString &word : {u"createLink"_s, u"deskLink"_s, u"startLink"_s}) {
        QTest::addRow("%s without Config.ini", qPrintable(word)) << word << false;
        QTest::addRow("%s with Config.ini", qPrintable(word)) << word << true;
    }
}

void TestMainWindow::commandWordsLeaveConfigAlone()
{
    QFETCH(QString, word);
    QFETCH(bool, configExists);
    QTemporaryDir appDir;
    AppEnv::setAppDir(appDir.path());
    const QByteArray content = "[View]\nSkin=3\n[sfile]\nlocalfile=/nowhere.vsk\n";
    if (configExists)
        writeConfig(content);
    // With no file this gives an invalid time, which is compared only in rows where the file
    // exists.
    const QDateTime modified = QFileInfo(configPath()).lastModified();

    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // The word is followed by an extra argument, which must not turn it into a file path.
    MainWindow w({word, u"more"_s}, &dialogs);
    QSignalSpy words(&w, &MainWindow::commandWordRequested);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    w.show();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.isRunning());
    // In command-word mode the window only emits the word once and returns: it shows nothing, asks
    // nothing and opens no lists.
    QVERIFY(w.isCommandWordMode());
    QCOMPARE(words.count(), 1);
    QCOMPARE(words.first().first().toString(), word);
    QCOMPARE(lists.count(), 0);
    QVERIFY(dialogs.calls.isEmpty());
    QVERIFY(prompts.shown.isEmpty());
    // The default skin index 10 stays, even though the file stores Skin=3, because the ini is
    // never read.
    QCOMPARE(w.skinIndex(), 10); // not even the skin was read
    QCOMPARE(QFile::exists(configPath()), configExists);
    if (configExists) {
        QCOMPARE(configBytes(), content);
        // Both the content and the modification time are unchanged, so the file was not even
        // rewritten with the same bytes.
        QCOMPARE(QFileInfo(configPath()).lastModified(), modified);
    }
}

void TestMainWindow::commandWordIsCaseSensitive()
{
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // Differing from createLink only in case, the argument is treated as a book path instead of a
    // command word.
    MainWindow w({u"CreateLink"_s}, &dialogs);
    QSignalSpy words(&w, &MainWindow::commandWordRequested);
    w.show();
    // No file of that name: the normal choice opens the remembered book.
    QVERIFY(w.isVisible());
    QVERIFY(!w.isCommandWordMode());
    QCOMPARE(words.count(), 0);
    QCOMPARE(w.windowTitle(), u"test.vsk - 青杉合同管理"_s);
    w.close();
    // The remembered path survives the close because the unknown argument was never opened.
    QCOMPARE(ConfigIni().readText(u"sfile"_s, u"localfile"_s), book.path);
}

void TestMainWindow::pathWithBlanks()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(u"my books"_s));
    TestBook book; // AppDir
    const QString path = home.filePath(u"my books/合同 二.vsk"_s);
    QVERIFY(QFile::copy(book.path, path));
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    // The shell splits an unquoted path at its blanks.
    MainWindow w(path.split(u' '), &dialogs);
    w.show();
    QVERIFY(w.isVisible());
    QVERIFY(dialogs.calls.isEmpty());
    QCOMPARE(w.windowTitle(), u"合同 二.vsk - 青杉合同管理"_s);
    QCOMPARE(appState().currentFile, path);
}

void TestMainWindow::closeWritesBounds()
{
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n[View]\nSkin=2\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    {
        MainWindow w({}, &dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.skinIndex(), 2);
        w.resize(640, 480);
        // A resize may reach the platform window later, so the size is polled.
        QTRY_COMPARE(w.size(), QSize(640, 480));
        w.findChild<QAction *>(ObjectNames::BXItemExit)->trigger();
        QVERIFY(!w.isVisible());
    }
    ConfigIni ini;
    // On exit the window state, the current size, the skin read at startup and a BakCount of 1 are
    // written, and the book is still remembered.
    QCOMPARE(ini.readText(u"Path"_s, u"WindowState"_s), u"wsNormal"_s);
    QCOMPARE(ini.readText(u"Path"_s, u"Width"_s), u"640"_s);
    QCOMPARE(ini.readText(u"Path"_s, u"Height"_s), u"480"_s);
    QCOMPARE(ini.readText(u"View"_s, u"Skin"_s), u"2"_s);
    QCOMPARE(ini.readText(u"Bak"_s, u"BakCount"_s), u"1"_s);
    QCOMPARE(ini.readText(u"sfile"_s, u"localfile"_s), book.path);
}

void TestMainWindow::failedWriteSaidOnceAtExit_data()
{
    QTest::addColumn<bool>("wrongPassword");
    QTest::newRow("settings and remembered book") << false;
    QTest::newRow("remembered book only") << true;
}

void TestMainWindow::failedWriteSaidOnceAtExit()
{
    QFETCH(bool, wrongPassword);
    TestBook book(u"locked.vsk"_s);
    if (wrongPassword)
        storePassword(book.db, u"pw"_s, QString());
    // In the wrong-password row the ini remembers another file, so writing the refused book would
    // change the file.
    const QByteArray before = "[sfile]\nlocalfile="
        + (wrongPassword ? QByteArray("/elsewhere.vsk") : book.path.toUtf8()) + "\n[Path]\nTop=7\n";
    writeConfig(before);
    // A read-only Config.ini makes every write at exit fail.
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::ReadUser);
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    if (wrongPassword)
        dialogs.logins << std::nullopt;
    {
        MainWindow w(wrongPassword ? QStringList{book.path} : QStringList{}, &dialogs);
        // In the wrong-password row the queued nullopt cancels the login, which ends startup
        // before settings load.
        w.show(); // a refused password closes the window here
        QCOMPARE(w.settingsLoaded(), !wrongPassword);
        // close() is still called after a refused start; the failure must be reported once, not
        // once per close.
        w.close();
        QVERIFY(!w.isRunning());
    }
    // Write permission is restored before the checks, so that a failed check does not leave a
    // read-only file behind.
    QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
    const QString said
        = u"设置没有保存到文件“%1”，这次的窗口大小、位置等设置没有记住。\n文件是只读的。"_s.arg(configPath());
    // Exactly one failure prompt naming the ini path, it is the last prompt, it has the error
    // icon, and the file keeps its old bytes.
    QCOMPARE(prompts.texts().count(said), 1);
    QCOMPARE(prompts.lastText(), said);
    QCOMPARE(prompts.last()->icon, PromptIcon::Error);
    QCOMPARE(configBytes(), before);
}

void TestMainWindow::offScreenBoundsPlacedOnScreen_data()
{
    // The window is 700 x 500; the offscreen screen's available area is
    // checked at run time, these rows assume it starts at 0,0 and is at
    // least 800 x 600.
    QTest::addColumn<QPoint>("stored"); // left, top
    QTest::addColumn<bool>("placed");   // moved onto the screen
    QTest::newRow("on the screen") << QPoint(40, 30) << false;
    // With a width of 700 and left at -500, 200 pixels stay on the screen, which is enough to keep
    // the stored place.
    QTest::newRow("left, title bar partly shown") << QPoint(-500, 30) << false;
    QTest::newRow("another monitor to the right") << QPoint(5000, 30) << true;
    QTest::newRow("another monitor to the left") << QPoint(-3000, 30) << true;
    // At left -650 only 50 pixels remain visible, so the window is moved onto the screen.
    QTest::newRow("left, only a sliver shown") << QPoint(-650, 30) << true;
    QTest::newRow("title bar above the screen") << QPoint(40, -200) << true;
    QTest::newRow("below the screen") << QPoint(40, 4000) << true;
}

void TestMainWindow::offScreenBoundsPlacedOnScreen()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, placed);
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n[Path]\nTop=" + QByteArray::number(stored.y())
        + "\nLeft=" + QByteArray::number(stored.x()) + "\nHeight=500\nWidth=700\n");
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The rows rely on this screen area; the check fails early instead of giving misleading
    // results.
    QVERIFY(avail.contains(QRect(0, 0, 800, 600)));
    ScriptedPrompts prompts;
    ScriptedBookDialogs dialogs;
    {
        MainWindow w({}, &dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The stored Left and Top are compared with the frame position, title bar included, not
        // with the client area.
        const QRect frame = w.frameGeometry();
        QCOMPARE(w.size(), QSize(700, 500));
        if (placed) {
            // The whole client area is on the screen, title bar included.
            QVERIFY2(avail.contains(w.geometry()) && avail.contains(frame.topLeft()),
                qPrintable(u"%1,%2"_s.arg(frame.left()).arg(frame.top())));
        } else {
            QCOMPARE(frame.topLeft(), stored);
        }
        w.close();
    }
    // Not moved by the user: the stored place stays for the screen it belongs to.
    ConfigIni ini;
    // An automatic placement is not written back, so the stored coordinates stay as they were.
    QCOMPARE(ini.readInt(u"Path"_s, u"Left"_s, 0), stored.x());
    QCOMPARE(ini.readInt(u"Path"_s, u"Top"_s, 0), stored.y());

    // Moved by the user: the new place is stored.
    {
        MainWindow w({}, &dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.move(20, 10);
        // Moving is applied by the window system later, so the frame position is polled.
        QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(20, 10));
        w.close();
    }
    ConfigIni again;
    QCOMPARE(again.readInt(u"Path"_s, u"Left"_s, 0), 20);
    QCOMPARE(again.readInt(u"Path"_s, u"Top"_s, 0), 10);
    // Neither window, placed or moved, showed a prompt.
    QVERIFY(prompts.shown.isEmpty());
}

void TestMainWindow::secondShowingRepeatsNothing()
{
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    QSignalSpy finished(&w, &MainWindow::startupFinished);
    w.show();
    w.hide();
    // Startup runs only on the first show, so hiding and showing again emits neither signal a
    // second time.
    w.show();
    QVERIFY(w.isVisible());
    QCOMPARE(lists.count(), 1);
    QCOMPARE(finished.count(), 1);
}

void TestMainWindow::timersFireOnce()
{
    TestBook book;
    // Remind View=1 is what the reminder signal is expected to carry as true.
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n[Remind]\nView=1\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    struct Expect {
        const char *name;
        int interval;
    };
    // Before show() each timer already exists with its interval and single-shot mode but has not
    // been started.
    for (const Expect &e : {Expect{"tmrUp", 5000}, Expect{"tmrBak", 5000}, Expect{"tmrRemind", 2000}}) {
        auto *t = w.findChild<QTimer *>(QLatin1String(e.name));
        QVERIFY(t);
        QVERIFY(!t->isActive());
        QCOMPARE(t->interval(), e.interval);
        QVERIFY(t->isSingleShot());
    }
    QSignalSpy up(&w, &MainWindow::updateCheckDue);
    QSignalSpy bak(&w, &MainWindow::backupCheckDue);
    QSignalSpy remind(&w, &MainWindow::reminderDue);
    w.show();
    for (const char *name : {"tmrUp", "tmrBak", "tmrRemind"}) {
        auto *t = w.findChild<QTimer *>(QLatin1String(name));
        QVERIFY(t->isActive());
        // Shortening the intervals to 1 ms lets the pending shots fire without waiting seconds.
        t->setInterval(1);
    }
    QTRY_COMPARE(remind.count(), 1);
    QTRY_COMPARE(up.count(), 1);
    QTRY_COMPARE(bak.count(), 1);
    // The reminder signal carries true, matching View=1 in the ini.
    QCOMPARE(remind.first().first().toBool(), true);
    // Single-shot and stopped: none of them can fire again.
    for (const char *name : {"tmrUp", "tmrBak", "tmrRemind"})
        QVERIFY(!w.findChild<QTimer *>(QLatin1String(name))->isActive());
    // A total of 3 means no timer fired more than once.
    QCOMPARE(up.count() + bak.count() + remind.count(), 3);
}

void TestMainWindow::noTrayKeepsTaskBarWindow()
{
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    // Under the offscreen platform no system tray is reported.
    QVERIFY(!w.trayAvailable()); // offscreen has no tray
    w.show();
    // Without a tray the task-bar action only minimises, and the window stays visible.
    w.findChild<QAction *>(ObjectNames::BXItemTaskBar)->trigger();
    // A hide to the tray would be posted after the state change: deliver it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(w.isVisible());
    QVERIFY(w.isMinimized());
    QVERIFY(!w.findChild<QSystemTrayIcon *>(ObjectNames::CoolTrayIcon)->isVisible());
    w.setWindowState(Qt::WindowNoState);
    // Minimising by hand without a tray also keeps the window visible.
    w.showMinimized();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY(w.isVisible());
}

void TestMainWindow::trayRoundTrip()
{
    TestBook book;
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    // Forces tray mode on, so hiding to the tray can be exercised on a platform without one.
    w.setTrayAvailable(true);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    w.show();
    auto *tray = w.findChild<QSystemTrayIcon *>(ObjectNames::CoolTrayIcon);
    w.findChild<QAction *>(ObjectNames::BXItemTaskBar)->trigger();
    // Going to the tray hides the window and shows the icon; restoring reverses both.
    QVERIFY(!w.isVisible());
    QVERIFY(tray->isVisible());
    w.restoreFromTray();
    QVERIFY(w.isVisible());
    QVERIFY(!tray->isVisible());
    // Minimising goes to the tray too.
    w.setWindowState(Qt::WindowMinimized);
    // A minimise hides the window only once the state change is handled, so this is polled.
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(tray->isVisible());
    w.restoreFromTray();
    QVERIFY(w.isVisible());
    QVERIFY(!w.isMinimized());
    // Tray round trips never rerun startup, so the lists were opened only once.
    QCOMPARE(lists.count(), 1);
}

void TestMainWindow::linkPanelOpensWebSite()
{
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    QTest::mouseClick(w.findChild<QLabel *>(ObjectNames::Panel2), Qt::LeftButton);
    // The click opens exactly one URL through ScriptedPrompts, which records it instead of
    // launching a browser.
    QCOMPARE(prompts.openedUrls, QList<QUrl>{QUrl(u"http://www.veskcont.com"_s)});
}

void TestMainWindow::openBookFromMenu()
{
    TestBook other(u"other.vsk"_s);
    TestBook book(u"first.vsk"_s); // AppDir
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    w.show();
    QCOMPARE(w.windowTitle(), u"first.vsk - 青杉合同管理"_s);
    // Queues the file that the open dialog returns when the menu action asks for one.
    prompts.answer(other.path);
    w.findChild<QAction *>(ObjectNames::TBXItem37)->trigger();
    QCOMPARE(w.windowTitle(), u"other.vsk - 青杉合同管理"_s);
    // One request from startup and one from the menu open.
    QCOMPARE(lists.count(), 2);
    QCOMPARE(appState().currentFile, other.path);
    QCOMPARE(w.findChild<QLabel *>(ObjectNames::stPanel2)->text(), other.path);
    // Cancelled open dialog: nothing happens.
    prompts.cancel();
    w.findChild<QAction *>(ObjectNames::TBXItem37)->trigger();
    // A cancelled dialog leaves the count at 2, the title and the current file unchanged.
    QCOMPARE(lists.count(), 2);
    w.close();
    // Exit remembers the book opened last, not the one opened at startup.
    QCOMPARE(ConfigIni().readText(u"sfile"_s, u"localfile"_s), other.path);
}

void TestMainWindow::openBookWrongPassword()
{
    TestBook other(u"other.vsk"_s);
    storePassword(other.db, u"secret"_s, QString());
    TestBook book(u"first.vsk"_s);
    writeConfig("[sfile]\nlocalfile=" + book.path.toUtf8() + "\n");
    ScriptedBookDialogs dialogs;
    ScriptedPrompts prompts;
    MainWindow w({}, &dialogs);
    QSignalSpy lists(&w, &MainWindow::openListsRequested);
    w.show();
    // Queued after show(); the startup book has no password, so this cancel answer is left for the
    // menu open.
    dialogs.logins << std::nullopt;
    prompts.answer(other.path);
    w.findChild<QAction *>(ObjectNames::TBXItem37)->trigger();
    // A refused login shows an error prompt and keeps the first book open, without another lists
    // request.
    QCOMPARE(prompts.lastText(), u"密码错误不能被打开"_s);
    QCOMPARE(w.windowTitle(), u"first.vsk - 青杉合同管理"_s);
    QCOMPARE(lists.count(), 1);
    QCOMPARE(appState().currentFile, book.path);
}

// Creates the application object and runs every private slot; the moc include is needed because
// the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
