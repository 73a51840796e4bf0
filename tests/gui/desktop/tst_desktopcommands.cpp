#include "desktop/DesktopCommands.h"
#include "support/TestScripts.h"
#include "desktop/DesktopIntegration.h"
#include "app/ObjectNames.h"

#include "app/AppState.h"
#include "support/ScriptedPrompts.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDesktopCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menu();
    void association_data();
    void association();
    void startMenu_data();
    void startMenu();
    void desktopAndQuickLaunch();
    void startupCheck();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // pkexec's behaviour; the program stub exits with programExit.
    void setElevation(const QByteArray &pkexec, int programExit);
    QString userEntry() const { return path(u"home/.local/share/applications/veskcont.desktop"_s); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
    QString m_exe;
};

void TestDesktopCommands::initTestCase() { m_path = qgetenv("PATH"); }

void TestDesktopCommands::init()
{
    appState() = AppState();
    appState().settings.dlgCloseTime = 7;
    m_dir = std::make_unique<QTemporaryDir>();
    useTemporaryDesktop(QDir(m_dir->path()), m_path);
    writeScript(path(u"bin/xdg-user-dir"_s), "echo \"" + path(u"home/Desktop"_s).toUtf8() + "\"\n");
    m_exe = path(u"veskcont"_s);
}

void TestDesktopCommands::setElevation(const QByteArray &pkexec, int programExit)
{
    writeScript(path(u"bin/pkexec"_s), pkexec);
    writeScript(
        m_exe, "echo \"$1\" >> \"" + path(u"ran"_s).toUtf8() + "\"\nexit " + QByteArray::number(programExit) + "\n");
}

void TestDesktopCommands::menu()
{
    QWidget window;
    DesktopCommands commands(&window, m_exe);
    QMenu tools;
    commands.fillMenu(&tools);
    auto *links = tools.findChild<QMenu *>(ObjectNames::mnuShortcuts);
    QVERIFY(links);
    QStringList texts;
    for (QAction *a : links->actions())
        texts << a->objectName() + u'=' + a->text();
    QCOMPARE(texts, (QStringList{u"tbxtm4=桌面"_s, u"tbxtm3=开始菜单"_s, u"tbxtm2=快速启动栏"_s}));
    QCOMPARE(tools.actions().last(), commands.associationAction());
    QCOMPARE(commands.associationAction()->text(), u"重建文件关联"_s);
}

// pkexec stub, the program's exit, files a package installed -> message,
// user files written, associated, elevated copy started
void TestDesktopCommands::association_data()
{
    QTest::addColumn<QByteArray>("pkexec");
    QTest::addColumn<int>("programExit");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("userFiles");
    QTest::addColumn<bool>("associated");
    QTest::addColumn<bool>("elevated");
    const QByteArray run = "exec \"$@\"\n";
    QTest::newRow("elevated copy associated") << run << 0 << false << u"关联成功"_s << false << true << true;
    QTest::newRow("elevated copy failed")
        << run << 1 << false << DesktopCommands::associationFailedText() << false << false << true;
    QTest::newRow("declined: done for this user")
        << QByteArray("exit 126\n") << 0 << false << u"关联成功"_s << true << true << false;
    QTest::newRow("other elevation failure")
        << QByteArray("exit 4\n") << 0 << false << DesktopCommands::elevationFailedText() << false << false << false;
    QTest::newRow("installed package: only the user's default")
        << run << 0 << true << u"关联成功"_s << false << true << false;
}

void TestDesktopCommands::association()
{
    QFETCH(QByteArray, pkexec);
    QFETCH(int, programExit);
    QFETCH(bool, installed);
    QFETCH(bool, userFiles);
    QFETCH(bool, associated);
    QFETCH(bool, elevated);
    setElevation(pkexec, programExit);
    if (installed) {
        DesktopIntegration package(m_exe, QFINDTESTDATA("../../../resources/app/veskcont.png"));
        package.setSystemDataDir(path(u"usr/share"_s));
        QVERIFY(package.writeAssociation(DesktopIntegration::Scope::AllUsers));
    }
    ScriptedPrompts prompts;
    QWidget window;
    DesktopCommands commands(&window, m_exe);
    commands.associationAction()->trigger();
    QTEST(prompts.texts().value(0), "text");
    // Advice that holds here, under the first line "关联失败".
    if (prompts.texts().value(0) == DesktopCommands::associationFailedText()) {
        QVERIFY(prompts.texts().value(0).startsWith(u"关联失败\r\n"_s));
        QVERIFY(!prompts.texts().value(0).contains(u"win"_s, Qt::CaseInsensitive));
    }
    QCOMPARE(prompts.texts().size(), 1);
    QCOMPARE(prompts.last()->caption, QString());
    QCOMPARE(QFileInfo::exists(userEntry()), userFiles);
    QCOMPARE(QFileInfo::exists(path(u"home/.local/share/mime/packages/veskcont.xml"_s)), userFiles);
    QCOMPARE(DesktopIntegration::isAssociated(), associated);
    QCOMPARE(QFileInfo::exists(path(u"ran"_s)), elevated);
    QVERIFY(window.isEnabled());
    // After "关联成功" the next start finds the association and asks nothing.
    if (associated) {
        prompts.clear();
        commands.checkAssociation();
        QVERIFY(prompts.texts().isEmpty());
    }
}

