#include "app/ConfigIni.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestConfigIni : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namesIgnoreLetterCase();
    void otherLinesStay();
    void readInt_data();
    void readInt();
    void readFlag_data();
    void readFlag();
    void readDate_data();
    void readDate();
    void gbkValueReads();
    void nothingWrittenWithoutChanges();
    void unwritableFolderKeepsNothingHalfWritten();
    void readOnlyFileIsLeftAlone();

private:
    QString write(const QByteArray &content);
    QByteArray content() const;
    QTemporaryDir m_dir;
    QString m_path;
};

void TestConfigIni::init()
{
    m_path = m_dir.filePath(u"Config.ini"_s);
    QFile::remove(m_path);
}

QString TestConfigIni::write(const QByteArray &content)
{
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the test file");
    f.write(content);
    return m_path;
}

QByteArray TestConfigIni::content() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestConfigIni::namesIgnoreLetterCase()
{
    write("[PATH]\nTOP=12\n[Bak]\nbakpath=D:\\Backups\n");
    ConfigIni ini(m_path);
    QCOMPARE(ini.readInt(u"Path"_s, u"Top"_s, 0), 12);
    QCOMPARE(ini.readText(u"bak"_s, u"BakPath"_s), u"D:\\Backups"_s);
    ini.writeInt(u"path"_s, u"top"_s, 40);
    QVERIFY(ini.save());
    // The file keeps its own spelling and holds the key once.
    const QByteArray text = content();
    QVERIFY2(text.startsWith("[PATH]\nTOP=40\n"), text.constData());
    QCOMPARE(text.toLower().count("top="), 1);
    QCOMPARE(text.toLower().count("[path]"), 1);
    // Saving again changes nothing.
    ConfigIni again(m_path);
    again.writeInt(u"Path"_s, u"Top"_s, 41);
    again.writeInt(u"Path"_s, u"Top"_s, 40);
    QVERIFY(again.save());
    QCOMPARE(content(), text);
}

void TestConfigIni::otherLinesStay()
{
    write("; written by hand\n[Mine]\nColour=blue\n\n[sfile]\nlocalfile=/a/b.vsk\n");
    ConfigIni ini(m_path);
    ini.writeText(u"sfile"_s, u"localfile"_s, u"/c/合同.vsk"_s);
    ini.writeInt(u"Path"_s, u"Width"_s, 900);
    QVERIFY(ini.save());
    const QString text = QString::fromUtf8(content());
    QVERIFY2(text.contains(u"; written by hand"_s), qPrintable(text));
    QVERIFY2(text.contains(u"[Mine]\nColour=blue\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"localfile=/c/合同.vsk\n"_s), qPrintable(text));
    QVERIFY2(text.contains(u"[Path]\nWidth=900\n"_s), qPrintable(text));
    QVERIFY(!text.contains(u"/a/b.vsk"_s));
    QCOMPARE(ConfigIni(m_path).readText(u"SFILE"_s, u"LocalFile"_s), u"/c/合同.vsk"_s);
    // No temporary file left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Config.ini"_s});
}

void TestConfigIni::readInt_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QByteArray("42") << 42;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("blanks") << QByteArray(" 7 ") << 7;
    QTest::newRow("empty") << QByteArray("") << 99;
    QTest::newRow("letters") << QByteArray("abc") << 99;
    QTest::newRow("trailing garbage") << QByteArray("12abc") << 99;
    QTest::newRow("hex") << QByteArray("0x10") << 99;
    QTest::newRow("fraction") << QByteArray("1.5") << 99;
    QTest::newRow("too large") << QByteArray("99999999999") << 99;
}

void TestConfigIni::readInt()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    write("[s]\nk=" + value + "\n");
    QCOMPARE(ConfigIni(m_path).readInt(u"s"_s, u"k"_s, 99), expected);
    QCOMPARE(ConfigIni(m_path).readInt(u"s"_s, u"missing"_s, 99), 99);
}

void TestConfigIni::readFlag_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("1") << false << true;
    QTest::newRow("0") << QByteArray("0") << true << false;
    QTest::newRow("any non-zero") << QByteArray("2") << false << true;
    QTest::newRow("garbage keeps default true") << QByteArray("yes") << true << true;
    QTest::newRow("garbage keeps default false") << QByteArray("yes") << false << false;
}

void TestConfigIni::readFlag()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    write("[s]\nk=" + value + "\n");
    QCOMPARE(ConfigIni(m_path).readFlag(u"s"_s, u"k"_s, def), expected);
    ConfigIni ini(m_path);
    ini.writeFlag(u"s"_s, u"k"_s, true);
    ini.writeFlag(u"s"_s, u"f"_s, false);
    QVERIFY(ini.save());
    QCOMPARE(content(), QByteArray("[s]\nk=1\nf=0\n"));
}

void TestConfigIni::readDate_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("iso") << QByteArray("d=2024-02-29") << QDate(2024, 2, 29);
    QTest::newRow("missing gives default") << QByteArray("x=1") << QDate(2000, 1, 1);
    QTest::newRow("local format is no date") << QByteArray("d=2024/2/29") << QDate();
    QTest::newRow("garbage") << QByteArray("d=tomorrow") << QDate();
    QTest::newRow("impossible day") << QByteArray("d=2023-02-29") << QDate();
}

void TestConfigIni::readDate()
{
    QFETCH(QByteArray, line);
    QFETCH(QDate, expected);
    write("[s]\n" + line + "\n");
    QCOMPARE(ConfigIni(m_path).readDate(u"s"_s, u"d"_s, QDate(2000, 1, 1)), expected);
}

void TestConfigIni::gbkValueReads()
{
    QStringEncoder toGb("GB18030");
    QVERIFY(toGb.isValid());
    const QByteArray gbk = toGb.encode(u"D:\\合同\\数据.vsk"_s);
    write("[sfile]\nlocalfile=" + gbk + "\n");
    QCOMPARE(ConfigIni(m_path).readText(u"sfile"_s, u"localfile"_s), u"D:\\合同\\数据.vsk"_s);
}

void TestConfigIni::nothingWrittenWithoutChanges()
{
    ConfigIni ini(m_path);
    QVERIFY(!ini.exists());
    QVERIFY(ini.save());
    QVERIFY(!QFile::exists(m_path));
    ini.writeInt(u"a"_s, u"b"_s, 1);
    QVERIFY(ini.save());
    QVERIFY(ini.exists());
}

void TestConfigIni::unwritableFolderKeepsNothingHalfWritten()
{
    // A folder path running through a plain file cannot take new files,
    // not even for root.
    const QString blocker = m_dir.filePath(u"blocker"_s);
    QFile f(blocker);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    ConfigIni ini(blocker + u"/Config.ini"_s);
    ini.writeInt(u"Path"_s, u"Top"_s, 1);
    QVERIFY(!ini.save());
    QVERIFY(QFileInfo(blocker).isFile());
}

void TestConfigIni::readOnlyFileIsLeftAlone()
{
    write("[Path]\nTop=1\n");
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadUser);
    ConfigIni ini(m_path);
    ini.writeInt(u"Path"_s, u"Top"_s, 2);
    QVERIFY(!ini.save());
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(content(), QByteArray("[Path]\nTop=1\n"));
}

QTEST_GUILESS_MAIN(TestConfigIni)
#include "tst_configini.moc"
