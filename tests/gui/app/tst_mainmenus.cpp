// The composed main window's commands: every menu, toolbar and the group
// tree menu in order with their shortcuts; help, the web commands, the
// about box and the skins.

#include "app/AboutBox.h"
#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/HelpCommands.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "app/SkinStore.h"
#include "core/data/ScriptedBookDialogs.h"
#include "groups/GroupTreePanel.h"
#include "help/HelpWindow.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include "views/ColumnSettingsDialog.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/RecordLists.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// "caption", "caption\tshortcut", "-" for a separator, and a submenu as
// "caption > item, item".
QStringList entries(const QList<QAction *> &actions)
{
    // Turns a list of actions into text so that a whole menu or toolbar can be compared with one
    // QStringList. Separators are tested before visibility, so even a hidden separator still shows
    // up as "-".
    QStringList out;
    for (QAction *a : actions) {
        if (a->isSeparator()) {
            out << u"-"_s;
            continue;
        }
        // Hidden commands are dropped, so the expected lists contain only what the user can see.
        if (!a->isVisible())
            continue;
        QString text = a->text();
        // Only the action's primary shortcut goes in, after a tab, as in "刷新\tF5".
        if (!a->shortcut().isEmpty())
            text += u"\t"_s + a->shortcut().toString();
        // Submenus recurse: their entries are joined with ", " after " > ", giving for example
        // "建立快捷方式 > 桌面, 开始菜单, 快速启动栏". A deeper submenu would nest inside the same string.
        if (a->menu())
            text += u" > "_s + entries(a->menu()->actions()).join(u", "_s);
        out << text;
    }
    return out;
}
} // namespace

// Each test builds its own book and window through start(). cleanup() then takes away the window,
// the skin and any window left open, so the next test starts from the desktop style.
class TestMainMenus : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole test case. It points HOME and XDG_CONFIG_HOME into m_home, so any
    // path built from these variables lands in the temporary directory and not in the real home.
    void initTestCase();
    void init();
    void cleanup();
    void menuBarInOrder_data();
    void menuBarInOrder();
    void toolBarsInOrder_data();
    void toolBarsInOrder();
    void helpKeyOpensOneHelpWindow();
    void webCommandsOpenTheirAddresses_data();
    void webCommandsOpenTheirAddresses();
    void aboutBoxFreshWithVersion();
    void storedSkinLoadedNothingTicked();
    void chosenSkinWrittenAtExit_data();
    void chosenSkinWrittenAtExit();
    void everyCommandReachableInEverySkin_data();
    void everyCommandReachableInEverySkin();
    void calendarExportedFromTheFileMenu();
    void contractListToPdfFromTheFileMenu();

private:
    void start(const QByteArray &config = {});
    void writeConfig(const QByteArray &content) const;

    // This is a member, so it lives for the whole run and is shared by every test.
    QTemporaryDir m_home;
    std::unique_ptr<TestBook> m_book;
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    // start() sets this. The test never deletes it; cleanup() resets only the window and the book.
    MainComposer *m_composer = nullptr;
};

void TestMainMenus::initTestCase()
{
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(u".config"_s).toUtf8());
}

void TestMainMenus::init()
{
    // Global state goes back to its default, so nothing an earlier test set carries over.
    appState() = AppState();
    // tmrUp fires in any test that runs long enough: never towards the internet.
    AppEnv::setUpdateServer(u"http://127.0.0.1:9/"_s);
}