void TestDesktopCommands::startMenu_data()
{
    QTest::addColumn<QByteArray>("pkexec");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("userEntry");
    QTest::addColumn<bool>("installed");
    QTest::newRow("elevated") << QByteArray("exec \"$@\"\n") << QStringList{u"创建成功！"_s} << false << false;
    QTest::newRow("declined: this user's menu, nothing said")
        << QByteArray("exit 127\n") << QStringList() << true << false;
    QTest::newRow("other failure") << QByteArray("exit 9\n") << QStringList{DesktopCommands::elevationFailedText()}
                                   << false << false;
    QTest::newRow("installed package: already in the menu")
        << QByteArray("exit 9\n") << QStringList{u"创建成功！"_s} << false << true;
}

void TestDesktopCommands::startMenu()
{
    QFETCH(QByteArray, pkexec);
    QFETCH(bool, userEntry);
    QFETCH(bool, installed);
    setElevation(pkexec, 0);
    if (installed) {
        QDir().mkpath(path(u"usr/share/applications"_s));
        QFile entry(path(u"usr/share/applications/veskcont.desktop"_s));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(DesktopIntegration(m_exe).desktopEntry().toUtf8());
    }
    ScriptedPrompts prompts;
    QWidget window;
    DesktopCommands commands(&window, m_exe);
    commands.startMenuAction()->trigger();
    QTEST(prompts.texts(), "texts");
    if (!prompts.texts().isEmpty() && prompts.texts().first() == u"创建成功！"_s) {
        QCOMPARE(prompts.last()->timedSeconds, 7);
        QCOMPARE(prompts.last()->icon, PromptIcon::Information);
        QCOMPARE(QFile(path(u"ran"_s)).size() > 0, !installed);
    }
    QCOMPARE(QFileInfo::exists(this->userEntry()), userEntry);
}

void TestDesktopCommands::desktopAndQuickLaunch()
{
    ScriptedPrompts prompts;
    QWidget window;
    DesktopCommands commands(&window, m_exe);
    commands.desktopAction()->trigger();
    QVERIFY(QFileInfo(path(u"home/Desktop/veskcont.desktop"_s)).isExecutable());
    commands.quickLaunchAction()->trigger();
    QVERIFY(QFileInfo::exists(userEntry()));
    QCOMPARE(prompts.texts(), (QStringList{u"创建成功！"_s, u"创建成功！"_s}));
    QCOMPARE(prompts.last()->timedSeconds, 7);
    // No elevated copy for either.
    QVERIFY(!QFileInfo::exists(path(u"ran"_s)));
}

void TestDesktopCommands::startupCheck()
{
    ScriptedPrompts prompts;
    QWidget window;
    DesktopCommands commands(&window, m_exe);
    prompts.answer(false);
    commands.checkAssociation();
    QCOMPARE(prompts.texts(), QStringList{u"当前合同管理文件没有被关联,是否要进行关联操作?"_s});
    QCOMPARE(prompts.last()->icon, PromptIcon::Question);
    QVERIFY(!DesktopIntegration::isAssociated());

    // Asked again next time; Yes associates (declined elevation: this user).
    setElevation("exit 126\n", 0);
    prompts.clear();
    prompts.answer(true);
    commands.checkAssociation();
    QCOMPARE(prompts.texts(), (QStringList{u"当前合同管理文件没有被关联,是否要进行关联操作?"_s, u"关联成功"_s}));
    QVERIFY(DesktopIntegration::isAssociated());

    prompts.clear();
    commands.checkAssociation();
    QVERIFY(prompts.texts().isEmpty());
}

QTEST_MAIN(TestDesktopCommands)
#include "tst_desktopcommands.moc"
