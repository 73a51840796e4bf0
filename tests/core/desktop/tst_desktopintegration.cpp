#include "desktop/DesktopIntegration.h"
#include "support/TestScripts.h"
#include "desktop/ElevatedRun.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestDesktopIntegration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void execQuoting_data();
    void execQuoting();
    void userAssociation();
    void allUsersAssociation();
    void unwritableFolderFails();
    void otherDefaultHandler();
    void systemProvides_data();
    void systemProvides();
    void desktopLauncher();
    void installedFilesMatch();
    void elevation_data();
    void elevation();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
};

void TestDesktopIntegration::initTestCase() { m_path = qgetenv("PATH"); }

void TestDesktopIntegration::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    useTemporaryDesktop(QDir(m_dir->path()), m_path);
}

void TestDesktopIntegration::execQuoting_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("exec");
    QTest::newRow("blank") << u"/opt/vesk cont/veskcont"_s << u"Exec=\"/opt/vesk cont/veskcont\" %f"_s;
    QTest::newRow("shell characters") << u"/opt/a$b`c\"d/veskcont"_s
                                      << u"Exec=\"/opt/a\\\\$b\\\\`c\\\\\"d/veskcont\" %f"_s;
    QTest::newRow("backslash and percent") << u"/opt/a\\b%c/veskcont"_s << u"Exec=\"/opt/a\\\\\\\\b%%c/veskcont\" %f"_s;
}