void TestMainMenus::cleanup()
{
    // The window goes before the book it was opened on.
    m_window.reset();
    m_book.reset();
    // Skins change the style sheet and palette of the whole application. Without this reset, a
    // later test would start in the last skin a test chose.
    SkinStore::apply(SkinStore::noSkin);
    // Closes whatever is still on screen, such as a help window or dialog left open by a test that
    // failed midway.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

void TestMainMenus::writeConfig(const QByteArray &content) const
{
    // The file goes into the application directory that the current TestBook set up, so it must be
    // written after m_book is made, as start() does. A failing QVERIFY here returns only from this
    // helper.
    QFile f(AppEnv::appDir() + u"Config.ini"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TestMainMenus::start(const QByteArray &config)
{
    // The book comes first because writeConfig() writes into the directory it provides.
    m_book = std::make_unique<TestBook>();
    if (!config.isEmpty())
        writeConfig(config);
    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    // The book path is given as if on the command line. Scripted book dialogs answer in place of a
    // user.
    m_window = std::make_unique<MainWindow>(QStringList{m_book->path}, m_dialogs.get());
    m_composer = new MainComposer(*m_window);
    // A failure returns only from start(), but QTest still marks the test as failed.
    QVERIFY(m_window->runStartup());
}

void TestMainMenus::menuBarInOrder_data()
{
    // Each row gives one top-level menu by its caption, plus the entries() text expected for its
    // items in order.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("文件") << u"文件(&F)"_s
                        << QStringList{u"新建合同数据库..."_s, u"打开合同数据库..."_s, u"-"_s, u"修改密码..."_s,
                                       u"-"_s, u"备份数据库..."_s, u"-"_s, u"导入合同..."_s, u"导出日历..."_s,
                                       u"打印..."_s, u"导出PDF..."_s, u"连接服务器账本..."_s, u"复制账本..."_s, u"-"_s, u"退出"_s};
    QTest::newRow("编辑") << u"编辑(&E)"_s
                        << QStringList{u"刷新\tF5"_s, u"-"_s, u"增加\tIns"_s, u"编辑\tEnter"_s, u"删除\tDel"_s};
    QTest::newRow("视图") << u"视图(&V)"_s << QStringList{u"最小化到任务栏\tCtrl+F8"_s, u"合同概览"_s};
    QTest::newRow("设置") << u"设置(&S)"_s
                        << QStringList{u"皮肤 > 取消皮肤, LE4黑, LE4蓝, Longhorn, Vista黑, Vista白"_s,
                                       u"字典设置"_s, u"-"_s, u"设置提醒天数"_s, u"开机检查更新"_s, u"-"_s,
                                       u"桌面通知"_s};
    QTest::newRow("工具") << u"工具(&T)"_s
                        << QStringList{u"建立快捷方式 > 桌面, 开始菜单, 快速启动栏"_s, u"重建文件关联"_s};
    QTest::newRow("帮助") << u"帮助(&H)"_s
                        << QStringList{u"系统帮助\tF1"_s, u"-"_s, u"访问主页"_s, u"反馈问题"_s, u"访问论坛"_s,
                                       u"-"_s, u"定制软件"_s, u"-"_s, u"在线更新"_s, u"-"_s, u"关于..."_s};
}

void TestMainMenus::menuBarInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    ScriptedPrompts user;
    start();
    QMenuBar *bar = m_window->menuBar();
    QCOMPARE(bar->objectName(), ObjectNames::bxbarMain);
    QStringList titles;
    for (QAction *a : bar->actions())
        titles << a->text();
    // The order of the six titles is checked on every row, whichever menu the row is about.
    QCOMPARE(titles, (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s, u"视图(&V)"_s, u"设置(&S)"_s, u"工具(&T)"_s,
                                  u"帮助(&H)"_s}));
    QAction *found = nullptr;
    // If two titles matched, the last one would win.
    for (QAction *a : bar->actions())
        if (a->text() == menu)
            found = a;
    QVERIFY(found && found->menu());
    QCOMPARE(entries(found->menu()->actions()), items);
}

void TestMainMenus::toolBarsInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    const QString exportMenu = u"导出 > 导出成Excel, 导出成Html, 导出成Text"_s;
    // Toolbars are found by object name. The "group menu" row is a popup QMenu and not a toolbar,
    // which is why the test falls back to a menu.
    QTest::newRow("contracts") << ObjectNames::SpTBXToolbar1
                               << QStringList{u"增加\tIns"_s, u"编辑\tEnter"_s, u"删除\tDel"_s, u"刷新"_s, u"高级查询"_s, u"-"_s,
                                              u"设置 > 设置查询, 设置表格, 自动调整列宽"_s, exportMenu, u"-"_s,
                                              u"退出"_s, u"-"_s, u"合同概览"_s};
    QTest::newRow("payments") << ObjectNames::SpTBXToolbar3
                              << QStringList{u"增加\tIns"_s, u"编辑\tEnter"_s, u"删除\tDel"_s, u"刷新"_s, u"高级查询"_s, u"-"_s,
                                             u"设置 > 设置查询, 设置表格, 自动调整列宽"_s, exportMenu};
    QTest::newRow("attachments") << ObjectNames::bxbarAtt
                                 << QStringList{u"添加\tIns"_s, u"删除\tDel"_s, u"打开"_s, u"另存为"_s};
    QTest::newRow("groups") << ObjectNames::bxbarSort
                            << QStringList{u"添加分组"_s, u"添加子分组"_s, u"删除分组"_s, u"编辑分组"_s,
                                           u"刷新分组"_s, u"向下移动"_s, u"向上移动"_s};
    QTest::newRow("group menu") << ObjectNames::pmSort
                                << QStringList{u"刷新分组"_s, u"-"_s, u"添加子分组"_s, u"添加分组"_s,
                                               u"编辑分组"_s, u"-"_s, u"删除分组"_s, u"-"_s, u"全部收起"_s,
                                               u"-"_s, u"向上移动"_s, u"向下移动"_s, u"设置权限"_s};
}

