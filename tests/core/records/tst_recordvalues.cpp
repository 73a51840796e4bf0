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
    QTest::addColumn<QString>("refusal"); // empty, "invalid" or "ambiguous"
    QTest::addColumn<QVariant>("value");
    const QVariant none;
    const QString ok;
    const QString invalid = u"invalid"_s;
    const QString ambiguous = u"ambiguous"_s;
    QTest::newRow("empty") << u"zh_CN"_s << u"  "_s << ok << none;
    QTest::newRow("point") << u"zh_CN"_s << u"1234.5678"_s << ok << QVariant(1234.5678);
    QTest::newRow("as shown") << u"zh_CN"_s << u"￥1,234.50"_s << ok << QVariant(1234.5);
    QTest::newRow("negative as shown") << u"zh_CN"_s << u"￥-1,234.50"_s << ok << QVariant(-1234.5);
    QTest::newRow("minus before yuan") << u"zh_CN"_s << u"-￥5"_s << ok << QVariant(-5.0);
    QTest::newRow("leading minus") << u"zh_CN"_s << u"-0.125"_s << ok << QVariant(-0.125);
    QTest::newRow("all digits") << u"C"_s << u"0.123456789012345"_s << ok << QVariant(0.123456789012345);
    QTest::newRow("millions grouped") << u"zh_CN"_s << u"1,234,567"_s << ok << QVariant(1234567.0);
    QTest::newRow("blank groups") << u"zh_CN"_s << u"1 234 567.5"_s << ok << QVariant(1234567.5);
    QTest::newRow("comma locale") << u"de_DE"_s << u"12,75"_s << ok << QVariant(12.75);
    QTest::newRow("comma locale, zero") << u"de_DE"_s << u"0,125"_s << ok << QVariant(0.125);
    QTest::newRow("comma locale, grouped") << u"de_DE"_s << u"1.234,56"_s << ok << QVariant(1234.56);
    QTest::newRow("point in comma locale") << u"de_DE"_s << u"12.75"_s << ok << QVariant(12.75);
    QTest::newRow("point form in comma locale") << u"de_DE"_s << u"1,234.56"_s << ok << QVariant(1234.56);
    QTest::newRow("blank groups in French") << u"fr_FR"_s << u"1\u202F234,5"_s << ok << QVariant(1234.5);
    QTest::newRow("full-width") << u"zh_CN"_s << u"１２３４．５６"_s << ok << QVariant(1234.56);
    QTest::newRow("full-width grouped") << u"zh_CN"_s << u"￥１，２３４．５"_s << ok << QVariant(1234.5);
    QTest::newRow("full-width minus") << u"zh_CN"_s << u"－８"_s << ok << QVariant(-8.0);
    QTest::newRow("yen sign") << u"zh_CN"_s << u"\u00A512"_s << ok << QVariant(12.0);
    QTest::newRow("comma locale form elsewhere") << u"zh_CN"_s << u"1.234,56"_s << invalid << none;
    QTest::newRow("group not of three") << u"zh_CN"_s << u"1,23.5"_s << invalid << none;
    QTest::newRow("group after the point") << u"zh_CN"_s << u"1.234,567"_s << invalid << none;
    QTest::newRow("thousands or decimals") << u"de_DE"_s << u"1.234"_s << ambiguous << none;
    QTest::newRow("decimals or thousands") << u"de_DE"_s << u"1,234"_s << ambiguous << none;
    QTest::newRow("two minus signs") << u"zh_CN"_s << u"--5"_s << invalid << none;
    QTest::newRow("minus on both sides of yuan") << u"zh_CN"_s << u"-￥-5"_s << invalid << none;
    QTest::newRow("letters") << u"zh_CN"_s << u"abc"_s << invalid << none;
    QTest::newRow("trailing text") << u"zh_CN"_s << u"12元"_s << invalid << none;
    QTest::newRow("two points") << u"zh_CN"_s << u"1.2.3"_s << invalid << none;
    QTest::newRow("inner minus") << u"zh_CN"_s << u"12-3"_s << invalid << none;
    QTest::newRow("infinite") << u"C"_s << u"inf"_s << invalid << none;
    QTest::newRow("only a point") << u"C"_s << u"."_s << invalid << none;
}

void TestRecordValues::amounts()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(QVariant, value);
    const AmountParser::Result r = AmountParser::parse(text, QLocale(locale), u"合同金额"_s);
    QCOMPARE(r.ok, refusal.isEmpty());
    if (refusal == u"invalid"_s)
        QCOMPARE(r.error, u"合同金额不是一个有效的数字：“%1”。请输入数字，例如 1234.56。"_s.arg(text));
    if (refusal == u"ambiguous"_s)
        QCOMPARE(r.error, u"合同金额“%1”的分隔符不止一种读法。请只用小数点，不用千位分隔符，例如 1234.56。"_s.arg(text));
    if (!r.ok)
        return;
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
