/*
 * Table-driven checks of formatNumber, which renders a double through a pattern of up to two
 * semicolon-separated sections, and of plainNumberText, which writes a double with no grouping and
 * no fixed decimals.
 */
#include "views/NumberFormat.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestNumberFormat : public QObject {
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void plainNumber_data();
    void plainNumber();
};

void TestNumberFormat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString money = u"￥,0.00;￥-,0.00"_s;
    QTest::newRow("money positive") << 1234.5 << money << u"￥1,234.50"_s;
    QTest::newRow("money negative") << -1234.5 << money << u"￥-1,234.50"_s;
    QTest::newRow("money zero") << 0.0 << money << u"￥0.00"_s;
    QTest::newRow("money small") << 0.5 << money << u"￥0.50"_s;
    QTest::newRow("money millions") << 1234567.891 << money << u"￥1,234,567.89"_s;
    // Rounding to two decimals carries into a new thousands group: 999999.996 becomes 1000000.00
    // and gains a second comma.
    QTest::newRow("money rounds up a group") << 999999.996 << money << u"￥1,000,000.00"_s;
    QTest::newRow("money below a thousand") << 999.0 << money << u"￥999.00"_s;
    // -0.001 rounds to 0.00, and the result is written through the positive section with no minus
    // sign.
    QTest::newRow("negative that rounds to zero") << -0.001 << money << u"￥0.00"_s;
    QTest::newRow("default float") << -1234.5 << u"0.00;-0.00"_s << u"-1234.50"_s;
    QTest::newRow("one section negative") << -5.0 << u"0.0"_s << u"-5.0"_s;
    // An empty second section behaves as if it were absent, so the minus is prefixed to the first
    // section.
    QTest::newRow("empty negative section") << -5.0 << u"0.0;"_s << u"-5.0"_s;
    QTest::newRow("no decimals") << 1234.6 << u",0"_s << u"1,235"_s;
    QTest::newRow("comma anywhere") << 1234.0 << u"0,"_s << u"1,234"_s;
    QTest::newRow("minimum digits") << 7.0 << u"000"_s << u"007"_s;
    QTest::newRow("literal text") << 12.0 << u"共0份"_s << u"共12份"_s;
    QTest::newRow("fraction without integer zero") << 0.5 << u".00"_s << u".50"_s;
    QTest::newRow("integer part still written") << 12.5 << u".00"_s << u"12.50"_s;
    // The second section receives 3, not -3, so only its own parentheses mark the sign.
    QTest::newRow("second section takes absolute value") << -3.0 << u"0;(0)"_s << u"(3)"_s;
    QTest::newRow("empty pattern") << 2.5 << QString() << u"2.5"_s;
}

void TestNumberFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(value, pattern), expected);
}

void TestNumberFormat::plainNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // Integral values drop the fraction and take no group separator.
    QTest::newRow("integral") << 1200.0 << u"1200"_s;
    QTest::newRow("fraction") << 0.1 << u"0.1"_s;
    QTest::newRow("negative") << -2.25 << u"-2.25"_s;
}

void TestNumberFormat::plainNumber()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(plainNumberText(value), expected);
}

QTEST_GUILESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