void TestMainMenus::toolBarsInOrder()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    ScriptedPrompts user;
    start();
    QWidget *holder = m_window->findChild<QToolBar *>(name);
    if (!holder)
        holder = m_window->findChild<QMenu *>(name);
    QVERIFY2(holder, qPrintable(name));
    QCOMPARE(entries(holder->actions()), items);
    // Every toolbar command shows its picture (the icon-only ones need it).
    if (qobject_cast<QToolBar *>(holder))
        for (QAction *a : holder->actions())
            if (!a->isSeparator())
                QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
}

void TestMainMenus::helpKeyOpensOneHelpWindow()
{
    ScriptedPrompts user;
    start();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // HelpWindow::openWindow() gives the open help window, or null; before F1 there must be none.
    QVERIFY(!HelpWindow::openWindow());
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    QPointer<HelpWindow> help = HelpWindow::openWindow();
    QVERIFY(help);
    QCOMPARE(help->windowTitle(), u"help"_s);
    // F1 again, from the main window, while the help window is open: nothing.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    // Counting visible top-level windows titled "help" catches a second window even if
    // openWindow() only remembered one of them.
    int helpWindows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        helpWindows += w->isVisible() && w->windowTitle() == u"help"_s;
    QCOMPARE(helpWindows, 1);
    QCOMPARE(HelpWindow::openWindow(), help.data());
    help->close();
    // The QPointer goes null only once the window is destroyed, so closing must delete it. QTRY
    // waits for that deletion.
    QTRY_VERIFY(!help);
    QVERIFY(user.texts().isEmpty());
}

void TestMainMenus::webCommandsOpenTheirAddresses_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("url");
    // Each row gives an action's object name and the one URL that triggering it must hand to the
    // desktop. ScriptedPrompts records that URL instead of opening it.
    QTest::newRow("访问主页") << ObjectNames::BXItemWebSite << u"http://www.veskcont.com"_s;
    QTest::newRow("反馈问题") << ObjectNames::BXItemSendQuestion << u"mailto:support@veskcont.com"_s;
    QTest::newRow("访问论坛") << ObjectNames::BXItemWebBBS << u"http://www.veskcont.com/bbs"_s;
    QTest::newRow("定制软件") << ObjectNames::BXItemCostom << u"http://www.veskcont.com/custom/custom.html"_s;
}

