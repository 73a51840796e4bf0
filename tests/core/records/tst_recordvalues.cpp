#include "records/AmountParser.h"
#include "records/RecordDates.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestRecordValues : public QObject {
    Q_OBJECT
private slots:
    void amounts_data();
    void amounts();
    void storedDates_data();
    void storedDates();
};

void TestRecordValues::amounts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("value");
    const QVariant none;
    QTest::newRow("empty") << u"zh_CN"_s << u"  "_s << true << none;
    QTest::newRow("point") << u"zh_CN"_s << u"1234.5678"_s << true << QVariant(1234.5678);
    QTest::newRow("as shown") << u"zh_CN"_s << u"￥1,234.50"_s << true << QVariant(1234.5);
    QTest::newRow("negative as shown") << u"zh_CN"_s << u"￥-1,234.50"_s << true << QVariant(-1234.5);
    QTest::newRow("leading minus") << u"zh_CN"_s << u"-0.125"_s << true << QVariant(-0.125);
    QTest::newRow("all digits") << u"C"_s << u"0.123456789012345"_s << true << QVariant(0.123456789012345);
    QTest::newRow("comma locale") << u"de_DE"_s << u"12,75"_s << true << QVariant(12.75);
    QTest::newRow("point in comma locale") << u"de_DE"_s << u"12.75"_s << true << QVariant(12.75);
    QTest::newRow("letters") << u"zh_CN"_s << u"abc"_s << false << none;
    QTest::newRow("trailing text") << u"zh_CN"_s << u"12元"_s << false << none;
    QTest::newRow("two points") << u"zh_CN"_s << u"1.2.3"_s << false << none;
    QTest::newRow("inner minus") << u"zh_CN"_s << u"12-3"_s << false << none;
    QTest::newRow("infinite") << u"C"_s << u"inf"_s << false << none;
}

void TestRecordValues::amounts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QVariant, value);
    const AmountParser::Result r = AmountParser::parse(text, QLocale(locale), u"合同金额"_s);
    QCOMPARE(r.ok, ok);
    if (!ok) {
        QCOMPARE(r.error, u"合同金额不是一个有效的数字：“%1”。请输入数字，例如 1234.56。"_s.arg(text));
        return;
    }
    QCOMPARE(r.value.has_value(), value.isValid());
    if (value.isValid())
        QCOMPARE(*r.value, value.toDouble());
}

void TestRecordValues::storedDates_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("date");
    QTest::newRow("null") << QVariant() << QDate();
    QTest::newRow("date") << QVariant(u"2024-02-29"_s) << QDate(2024, 2, 29);
    QTest::newRow("with time") << QVariant(u"2024-02-29 00:00:00"_s) << QDate(2024, 2, 29);
    QTest::newRow("no such day") << QVariant(u"2023-02-29"_s) << QDate();
    QTest::newRow("garbage") << QVariant(u"soon"_s) << QDate();
    QTest::newRow("empty") << QVariant(u""_s) << QDate();
    QTest::newRow("number") << QVariant(45000) << QDate();
    QTest::newRow("glued text") << QVariant(u"2024-02-29x"_s) << QDate();
}

void TestRecordValues::storedDates()
{
    QFETCH(QVariant, stored);
    QFETCH(QDate, date);
    QCOMPARE(RecordDates::fromStored(stored), date);
    if (date.isValid())
        QCOMPARE(RecordDates::toStored(date).toString(), stored.toString().left(10));
    QVERIFY(RecordDates::toStored(QDate()).isNull());
}

QTEST_GUILESS_MAIN(TestRecordValues)
#include "tst_recordvalues.moc"
