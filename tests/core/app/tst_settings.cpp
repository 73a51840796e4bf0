#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each case gets an empty AppDir and fresh in-memory settings.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsWithoutFile();
    void loadReadsEveryKey();
    void badValuesFallBack_data();
    void badValuesFallBack();
    void firstExitWritesEveryKey();
    void zeroBakDaysWrittenBackAsFive();
    void skinOnlyWhenTicked();
    void maximisedWindow();
    void dayCounting_data();
    void dayCounting();
    void twoClosesSameDayCountOnce();
    void backupInThisRunCountsToday();
    void rememberedFile();
    void unwritableAppDir();
    void damagedFileKeepsEverything_data();
    void damagedFileKeepsEverything();
    void commandsWriteSingleKeys();

private:
    void writeIni(const QByteArray &content);
    QString iniText() const;
    ConfigIni ini() const { return ConfigIni(m_dir->filePath(u"Config.ini"_s)); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    AppEnv::setAppDir(m_dir->path());
    AppEnv::setToday(QDate(2024, 5, 10));
    appState().settings = AppSettings();
}

void TestSettings::cleanup() { AppEnv::setToday(QDate()); }

void TestSettings::writeIni(const QByteArray &content)
{
    QFile f(m_dir->filePath(u"Config.ini"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QString TestSettings::iniText() const
{
    QFile f(m_dir->filePath(u"Config.ini"_s));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void TestSettings::defaultsWithoutFile()
{
    appState().settings.bakDays = 77; // must be replaced
    const WindowBounds b = loadSettings();
    QCOMPARE(b.top, 0);
    QCOMPARE(b.left, 0);
    QCOMPARE(b.height, 600);
    QCOMPARE(b.width, 800);
    const AppSettings &s = appState().settings;
    QCOMPARE(s.bakCount, 0);
    QCOMPARE(s.bakDays, 5);
    QCOMPARE(s.bakPath, u"DatBak"_s);
    QCOMPARE(s.bakAuto, false);
    QCOMPARE(s.remindDay, 30);
    QCOMPARE(s.remindView, false);
    QCOMPARE(s.remindDesktop, true);
    QCOMPARE(s.dlgCloseTime, 10);
    QCOMPARE(s.checkUpdate, false);
    QCOMPARE(readSkinSetting(), 10);
    QVERIFY(!QFile::exists(m_dir->filePath(u"Config.ini"_s)));
}

void TestSettings::loadReadsEveryKey()
{
    writeIni("[path]\ntop=11\nLEFT=22\nHeight=333\nWidth=444\n"
             "[View]\nSkin=3\n"
             "[Bak]\nBakCount=4\nBakDays=9\nBakPath=/srv/备份\nBakAuto=1\n"
             "[Remind]\nday=15\nView=1\nDesktop=0\n"
             "[system]\ndlgCloseTime=3\nCheckUpdate=1\n");
    const WindowBounds b = loadSettings();
    QCOMPARE(b.top, 11);
    QCOMPARE(b.left, 22);
    QCOMPARE(b.height, 333);
    QCOMPARE(b.width, 444);
    const AppSettings &s = appState().settings;
    QCOMPARE(s.bakCount, 4);
    QCOMPARE(s.bakDays, 9);
    QCOMPARE(s.bakPath, u"/srv/备份"_s);
    QCOMPARE(s.bakAuto, true);
    QCOMPARE(s.remindDay, 15);
    QCOMPARE(s.remindView, true);
    QCOMPARE(s.remindDesktop, false);
    QCOMPARE(s.dlgCloseTime, 3);
    QCOMPARE(s.checkUpdate, true);
    QCOMPARE(readSkinSetting(), 3);
}

void TestSettings::badValuesFallBack_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("bakDays");
    QTest::addColumn<QString>("bakPath");
    QTest::addColumn<int>("remindDay");
    QTest::addColumn<int>("dlgCloseTime");
    QTest::addColumn<int>("height");
    QTest::newRow("zeros and empty") << QByteArray(
        "[Bak]\nBakDays=0\nBakPath=\n[Remind]\nday=0\n[system]\ndlgCloseTime=0\n")
                                     << 5 << u"DatBak"_s << 30 << 10 << 600;
    QTest::newRow("garbage") << QByteArray(
        "[Bak]\nBakDays=five\n[Remind]\nday=3x\n[system]\ndlgCloseTime=!\n[Path]\nHeight=tall\n")
                             << 5 << u"DatBak"_s << 30 << 10 << 600;
    QTest::newRow("negative") << QByteArray("[Bak]\nBakDays=-2\n[Remind]\nday=-30\n[system]\ndlgCloseTime=-1\n") << 5
                              << u"DatBak"_s << 30 << 10 << 600;
    QTest::newRow("not ini at all") << QByteArray("\x01\x02\xff garbage = = [[\n===\n[") << 5 << u"DatBak"_s << 30 << 10
                                    << 600;
}

void TestSettings::badValuesFallBack()
{
    QFETCH(QByteArray, content);
    writeIni(content);
    const WindowBounds b = loadSettings();
    const AppSettings &s = appState().settings;
    QTEST(s.bakDays, "bakDays");
    QTEST(s.bakPath, "bakPath");
    QTEST(s.remindDay, "remindDay");
    QTEST(s.dlgCloseTime, "dlgCloseTime");
    QTEST(b.height, "height");
    QCOMPARE(s.bakCount, 0);
}

void TestSettings::firstExitWritesEveryKey()
{
    loadSettings();
    QVERIFY(saveSettings(WindowBounds{5, 6, 700, 900, false}));
    QVERIFY(saveRememberedFile(u"/home/u/合同.vsk"_s));
    const ConfigIni f = ini();
    const QList<QPair<QString, QString>> expected = {
        {u"Path/WindowState"_s, u"wsNormal"_s},
        {u"Path/Top"_s, u"5"_s},
        {u"Path/Left"_s, u"6"_s},
        {u"Path/Height"_s, u"700"_s},
        {u"Path/Width"_s, u"900"_s},
        {u"Bak/BakCount"_s, u"1"_s},
        {u"Bak/BakDate"_s, u"2024-05-10"_s},
        {u"Bak/BakDays"_s, u"5"_s},
        {u"Bak/BakPath"_s, u"DatBak"_s},
        {u"Bak/BakAuto"_s, u"0"_s},
        {u"Remind/day"_s, u"30"_s},
        {u"Remind/View"_s, u"0"_s},
        {u"Remind/Desktop"_s, u"1"_s},
        {u"system/dlgCloseTime"_s, u"10"_s},
        {u"sfile/localfile"_s, u"/home/u/合同.vsk"_s},
    };
    for (const auto &[key, value] : expected) {
        const QStringList parts = key.split(u'/');
        QCOMPARE(f.readText(parts[0], parts[1], u"<missing>"_s), value);
    }
    QVERIFY(!f.hasKey(u"system"_s, u"CheckUpdate"_s));
    QVERIFY(!f.hasKey(u"View"_s, u"Skin"_s));
}

void TestSettings::zeroBakDaysWrittenBackAsFive()
{
    writeIni("[Bak]\nBakDays=0\n");
    loadSettings();
    QCOMPARE(appState().settings.bakDays, 5);
    QVERIFY(saveSettings(WindowBounds{}));
    QCOMPARE(ini().readText(u"Bak"_s, u"BakDays"_s), u"5"_s);
}

void TestSettings::skinOnlyWhenTicked()
{
    writeIni("[View]\nSkin=3\n");
    loadSettings();
    QVERIFY(saveSettings(WindowBounds{}));
    QCOMPARE(ini().readInt(u"View"_s, u"Skin"_s, -1), 3);
    QVERIFY(saveSettings(WindowBounds{}, 1));
    QCOMPARE(ini().readInt(u"View"_s, u"Skin"_s, -1), 1);
    QVERIFY(saveSettings(WindowBounds{}, 10));
    QCOMPARE(readSkinSetting(), 10);
}

void TestSettings::maximisedWindow()
{
    QVERIFY(saveSettings(WindowBounds{0, 0, 1000, 1900, true}));
    QCOMPARE(ini().readText(u"Path"_s, u"WindowState"_s), u"wsMaximized"_s);
    const WindowBounds b = loadSettings();
    QCOMPARE(b.height, 1000);
    QCOMPARE(b.width, 1900);
    QCOMPARE(b.maximized, false); // the next start opens a normal window
}

void TestSettings::dayCounting_data()
{
    QTest::addColumn<QByteArray>("bak");
    QTest::addColumn<int>("memoryCount"); // in-memory BakCount at exit
    QTest::addColumn<QString>("bakCount");
    QTest::addColumn<QString>("bakDate");
    QTest::newRow("new day") << QByteArray("BakCount=2\nBakDate=2024-05-09\n") << 2 << u"3"_s << u"2024-05-10"_s;
    QTest::newRow("day already counted") << QByteArray("BakCount=3\nBakDate=2024-05-10\n") << 2 << u"3"_s
                                         << u"2024-05-10"_s;
    QTest::newRow("no date yet") << QByteArray("BakCount=2\n") << 2 << u"3"_s << u"2024-05-10"_s;
    QTest::newRow("unreadable date is another day")
        << QByteArray("BakCount=2\nBakDate=10.05.2024\n") << 2 << u"3"_s << u"2024-05-10"_s;
    QTest::newRow("date in the future is another day")
        << QByteArray("BakCount=2\nBakDate=2024-05-11\n") << 2 << u"3"_s << u"2024-05-10"_s;
    QTest::newRow("backup today, day counted")
        << QByteArray("BakCount=3\nBakDate=2024-05-10\n") << 0 << u"1"_s << u"2024-05-10"_s;
    QTest::newRow("backup today, new day")
        << QByteArray("BakCount=3\nBakDate=2024-05-01\n") << 0 << u"1"_s << u"2024-05-10"_s;
}

void TestSettings::dayCounting()
{
    QFETCH(QByteArray, bak);
    QFETCH(int, memoryCount);
    writeIni("[Bak]\n" + bak);
    loadSettings();
    appState().settings.bakCount = memoryCount;
    QVERIFY(saveSettings(WindowBounds{}));
    QTEST(ini().readText(u"Bak"_s, u"BakCount"_s), "bakCount");
    QTEST(ini().readText(u"Bak"_s, u"BakDate"_s), "bakDate");
}

void TestSettings::twoClosesSameDayCountOnce()
{
    writeIni("[Bak]\nBakCount=2\nBakDate=2024-05-08\n");
    for (int run = 0; run < 2; ++run) {
        loadSettings();
        QVERIFY(saveSettings(WindowBounds{}));
    }
    QCOMPARE(ini().readInt(u"Bak"_s, u"BakCount"_s, -1), 3);
    AppEnv::setToday(QDate(2024, 5, 11));
    loadSettings();
    QVERIFY(saveSettings(WindowBounds{}));
    QCOMPARE(ini().readInt(u"Bak"_s, u"BakCount"_s, -1), 4);
}

void TestSettings::backupInThisRunCountsToday()
{
    writeIni("[Bak]\nBakCount=6\nBakDate=2024-05-10\n");
    loadSettings();
    appState().settings.bakCount = 0; // a backup was made
    QVERIFY(saveSettings(WindowBounds{}));
    QCOMPARE(ini().readInt(u"Bak"_s, u"BakCount"_s, -1), 1);
    // The next run on the same day keeps the count.
    loadSettings();
    QVERIFY(saveSettings(WindowBounds{}));
    QCOMPARE(ini().readInt(u"Bak"_s, u"BakCount"_s, -1), 1);
}

void TestSettings::rememberedFile()
{
    QCOMPARE(readRememberedFile(), u"firsttime"_s);
    writeIni("[Path]\nTop=1\n");
    QCOMPARE(readRememberedFile(), QString());
    QVERIFY(saveRememberedFile(u"/data/a b.vsk"_s));
    QCOMPARE(readRememberedFile(), u"/data/a b.vsk"_s);
    QVERIFY(saveRememberedFile(u"firsttime"_s));
    QCOMPARE(readRememberedFile(), u"firsttime"_s);
    QCOMPARE(ini().readInt(u"Path"_s, u"Top"_s, -1), 1);
}

void TestSettings::unwritableAppDir()
{
    // AppDir below a plain file: nothing can be created there.
    QFile blocker(m_dir->filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppEnv::setAppDir(blocker.fileName());
    loadSettings();
    QCOMPARE(readRememberedFile(), u"firsttime"_s);
    QVERIFY(!saveSettings(WindowBounds{}));
    QVERIFY(!saveRememberedFile(u"/x.vsk"_s));
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
}

void TestSettings::damagedFileKeepsEverything_data()
{
    // What a crash or a power loss leaves: runs of NUL bytes, often a whole line.
    const QByteArray nuls(16, '\0');
    const QByteArray before = "[Path]\nTop=11\nLeft=22\n";
    const QByteArray after = "[sfile]\nlocalfile=/data/合同.vsk\n[Mine]\nColour=blue\n[Bak]\nBakDays=9\n";
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<int>("bakDays");
    QTest::newRow("NUL line in the middle") << before + nuls + "\n" + after << u"/data/合同.vsk"_s << 9;
    QTest::newRow("NUL line first") << nuls + "\n" + before + after << u"/data/合同.vsk"_s << 9;
    QTest::newRow("NULs inside lines") << "[Path]\nTo\0p=11\nLeft=22\0\0\n"_ba + after << u"/data/合同.vsk"_s << 9;
    QTest::newRow("NULs and lines that are no key=value")
        << before + "\0\0garbage\n=\n\xff\xfe\n[broken\n"_ba + after << u"/data/合同.vsk"_s << 9;
    // Nothing left to read: the start dialog asks, and the exit writes a clean file.
    QTest::newRow("all NULs") << QByteArray(4096, '\0') << QString() << 5;
}

void TestSettings::damagedFileKeepsEverything()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, remembered);
    writeIni(content);

    // Start: the remembered book and every setting after the damage are read.
    QCOMPARE(readRememberedFile(), remembered);
    const WindowBounds b = loadSettings();
    QTEST(appState().settings.bakDays, "bakDays");
    if (!remembered.isEmpty()) {
        QCOMPARE(b.top, 11);
        QCOMPARE(b.left, 22);
    }

    // Exit: nothing that was in the file is dropped, and the NULs are gone.
    QVERIFY(saveSettings(WindowBounds{5, 6, 700, 900, false}));
    QVERIFY(saveRememberedFile(remembered.isEmpty() ? u"/data/新.vsk"_s : remembered));
    const QString text = iniText();
    QVERIFY2(!text.contains(QChar(0)), qPrintable(text));
    const ConfigIni f = ini();
    QCOMPARE(f.readText(u"sfile"_s, u"localfile"_s), remembered.isEmpty() ? u"/data/新.vsk"_s : remembered);
    QCOMPARE(f.readInt(u"Path"_s, u"Top"_s, -1), 5);
    QCOMPARE(f.readInt(u"Bak"_s, u"BakDays"_s, -1), appState().settings.bakDays);
    if (!remembered.isEmpty())
        QCOMPARE(f.readText(u"Mine"_s, u"Colour"_s), u"blue"_s);
    // The next start finds the book again.
    QCOMPARE(readRememberedFile(), f.readText(u"sfile"_s, u"localfile"_s));
}

void TestSettings::commandsWriteSingleKeys()
{
    writeIni("[Bak]\nBakCount=2\n");
    loadSettings();
    appState().settings.bakDays = 12;
    appState().settings.bakPath = u"/mnt/bak"_s;
    appState().settings.bakAuto = true;
    QVERIFY(saveBackupParams());
    QVERIFY(saveCheckUpdate(true));
    QCOMPARE(appState().settings.checkUpdate, true);
    QCOMPARE(iniText().split(u'\n', Qt::SkipEmptyParts),
        (QStringList{u"[Bak]"_s, u"BakCount=2"_s, u"BakDays=12"_s, u"BakPath=/mnt/bak"_s, u"BakAuto=1"_s, u"[system]"_s,
            u"CheckUpdate=1"_s}));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