void TestMainMenus::webCommandsOpenTheirAddresses()
{
    QFETCH(QString, action);
    QFETCH(QString, url);
    ScriptedPrompts user;
    start();
    auto *a = m_window->findChild<QAction *>(action);
    QVERIFY(a);
    a->trigger();
    // Exactly one URL, with no prompt shown.
    QCOMPARE(user.openedUrls, QList<QUrl>{QUrl(url)});
    QVERIFY(user.texts().isEmpty());
}

void TestMainMenus::aboutBoxFreshWithVersion()
{
    ScriptedPrompts user;
    start();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QList<QPointer<AboutBox>> seen;
    // Two rounds show that each trigger builds a new box and that closing it destroys the old one.
    for (int round = 0; round < 2; ++round) {
        // The box is modal: look at it and close it from inside its loop.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<AboutBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen << box;
            QCOMPARE(box->objectName(), ObjectNames::TAboutBox);
            QCOMPARE(box->size(), QSize(490, 417));
            QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
            QCOMPARE(box->versionLabel()->text(), u"2.8.2.0"_s);
            QCOMPARE(box->frameGeometry().center(), m_window->frameGeometry().center());
            QVERIFY(box->closeButton()->isDefault());
            QCOMPARE(box->closeButton()->text(), u"关闭"_s);
            QCOMPARE(box->webLink()->toolTip(), u"访问青杉软件"_s);
            // The links hand their own text to the desktop.
            emit box->webLink()->linkActivated(u"http://www.veskcont.com"_s);
            emit box->mailLink()->linkActivated(u"mailto:support@veskcont.com"_s);
            box->closeButton()->click();
        });
        m_window->findChild<QAction *>(ObjectNames::BXItemAbout)->trigger();
        // Runs pending deleteLater deletions, so the QPointer in seen turns null if closing
        // scheduled the box's deletion.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(seen.size(), round + 1);
        QVERIFY(!seen.last()); // closing destroyed it
    }
    // Two links over two rounds make four URLs. Index 1 is the mail link of the first round, since
    // the web link is sent first.
    QCOMPARE(user.openedUrls.size(), 4);
    QCOMPARE(user.openedUrls.at(1), QUrl(u"mailto:support@veskcont.com"_s));
}

void TestMainMenus::storedSkinLoadedNothingTicked()
{
    ScriptedPrompts user;
    const QColor desktopLink = QApplication::palette().color(QPalette::Link);
    // The stored skin 3 is applied at start-up, yet the loop below expects no skin item to be
    // ticked.
    start("[View]\nSkin=3\n");
    QCOMPARE(m_window->skinIndex(), 3);
    // Links in help pages and labels stay readable on the dark skin.
    QVERIFY(QApplication::palette().color(QPalette::Link).lightness() > 150);
    QCOMPARE(SkinStore::active(), 3);
    QCOMPARE(qApp->styleSheet(), SkinStore::styleSheet(3));
    QVERIFY(!qApp->styleSheet().isEmpty());
    auto *menu = m_window->findChild<QMenu *>(ObjectNames::mnuSkin);
    QVERIFY(menu);
    for (QAction *a : menu->actions()) {
        QVERIFY(a->isCheckable());
        QVERIFY2(!a->isChecked(), qPrintable(a->text()));
    }
    // The items form one radio group.
    m_window->findChild<QAction *>(ObjectNames::BXItemSkin0)->trigger();
    m_window->findChild<QAction *>(ObjectNames::BXItemSkin4)->trigger();
    QStringList ticked;
    for (QAction *a : menu->actions())
        if (a->isChecked())
            ticked << a->text();
    QCOMPARE(ticked, QStringList{u"Vista白"_s});
    QCOMPARE(qApp->styleSheet(), SkinStore::styleSheet(4));
    m_window->findChild<QAction *>(ObjectNames::BXItemNoskin)->trigger();
    QVERIFY(qApp->styleSheet().isEmpty());
    // No skin gives back the link colour captured before start-up, and skinIndex() reports 10.
    QCOMPARE(QApplication::palette().color(QPalette::Link), desktopLink);
    QCOMPARE(m_window->skinIndex(), 10);
}