void TestDesktopIntegration::execQuoting()
{
    QFETCH(QString, exe);
    QFETCH(QString, exec);
    const QString entry = DesktopIntegration(exe).desktopEntry();
    QVERIFY2(entry.split(u'\n').contains(exec), qPrintable(entry));
    QVERIFY(entry.contains(u"\nMimeType=application/x-veskcont;\n"_s));

    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    const QString file = path(u"veskcont.desktop"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(entry.toUtf8());
    f.close();
    QProcess p;
    p.start(validator, {file});
    QVERIFY(p.waitForFinished());
    QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
}

void TestDesktopIntegration::userAssociation()
{
    const QString data = path(u"home/.local/share"_s);
    // Lines of other programs stay.
    QDir().mkpath(path(u"home/.config"_s));
    QFile list(path(u"home/.config/mimeapps.list"_s));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\ntext/plain=gedit.desktop;\n");
    list.close();
    QVERIFY(!DesktopIntegration::isAssociated());

    const QString icon = path(u"icon.png"_s);
    QFile iconFile(icon);
    QVERIFY(iconFile.open(QIODevice::WriteOnly));
    iconFile.write("\x89PNG\r\n");
    iconFile.close();
    DesktopIntegration desk(u"/opt/veskcont/veskcont"_s, icon);
    QString error;
    QVERIFY2(desk.writeAssociation(DesktopIntegration::Scope::User, &error), qPrintable(error));
    QCOMPARE(readAll(data + u"/applications/veskcont.desktop"_s), desk.desktopEntry().toUtf8());
    QCOMPARE(readAll(data + u"/mime/packages/veskcont.xml"_s), DesktopIntegration::mimePackage().toUtf8());
    QVERIFY(QFileInfo::exists(data + u"/icons/hicolor/128x128/mimetypes/application-x-veskcont.png"_s));
    QVERIFY(QFileInfo::exists(data + u"/icons/hicolor/128x128/apps/veskcont.png"_s));
    const QByteArray apps = readAll(path(u"home/.config/mimeapps.list"_s));
    QVERIFY2(apps.contains("application/x-veskcont=veskcont.desktop;"), apps.constData());
    QVERIFY(apps.contains("text/plain=gedit.desktop;"));
    QVERIFY(DesktopIntegration::isAssociated());
    if (!QStandardPaths::findExecutable(u"update-mime-database"_s).isEmpty())
        QVERIFY(readAll(data + u"/mime/globs2"_s).contains("application/x-veskcont:*.vsk"));
    // The system folders are untouched.
    QVERIFY(!QFileInfo::exists(path(u"usr"_s)));
}

void TestDesktopIntegration::allUsersAssociation()
{
    DesktopIntegration desk(u"/usr/bin/veskcont"_s);
    desk.setSystemDataDir(path(u"usr/share"_s));
    QVERIFY(desk.writeAssociation(DesktopIntegration::Scope::AllUsers));
    QCOMPARE(readAll(path(u"usr/share/applications/veskcont.desktop"_s)), desk.desktopEntry().toUtf8());
    QVERIFY(
        readAll(path(u"usr/share/applications/mimeapps.list"_s)).contains("application/x-veskcont=veskcont.desktop;"));
    // The user's own list is where the check looks: written by the run
    // that asked for the copy.
    QVERIFY(!QFileInfo::exists(path(u"home/.config/mimeapps.list"_s)));
    QVERIFY(!DesktopIntegration::isAssociated());
    QVERIFY(DesktopIntegration::recordDefaultHandler());
    QVERIFY(DesktopIntegration::isAssociated());
    // The menu entry of startLink goes to the same folder.
    QCOMPARE(
        desk.createMenuEntry(DesktopIntegration::Scope::AllUsers), path(u"usr/share/applications/veskcont.desktop"_s));
}

void TestDesktopIntegration::unwritableFolderFails()
{
    // A file where the folder should be: nothing can be written below it.
    QFile blocker(path(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DesktopIntegration desk(u"/usr/bin/veskcont"_s);
    desk.setSystemDataDir(path(u"blocked/share"_s));
    QString error;
    QVERIFY(!desk.writeAssociation(DesktopIntegration::Scope::AllUsers, &error));
    QVERIFY(error.startsWith(path(u"blocked/share/mime/packages/veskcont.xml"_s)));
    QCOMPARE(desk.runCommandWord(u"createLink"_s), 1);
    QCOMPARE(desk.runCommandWord(u"startLink"_s), 1);
    QVERIFY(!DesktopIntegration::isAssociated());
}

void TestDesktopIntegration::otherDefaultHandler()
{
    // The user's list decides before the system's.
    QDir().mkpath(path(u"home/.config"_s));
    QDir().mkpath(path(u"usr/share/applications"_s));
    QFile user(path(u"home/.config/mimeapps.list"_s));
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("[Default Applications]\napplication/x-veskcont=other.desktop;veskcont.desktop;\n");
    user.close();
    QFile sys(path(u"usr/share/applications/mimeapps.list"_s));
    QVERIFY(sys.open(QIODevice::WriteOnly));
    sys.write("[Default Applications]\napplication/x-veskcont=veskcont.desktop;\n");
    sys.close();
    QVERIFY(!DesktopIntegration::isAssociated());
}

// What an installed package brought is not copied into the home; the user's
// default handler is still recorded, and the check finds it.
void TestDesktopIntegration::systemProvides_data()
{
    QTest::addColumn<QString>("installedExe");
    QTest::addColumn<QStringList>("userFiles");
    QTest::newRow("package of this program")
        << u"/usr/bin/veskcont"_s << QStringList{u"home/.config/mimeapps.list"_s};
    QTest::newRow("package of another copy: own entry")
        << u"/opt/other/veskcont"_s
        << QStringList{u"home/.config/mimeapps.list"_s, u"home/.local/share/applications/veskcont.desktop"_s};
}

void TestDesktopIntegration::systemProvides()
{
    QFETCH(QString, installedExe);
    QFETCH(QStringList, userFiles);
    // The package's files, in the system data folder of XDG_DATA_DIRS.
    DesktopIntegration package(installedExe, QFINDTESTDATA("../../../resources/app/veskcont.png"));
    package.setSystemDataDir(path(u"usr/share"_s));
    QVERIFY(package.writeAssociation(DesktopIntegration::Scope::AllUsers));
    QFile::remove(path(u"usr/share/applications/mimeapps.list"_s));

    DesktopIntegration desk(u"/usr/bin/veskcont"_s, QFINDTESTDATA("../../../resources/app/veskcont.png"));
    QCOMPARE(desk.systemProvidesAll(), installedExe == u"/usr/bin/veskcont"_s);
    QVERIFY(!DesktopIntegration::isAssociated());
    QVERIFY(desk.writeAssociation(DesktopIntegration::Scope::User));
    QStringList written;
    QDirIterator it(path(u"home"_s), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = QDir(m_dir->path()).relativeFilePath(it.next());
        // The desktop tools' caches follow what was written.
        if (!f.endsWith(u".cache"_s) && (!f.contains(u"/mime/"_s) || f.endsWith(u"/packages/veskcont.xml"_s)))
            written << f;
    }
    written.sort();
    QCOMPARE(written, userFiles);
    QVERIFY(readAll(path(u"home/.config/mimeapps.list"_s)).contains("application/x-veskcont=veskcont.desktop;"));
    QVERIFY(DesktopIntegration::isAssociated());
}

void TestDesktopIntegration::desktopLauncher()
{
    writeScript(path(u"bin/xdg-user-dir"_s), "echo \"" + path(u"home/桌面"_s).toUtf8() + "\"\n");
    DesktopIntegration desk(u"/opt/veskcont/veskcont"_s);
    const QString launcher = desk.createDesktopLauncher();
    QCOMPARE(launcher, path(u"home/桌面/veskcont.desktop"_s));
    QCOMPARE(readAll(launcher), desk.desktopEntry().toUtf8());
    QVERIFY(QFileInfo(launcher).isExecutable());
    QCOMPARE(desk.runCommandWord(u"deskLink"_s), 0);
}

// The files a package installs are the ones the program writes itself.
void TestDesktopIntegration::installedFilesMatch()
{
    const QString entry = QFINDTESTDATA("../../../resources/desktop/veskcont.desktop.in");
    const QString mime = QFINDTESTDATA("../../../resources/desktop/veskcont.xml");
    QVERIFY(!entry.isEmpty() && !mime.isEmpty());
    QString text = QString::fromUtf8(readAll(entry));
    text.replace(u"@VESK_EXEC_QUOTED@"_s, DesktopIntegration::quoteExecArgument(u"/usr/bin/veskcont"_s));
    QCOMPARE(text, DesktopIntegration(u"/usr/bin/veskcont"_s).desktopEntry());
    QCOMPARE(QString::fromUtf8(readAll(mime)), DesktopIntegration::mimePackage());
}

// what pkexec does -> the result
void TestDesktopIntegration::elevation_data()
{
    QTest::addColumn<QByteArray>("pkexec"); // empty: not installed
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("ran");
    QTest::newRow("accepted, work done") << QByteArray("exec \"$@\"\n") << int(ElevatedRun::Succeeded) << true;
    QTest::newRow("accepted, work failed") << QByteArray("\"$@\"; exit 1\n") << int(ElevatedRun::WorkFailed) << true;
    QTest::newRow("prompt dismissed") << QByteArray("exit 126\n") << int(ElevatedRun::Declined) << false;
    QTest::newRow("not authorised") << QByteArray("exit 127\n") << int(ElevatedRun::Declined) << false;
    QTest::newRow("no pkexec") << QByteArray() << int(ElevatedRun::Declined) << false;
    QTest::newRow("other failure") << QByteArray("exit 5\n") << int(ElevatedRun::Failed) << false;
    QTest::newRow("killed") << QByteArray("kill -9 $$\n") << int(ElevatedRun::Failed) << false;
}

void TestDesktopIntegration::elevation()
{
    QFETCH(QByteArray, pkexec);
    QFETCH(int, result);
    QFETCH(bool, ran);
    if (pkexec.isEmpty())
        qputenv("PATH", path(u"bin"_s).toUtf8()); // nothing named pkexec there
    else
        writeScript(path(u"bin/pkexec"_s), pkexec);
    // The program the elevated run starts: records its argument.
    const QString program = path(u"veskcont"_s);
    writeScript(program, "echo \"$1\" > \"" + path(u"ran"_s).toUtf8() + "\"\n");

    ElevatedRun run;
    QCOMPARE(int(run.run(program, u"createLink"_s)), result);
    QCOMPARE(readAll(path(u"ran"_s)) == "createLink\n", ran);
}

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
