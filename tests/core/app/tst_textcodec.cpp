// Which reading a text's bytes get: UTF-8, or GB18030 for what older
// versions wrote in the GBK code page.
#include "app/TextCodec.h"
#include "data/BookTables.h"

#include <QBuffer>
#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QByteArray gbk(const QString &text)
{
    QStringEncoder toGb("GB18030");
    const QByteArray bytes = toGb.encode(text);
    return toGb.hasError() ? QByteArray() : bytes;
}
} // namespace

class TestTextCodec : public QObject {
    Q_OBJECT
private slots:
    void bookTextsInGbk_data();
    void bookTextsInGbk();
    void genuineUtf8_data();
    void genuineUtf8();
    void files_data();
    void files();
};

void TestTextCodec::bookTextsInGbk_data()
{
    QTest::addColumn<QString>("text");
    // Every text a new book is made with (dictionary, captions, formats):
    // an older version wrote each of them in GBK.
    QSet<QString> seen;
    for (const SeedInsert &seed : bookSeedInserts())
        for (const QVariantList &row : seed.rows)
            for (const QVariant &v : row)
                if (v.typeId() == QMetaType::QString && !v.toString().isEmpty() && !seen.contains(v.toString())) {
                    seen.insert(v.toString());
                    QTest::newRow(qPrintable(v.toString())) << v.toString();
                }
    QVERIFY(seen.contains(u"支票"_s) && seen.contains(u"欧元"_s));
    // Texts a user typed.
    for (const QString &text : {u"北京办公楼租赁"_s, u"赵六"_s, u"周"_s, u"陆"_s, u"路"_s, u"合同（补充）"_s,
             u"第①期：30%"_s, u"A型设备"_s, u"“甲方”"_s})
        QTest::newRow(qPrintable(text)) << text;
}

void TestTextCodec::bookTextsInGbk()
{
    QFETCH(QString, text);
    const QByteArray older = gbk(text);
    QVERIFY(!older.isEmpty());
    QCOMPARE(decodeLegacyText(older), text);
    QCOMPARE(readsAsUtf8(older.constData(), older.size()), older == text.toUtf8());
    // What this version writes reads as it is.
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(decodeLegacyText(utf8), text);
    QVERIFY(readsAsUtf8(utf8.constData(), utf8.size()));
}

void TestTextCodec::genuineUtf8_data()
{
    // Each reads as Hanzi and ASCII in GB18030 too: UTF-8 must still win.
    QTest::addColumn<QString>("text");
    QTest::newRow("accents") << u"café"_s;
    QTest::newRow("Danish") << u"Ærø"_s;
    QTest::newRow("Polish") << u"Łódź"_s;
    QTest::newRow("French quotes") << u"«Éco»"_s;
    QTest::newRow("pinyin") << u"Xiǎo Běijīng"_s;
    QTest::newRow("Russian") << u"Москва"_s;
    QTest::newRow("Greek") << u"αβγ"_s;
    QTest::newRow("unit") << u"10 kΩ ±5%"_s;
    QTest::newRow("emoji") << u"合同👍"_s;
    QTest::newRow("emoji alone") << u"😀"_s;
    QTest::newRow("kana") << u"ありがとう"_s;
    QTest::newRow("katakana") << u"カタカナ"_s;
    QTest::newRow("Chinese") << u"设备采购合同"_s;
}

void TestTextCodec::genuineUtf8()
{
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    QVERIFY(readsAsUtf8(utf8.constData(), utf8.size()));
    QCOMPARE(decodeLegacyText(utf8), text);
}

void TestTextCodec::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("readable");
    QTest::newRow("UTF-8") << u"合同编号,合同名称\nA1,采购\n"_s.toUtf8() << true << true;
    QTest::newRow("GBK") << gbk(u"合同编号,合同名称\nA1,采购\n"_s) << false << true;
    QTest::newRow("GBK, UTF-8 by chance") << gbk(u"支票\n欧元\n"_s) << false << true;
    QTest::newRow("accents") << u"café,Ærø\n"_s.toUtf8() << true << true;
    // A character split between two pieces of the reading.
    QTest::newRow("long UTF-8") << QByteArray(65535, 'a') + u"采购\n"_s.toUtf8() << true << true;
    QTest::newRow("long GBK") << QByteArray(65535, 'a') + gbk(u"采购\n"_s) << false << true;
    QTest::newRow("UTF-16 without mark") << QByteArray("a\0b\0", 4) << false << false;
    QTest::newRow("neither") << QByteArray("a,\xff\xfe\xff\n") << false << false;
}

void TestTextCodec::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(bool, readable);
    // Read from where the file stands, after a first byte taken already.
    QByteArray data = 'x' + bytes;
    QBuffer file(&data);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.seek(1));
    bool canRead = false;
    QCOMPARE(fileReadsAsUtf8(file, &canRead), utf8);
    QCOMPARE(canRead, readable);
    QCOMPARE(file.pos(), 1); // where it was
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