void TestMainMenus::chosenSkinWrittenAtExit_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("chosen"); // object name, empty for none
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("shown");
    // Columns are the stored value, the action to choose, the value Config.ini holds after exit,
    // and the index shown. Stored 7 is shown as 10 (no skin), but with nothing chosen it is
    // written back as 7 unchanged.
    QTest::newRow("LE4蓝") << QByteArray("3") << ObjectNames::BXItemSkin1 << u"1"_s << 1;
    QTest::newRow("取消皮肤") << QByteArray("3") << ObjectNames::BXItemNoskin << u"10"_s << 10;
    QTest::newRow("nothing chosen keeps the stored value") << QByteArray("2") << QString() << u"2"_s << 2;
    QTest::newRow("out of range means no skin") << QByteArray("7") << QString() << u"7"_s << 10;
    QTest::newRow("LE4黑 from none") << QByteArray("10") << ObjectNames::BXItemSkin0 << u"0"_s << 0;
}

void TestMainMenus::chosenSkinWrittenAtExit()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(int, shown);
    ScriptedPrompts user;
    start("[View]\nSkin=" + stored + "\n");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (!chosen.isEmpty())
        m_window->findChild<QAction *>(chosen)->trigger();
    QCOMPARE(m_window->skinIndex(), shown);
    QCOMPARE(SkinStore::active(), shown);
    QCOMPARE(qApp->styleSheet(), SkinStore::styleSheet(shown));
    // The exit command writes the skin to Config.ini, and a fresh ConfigIni reads it back.
    m_window->findChild<QAction *>(ObjectNames::BXItemExit)->trigger();
    QCOMPARE(ConfigIni().readText(u"View"_s, u"Skin"_s), written);
    QVERIFY(user.texts().isEmpty());
}

void TestMainMenus::everyCommandReachableInEverySkin_data()
{
    QTest::addColumn<int>("skin");
    // One row per entry in the skin menu, named by its caption and carrying its skin number.
    for (const SkinStore::Item &item : SkinStore::menuItems())
        QTest::newRow(qPrintable(item.caption)) << item.number;
}

// At 800 x 600 the contract toolbar overflows: its arrow must show and
// stand out from its face. "查找设置" fits its whole tool bar.
void TestMainMenus::everyCommandReachableInEverySkin()
{
    QFETCH(int, skin);
    ScriptedPrompts user;
    start("[View]\nSkin=" + QByteArray::number(skin) + "\n");
    QCOMPARE(SkinStore::active(), skin);
    // At this size the contract toolbar overflows, so its extension arrow has to appear.
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    auto *bar = m_window->findChild<QToolBar *>(ObjectNames::SpTBXToolbar1);
    QVERIFY(bar);
    auto *arrow = bar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    QVERIFY(arrow);
    QTRY_VERIFY(arrow->isVisible());
    QVERIFY2(arrow->width() >= 12, qPrintable(QString::number(arrow->width())));
    const QImage shot = arrow->grab().toImage();
    // The face is the commonest colour; the arrow is what differs from it clearly.
    QHash<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    QRgb face = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(face))
            face = it.key();
    int marked = 0;
    // A two-pixel border is skipped so the frame does not count. A pixel is marked when its gray
    // level differs from the face's by more than 90: with a face gray of 200, a pixel at 100
    // counts, one at 150 does not. At least 8 marked pixels are required.
    for (int y = 2; y < shot.height() - 2; ++y)
        for (int x = 2; x < shot.width() - 2; ++x)
            marked += qAbs(qGray(shot.pixel(x, y)) - qGray(face)) > 90;
    QVERIFY2(marked >= 8, qPrintable(u"%1 arrow pixels"_s.arg(marked)));

    // The search-mode column dialog on the contract table. Each of its toolbar buttons must be
    // visible and lie inside the toolbar, and the overflow arrow must be absent or hidden.
    ColumnSettingsDialog search(DataModule::instance().bookDb(), u"Contract"_s, ColumnSettings::Mode::Search, m_window.get());
    search.show();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    auto *tools = search.findChild<QToolBar *>(ObjectNames::tbSetGrid);
    QVERIFY(tools);
    QCOMPARE(search.windowTitle(), u"查找设置"_s);
    for (QAction *a : tools->actions()) {
        QWidget *button = tools->widgetForAction(a);
        QVERIFY2(button && button->isVisible(), qPrintable(a->text()));
        QVERIFY2(tools->rect().contains(button->geometry()), qPrintable(a->text()));
    }
    auto *more = tools->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s);
    QVERIFY(!more || !more->isVisible());
}

