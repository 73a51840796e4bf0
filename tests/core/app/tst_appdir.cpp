// Where settings, attachments and backups live: beside the executable only
// for a folder the user unpacked the program into, never beside an
// installed program, for root neither.

#include "app/AppEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestAppDir : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rule_data();
    void rule();
    void fakeExecutableFolder_data();
    void fakeExecutableFolder();

private:
    void touch(const QString &name);
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_exeDir;
    QString m_dataHome;
    QByteArray m_savedAppDir;
};

void TestAppDir::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_exeDir = m_dir->filePath(u"usr/bin"_s);
    m_dataHome = m_dir->filePath(u"home/.local/share"_s);
    QDir().mkpath(m_exeDir);
    m_savedAppDir = qgetenv("VESKCONT_APPDIR");
    qunsetenv("VESKCONT_APPDIR");
    qputenv("XDG_DATA_HOME", m_dataHome.toUtf8());
}

void TestAppDir::cleanup()
{
    qputenv("VESKCONT_APPDIR", m_savedAppDir);
    qunsetenv("XDG_DATA_HOME");
}

void TestAppDir::touch(const QString &name)
{
    QFile f(QDir(m_exeDir).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
}

void TestAppDir::rule_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<unsigned>("uid");
    QTest::addColumn<bool>("portable");
    QTest::newRow("root, installed folder") << false << false << true << 0u << false;
    QTest::newRow("root, Config.ini left by an earlier run") << true << false << true << 0u << false;
    QTest::newRow("root, portable marker") << false << true << true << 0u << true;
    QTest::newRow("user, writable folder without markers") << false << false << true << 1000u << false;
    QTest::newRow("user, unpacked folder with Config.ini") << true << false << true << 1000u << true;
    QTest::newRow("user, portable marker") << false << true << true << 1000u << true;
    QTest::newRow("user, read-only folder with Config.ini") << true << true << false << 1000u << false;
}

void TestAppDir::rule()
{
    QFETCH(bool, config);
    QFETCH(bool, marker);
    QFETCH(bool, writable);
    QFETCH(unsigned, uid);
    QFETCH(bool, portable);
    AppEnv::AppDirInputs in;
    in.executableDir = u"/opt/veskcont"_s;
    in.configBeside = config;
    in.portableMarker = marker;
    in.executableDirWritable = writable;
    in.uid = uid;
    in.dataHome = u"/home/u/.local/share"_s;
    QCOMPARE(AppEnv::isPortable(in), portable);
    QCOMPARE(AppEnv::chooseAppDir(in), portable ? u"/opt/veskcont/"_s : u"/home/u/.local/share/veskcont/"_s);
}

// The real folder, as this process sees it, with uid 0.
void TestAppDir::fakeExecutableFolder_data()
{
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<bool>("portable");
    QTest::newRow("nothing beside") << QStringList() << false;
    QTest::newRow("Config.ini beside") << QStringList{u"Config.ini"_s} << false;
    QTest::newRow("portable marker") << QStringList{u"portable"_s} << true;
}

void TestAppDir::fakeExecutableFolder()
{
    QFETCH(QStringList, beside);
    QFETCH(bool, portable);
    for (const QString &name : beside)
        touch(name);
    AppEnv::AppDirInputs in = AppEnv::inspectAppDir(m_exeDir);
    QVERIFY(in.executableDirWritable);
    QCOMPARE(in.configBeside, beside.contains(u"Config.ini"_s));
    QCOMPARE(in.portableMarker, beside.contains(u"portable"_s));
    QCOMPARE(in.dataHome, m_dataHome);
    in.uid = 0;
    const QString expected = portable ? m_exeDir + u'/' : m_dataHome + u"/veskcont/"_s;
    QCOMPARE(AppEnv::chooseAppDir(in), expected);

    // This process: when it runs as root the whole way, else as far as the
    // rule agrees for every user.
    if (in.uid == unsigned(AppEnv::inspectAppDir(m_exeDir).uid) || !beside.contains(u"Config.ini"_s)) {
        QCOMPARE(AppEnv::resolveAppDir(m_exeDir), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(QDir(m_exeDir).entryList(QDir::Files), beside);
    }
    AppEnv::setAppDir(m_dir->path());
}

QTEST_GUILESS_MAIN(TestAppDir)
#include "tst_appdir.moc"