void TestMainMenus::calendarExportedFromTheFileMenu()
{
    ScriptedPrompts user;
    start();
    // One contract with an end date, and no plan installments, gives the counts 1 and 0 in the
    // message.
    m_book->addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContEnd"_s, u"2030-01-01"_s}, {u"RangeEdit"_s, 0}});
    auto *command = m_window->findChild<QAction *>(ObjectNames::actExportCalendar);
    QVERIFY(command);
    const QString path = m_book->filePath(u"日历.ics"_s);
    user.clear();
    // The queued answer is the path the save dialog returns.
    user.answer(path);
    command->trigger();
    QVERIFY(QFile::exists(path));
    QCOMPARE(user.shown.last().text, u"日历已导出：1 个合同到期日，0 期收付款计划。"_s);
    // Cancelled: nothing written, nothing said.
    user.clear();
    // An empty answer cancels the save dialog. The only thing shown is then the dialog itself,
    // with no message after it.
    user.answer(QString());
    command->trigger();
    QCOMPARE(user.shown.size(), 1); // only the file dialog
}

// The list as shown, every row of it: a list still being read is read to
// its end first.
void TestMainMenus::contractListToPdfFromTheFileMenu()
{
    ScriptedPrompts user;
    start();
    // The start-up checks would ask their questions while the pages are made.
    for (const QString &timer : {ObjectNames::tmrBak, ObjectNames::tmrRemind, ObjectNames::tmrUp})
        m_window->findChild<QTimer *>(timer)->stop();
    {
        // One transaction commits all 2600 inserts at once.
        Transaction tx(m_book->db);
        for (int i = 0; i < 2600; ++i)
            m_book->db.exec(u"INSERT INTO Contract (ID, ContNumber, ContTotal, RangeEdit) VALUES (?, ?, 1, 0)"_s,
                            {u"C%1"_s.arg(i), u"N%1"_s.arg(i)});
        tx.commit();
    }
    ContractLists *lists = m_composer->lists();
    // The result callback is ignored. Right after this call the list must still be loading, as the
    // next check requires.
    lists->showContracts(RecordLists::allContracts(100), [](int) {});
    GridModel *model = lists->contractGrid()->gridModel();
    QVERIFY(model->isLoading());
    const QString path = m_book->filePath(u"合同列表.pdf"_s);
    user.clear();
    user.answer(path);
    auto *command = m_window->findChild<QAction *>(ObjectNames::actListPdf);
    QVERIFY(command);
    command->trigger();
    // The export reads the list to its end before writing, so loading is over and all 2600 rows
    // are there.
    QVERIFY(!model->isLoading());
    QCOMPARE(model->rowCount(), 2600);
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with "%PDF-".
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    QCOMPARE(user.shown.size(), 1); // only the file dialog
}

// QTEST_MAIN builds the application and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainMenus)
#include "tst_mainmenus.moc"
