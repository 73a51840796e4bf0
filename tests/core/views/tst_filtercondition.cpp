#include "data/Db.h"
#include "views/FilterFile.h"
#include "views/CompiledFilter.h"
#include "i18n/ComponentTexts.h"
#include "views/FilterCondition.h"
#include "views/RowStore.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FilterOperator)
Q_DECLARE_METATYPE(FilterValueKind)
Q_DECLARE_METATYPE(FilterBool)

namespace {

using O = FilterOperator;
using K = FilterValueKind;

const QDate kToday(2014, 9, 18); // a Thursday

// One column of each kind, in this order.
QList<FilterColumn> columns()
{
    return {{u"ContName"_s, u"合同名称"_s, K::Text, -1}, {u"ContTotal"_s, u"合同总价"_s, K::Number, -1},
        {u"ContEnd"_s, u"截止日期"_s, K::Date, -1}, {u"Flag"_s, u"标记"_s, K::Boolean, -1}};
}

QString fieldOf(K kind) { return columns().at(int(kind)).field; }

// Evaluates one row through the value getter and straight from a packed
// store; the two paths must agree.
bool passes(const CompiledFilter &f, const QVariantList &row)
{
    const bool viaGetter = f.matches([&](int c) { return row.value(c); });
    RowStore store;
    store.setFields({u"ContName"_s, u"ContTotal"_s, u"ContEnd"_s, u"Flag"_s});
    store.appendRow(row);
    if (f.matches(store, 0) != viaGetter)
        QTest::qFail("the value getter and the store disagree", __FILE__, __LINE__);
    return viaGetter;
}

QVariantList rowWith(K kind, const QVariant &value)
{
    QVariantList row{QVariant(), QVariant(), QVariant(), QVariant()};
    row[int(kind)] = value;
    return row;
}

} // namespace

class TestFilterCondition : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { localizeComponentTexts(); }
    void operators_data();
    void operators();
    void everyOperatorHasTextAndKey();
    void dateOperators_data();
    void dateOperators();
    void nesting_data();
    void nesting();
    void emptyFilterPassesAll();
    void compileErrors_data();
    void compileErrors();
    void columnSourceIndex();
    void gbkTextInStore();
    void fltRoundTrip();
    void fltRejects_data();
    void fltRejects();
    void displayText();
};

void TestFilterCondition::operators_data()
{
    QTest::addColumn<FilterValueKind>("kind");
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<bool>("expected");

    const QVariant null;
    auto row = [](const char *name, K k, O op, QStringList values, QVariant cell, bool expected) {
        QTest::newRow(name) << k << op << values << cell << expected;
    };
    // text
    row("text equal", K::Text, O::Equal, {u"执行中"_s}, u"执行中"_s, true);
    row("text equal is exact about case", K::Text, O::Equal, {u"abc"_s}, u"ABC"_s, false);
    row("text equal null", K::Text, O::Equal, {u"a"_s}, null, false);
    row("text not equal", K::Text, O::NotEqual, {u"完成"_s}, u"执行中"_s, true);
    row("text not equal same", K::Text, O::NotEqual, {u"完成"_s}, u"完成"_s, false);
    row("text not equal null passes", K::Text, O::NotEqual, {u"完成"_s}, null, true);
    row("text less", K::Text, O::Less, {u"b"_s}, u"a"_s, true);
    row("text less equal", K::Text, O::LessEqual, {u"b"_s}, u"b"_s, true);
    row("text greater", K::Text, O::Greater, {u"b"_s}, u"b"_s, false);
    row("text greater equal", K::Text, O::GreaterEqual, {u"b"_s}, u"c"_s, true);
    row("text like %", K::Text, O::Like, {u"采购%合同"_s}, u"采购钢材合同"_s, true);
    row("text like _", K::Text, O::Like, {u"a_c"_s}, u"AbC"_s, true);
    row("text like _ one only", K::Text, O::Like, {u"a_c"_s}, u"abbc"_s, false);
    row("text like whole value", K::Text, O::Like, {u"abc"_s}, u"xabc"_s, false);
    row("text like backtracks", K::Text, O::Like, {u"%ab%ab"_s}, u"xabyabzab"_s, true);
    row("text not like", K::Text, O::NotLike, {u"%x%"_s}, u"abc"_s, true);
    row("text between", K::Text, O::Between, {u"b"_s, u"d"_s}, u"c"_s, true);
    row("text between reversed bounds", K::Text, O::Between, {u"d"_s, u"b"_s}, u"c"_s, true);
    row("text not between", K::Text, O::NotBetween, {u"b"_s, u"d"_s}, u"e"_s, true);
    row("text in list", K::Text, O::InList, {u"甲"_s, u"乙"_s}, u"乙"_s, true);
    row("text in list miss", K::Text, O::InList, {u"甲"_s, u"乙"_s}, u"丙"_s, false);
    row("text not in list", K::Text, O::NotInList, {u"甲"_s, u"乙"_s}, u"丙"_s, true);
    row("text begins", K::Text, O::BeginsWith, {u"ab"_s}, u"ABcd"_s, true);
    row("text not begins", K::Text, O::DoesNotBeginWith, {u"ab"_s}, u"cab"_s, true);
    row("text ends", K::Text, O::EndsWith, {u"合同"_s}, u"采购合同"_s, true);
    row("text not ends", K::Text, O::DoesNotEndWith, {u"合同"_s}, u"合同书"_s, true);
    row("text contains", K::Text, O::Contains, {u"钢材"_s}, u"采购钢材合同"_s, true);
    row("text contains case", K::Text, O::Contains, {u"ABC"_s}, u"xabcx"_s, true);
    row("text contains wildcard is literal", K::Text, O::Contains, {u"%"_s}, u"abc"_s, false);
    row("text contains null", K::Text, O::Contains, {u"a"_s}, null, false);
    row("text not contains", K::Text, O::DoesNotContain, {u"钢材"_s}, u"采购合同"_s, true);
    row("text blank null", K::Text, O::IsNull, {}, null, true);
    row("text blank empty", K::Text, O::IsNull, {}, u""_s, true);
    row("text blank value", K::Text, O::IsNull, {}, u"a"_s, false);
    row("text not blank", K::Text, O::IsNotNull, {}, u"a"_s, true);
    row("text not blank empty", K::Text, O::IsNotNull, {}, u""_s, false);
    // numbers
    row("number equal", K::Number, O::Equal, {u"1234.5"_s}, 1234.5, true);
    row("number equal int cell", K::Number, O::Equal, {u"12"_s}, 12, true);
    row("number equal text cell", K::Number, O::Equal, {u"12"_s}, u" 12.0"_s, true);
    row("number not equal", K::Number, O::NotEqual, {u"12"_s}, 13.0, true);
    row("number less", K::Number, O::Less, {u"-1"_s}, -2.5, true);
    row("number less equal", K::Number, O::LessEqual, {u"5"_s}, 5.0, true);
    row("number greater", K::Number, O::Greater, {u"5000"_s}, 5000.0, false);
    row("number greater equal", K::Number, O::GreaterEqual, {u"5000"_s}, 5000.0, true);
    row("number greater null", K::Number, O::Greater, {u"0"_s}, null, false);
    row("number between", K::Number, O::Between, {u"10"_s, u"20"_s}, 20.0, true);
    row("number between below", K::Number, O::Between, {u"10"_s, u"20"_s}, 9.99, false);
    row("number not between", K::Number, O::NotBetween, {u"10"_s, u"20"_s}, 21.0, true);
    row("number in list", K::Number, O::InList, {u"1"_s, u"2.5"_s}, 2.5, true);
    row("number not in list", K::Number, O::NotInList, {u"1"_s, u"2.5"_s}, 3.0, true);
    row("number blank", K::Number, O::IsNull, {}, null, true);
    row("number zero is no blank", K::Number, O::IsNull, {}, 0.0, false);
    row("number not blank", K::Number, O::IsNotNull, {}, 0.0, true);
    // dates
    row("date equal ignores time", K::Date, O::Equal, {u"2014-09-18"_s}, u"2014-09-18 10:30:00"_s, true);
    row("date not equal", K::Date, O::NotEqual, {u"2014-09-18"_s}, u"2014-09-19"_s, true);
    row("date less", K::Date, O::Less, {u"2014-09-18"_s}, u"2014-09-17"_s, true);
    row("date less equal", K::Date, O::LessEqual, {u"2014-09-18"_s}, u"2014-09-18"_s, true);
    row("date greater", K::Date, O::Greater, {u"2014-09-18"_s}, u"2014-10-01"_s, true);
    row("date greater equal", K::Date, O::GreaterEqual, {u"2014-09-18"_s}, u"2014-09-17"_s, false);
    row("date between", K::Date, O::Between, {u"2014-01-01"_s, u"2014-12-31"_s}, u"2014-12-31"_s, true);
    row("date not between", K::Date, O::NotBetween, {u"2014-01-01"_s, u"2014-12-31"_s}, u"2015-01-01"_s, true);
    row("date in list", K::Date, O::InList, {u"2014-01-01"_s, u"2014-02-01"_s}, u"2014-02-01"_s, true);
    row("date not in list", K::Date, O::NotInList, {u"2014-01-01"_s}, u"2014-02-01"_s, true);
    row("date garbage fails", K::Date, O::Less, {u"2099-01-01"_s}, u"soon"_s, false);
    row("date slashes", K::Date, O::Equal, {u"2014-09-18"_s}, u"2014/9/18"_s, true);
    row("date blank", K::Date, O::IsNull, {}, u""_s, true);
    row("date not blank", K::Date, O::IsNotNull, {}, u"2014-09-18"_s, true);
    row("date yesterday", K::Date, O::Yesterday, {}, u"2014-09-17"_s, true);
    row("date today", K::Date, O::Today, {}, u"2014-09-18"_s, true);
    row("date tomorrow", K::Date, O::Tomorrow, {}, u"2014-09-19"_s, true);
    row("date last week", K::Date, O::LastWeek, {}, u"2014-09-14"_s, true);
    row("date last month", K::Date, O::LastMonth, {}, u"2014-08-31"_s, true);
    row("date last year", K::Date, O::LastYear, {}, u"2013-01-01"_s, true);
    row("date this week", K::Date, O::ThisWeek, {}, u"2014-09-15"_s, true);
    row("date this month", K::Date, O::ThisMonth, {}, u"2014-09-30"_s, true);
    row("date this year", K::Date, O::ThisYear, {}, u"2014-12-31"_s, true);
    row("date next week", K::Date, O::NextWeek, {}, u"2014-09-28"_s, true);
    row("date next month", K::Date, O::NextMonth, {}, u"2014-10-01"_s, true);
    row("date next year", K::Date, O::NextYear, {}, u"2015-06-30"_s, true);
    row("date today null", K::Date, O::Today, {}, null, false);
    // booleans
    row("bool equal true", K::Boolean, O::Equal, {u"1"_s}, 1, true);
    row("bool equal false", K::Boolean, O::Equal, {u"false"_s}, 0, true);
    row("bool not equal", K::Boolean, O::NotEqual, {u"1"_s}, 0, true);
    row("bool blank", K::Boolean, O::IsNull, {}, null, true);
    row("bool not blank", K::Boolean, O::IsNotNull, {}, 0, true);
}

void TestFilterCondition::operators()
{
    QFETCH(FilterValueKind, kind);
    QFETCH(FilterOperator, op);
    QFETCH(QStringList, values);
    QFETCH(QVariant, cell);
    QFETCH(bool, expected);
    QString error;
    const auto f = CompiledFilter::compile(
        FilterCondition(FilterNode::condition(fieldOf(kind), op, values)), columns(), kToday, &error);
    QVERIFY2(f, qPrintable(error));
    QVERIFY(!f->isEmpty());
    const QVariantList row = rowWith(kind, cell);
    const bool viaGetter = f->matches([&](int c) { return row.value(c); });
    RowStore store;
    store.setFields({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
    store.appendRow(row);
    QCOMPARE(viaGetter, expected);
    QCOMPARE(f->matches(store, 0), expected);
}

void TestFilterCondition::everyOperatorHasTextAndKey()
{
    QSet<QString> keys;
    QSet<FilterOperator> offered;
    for (K k : {K::Text, K::Number, K::Date, K::Boolean}) {
        for (O op : filterOperatorsFor(k))
            offered.insert(op);
    }
    for (int i = 0; i < kFilterOperatorCount; ++i) {
        const O op = O(i);
        QVERIFY(hasComponentText(filterOperatorTextId(op)));
        QVERIFY(offered.contains(op));
        QCOMPARE(filterOperatorFromKey(filterOperatorKey(op)), std::optional<O>(op));
        keys.insert(filterOperatorKey(op));
    }
    QCOMPARE(keys.size(), kFilterOperatorCount);
    QCOMPARE(filterOperatorText(O::Equal), u"等于"_s);
    QCOMPARE(filterBoolText(FilterBool::NotOr), u"非或"_s);
    QCOMPARE(filterKindForDeclaredType(u"DATE"_s), K::Date);
    QCOMPARE(filterKindForDeclaredType(u"FLOAT"_s), K::Number);
    QCOMPARE(filterKindForDeclaredType(u"INTEGER"_s), K::Number);
    QCOMPARE(filterKindForDeclaredType(u"BOOLEAN"_s), K::Boolean);
    QCOMPARE(filterKindForDeclaredType(u"NVARCHAR (100)"_s), K::Text);
    QCOMPARE(filterKindForDeclaredType(u"BOLB"_s), K::Text);
}

void TestFilterCondition::dateOperators_data()
{
    // Every relative range checked at its first and last day and just outside.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    const QDate thu(2014, 9, 18);
    const QDate sunJan(2017, 1, 1); // a Sunday: its week began in the year before
    QTest::newRow("yesterday") << thu << O::Yesterday << u"2014-09-17"_s << u"2014-09-17"_s;
    QTest::newRow("today") << thu << O::Today << u"2014-09-18"_s << u"2014-09-18"_s;
    QTest::newRow("tomorrow") << thu << O::Tomorrow << u"2014-09-19"_s << u"2014-09-19"_s;
    QTest::newRow("last week") << thu << O::LastWeek << u"2014-09-08"_s << u"2014-09-14"_s;
    QTest::newRow("this week") << thu << O::ThisWeek << u"2014-09-15"_s << u"2014-09-21"_s;
    QTest::newRow("next week") << thu << O::NextWeek << u"2014-09-22"_s << u"2014-09-28"_s;
    QTest::newRow("last month") << thu << O::LastMonth << u"2014-08-01"_s << u"2014-08-31"_s;
    QTest::newRow("this month") << thu << O::ThisMonth << u"2014-09-01"_s << u"2014-09-30"_s;
    QTest::newRow("next month") << thu << O::NextMonth << u"2014-10-01"_s << u"2014-10-31"_s;
    QTest::newRow("last year") << thu << O::LastYear << u"2013-01-01"_s << u"2013-12-31"_s;
    QTest::newRow("this year") << thu << O::ThisYear << u"2014-01-01"_s << u"2014-12-31"_s;
    QTest::newRow("next year") << thu << O::NextYear << u"2015-01-01"_s << u"2015-12-31"_s;
    QTest::newRow("this week on a Sunday") << sunJan << O::ThisWeek << u"2016-12-26"_s << u"2017-01-01"_s;
    QTest::newRow("yesterday across the year") << sunJan << O::Yesterday << u"2016-12-31"_s << u"2016-12-31"_s;
    QTest::newRow("last month in January") << sunJan << O::LastMonth << u"2016-12-01"_s << u"2016-12-31"_s;
    QTest::newRow("next month in February leap")
        << QDate(2016, 1, 31) << O::NextMonth << u"2016-02-01"_s << u"2016-02-29"_s;
}

void TestFilterCondition::dateOperators()
{
    QFETCH(QDate, today);
    QFETCH(FilterOperator, op);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const auto f = CompiledFilter::compile(FilterCondition(FilterNode::condition(u"ContEnd"_s, op)), columns(), today);
    QVERIFY(f);
    auto test = [&](const QString &date) {
        const QVariantList row = rowWith(K::Date, date);
        return f->matches([&](int c) { return row.value(c); });
    };
    const QDate a = QDate::fromString(first, Qt::ISODate);
    const QDate b = QDate::fromString(last, Qt::ISODate);
    QVERIFY(test(first));
    QVERIFY(test(last + u" 23:59"_s));
    QVERIFY(!test(a.addDays(-1).toString(Qt::ISODate)));
    QVERIFY(!test(b.addDays(1).toString(Qt::ISODate)));
}

void TestFilterCondition::nesting_data()
{
    // Row: ContName "采购合同", ContTotal 6000, ContEnd 2014-09-30, Flag NULL.
    QTest::addColumn<QByteArray>("json"); // the tree in .flt notation, filter only
    QTest::addColumn<bool>("expected");
    const auto a = R"({"field":"ContName","operator":"contains","values":["采购"]})"; // true
    const auto b = R"({"field":"ContTotal","operator":"greater","values":["5000"]})"; // true
    const auto c = R"({"field":"ContEnd","operator":"lastMonth","values":[]})";       // false
    auto group = [](const char *join, QList<QByteArray> items) {
        return QByteArray(R"({"join":")") + join + R"(","items":[)" + items.join(',') + "]}";
    };
    QTest::newRow("and all true") << group("and", {a, b}) << true;
    QTest::newRow("and one false") << group("and", {a, b, c}) << false;
    QTest::newRow("or one true") << group("or", {c, a}) << true;
    QTest::newRow("or none true") << group("or", {c}) << false;
    QTest::newRow("not and") << group("notAnd", {a, b, c}) << true;
    QTest::newRow("not and all true") << group("notAnd", {a, b}) << false;
    QTest::newRow("not or") << group("notOr", {c}) << true;
    QTest::newRow("not or one true") << group("notOr", {c, a}) << false;
    QTest::newRow("and of or") << group("and", {a, group("or", {c, b})}) << true;
    QTest::newRow("or of not or") << group("or", {c, group("notOr", {a})}) << false;
    QTest::newRow("three levels") << group("and", {group("or", {c, group("and", {a, b})}), b}) << true;
    QTest::newRow("empty group ignored in and") << group("and", {a, group("or", {})}) << true;
    QTest::newRow("empty group ignored in or") << group("or", {c, group("and", {})}) << false;
    QTest::newRow("not over empty only") << group("notAnd", {group("or", {})}) << true;
}

void TestFilterCondition::nesting()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    const QByteArray file = R"({"format":"veskcont-filter","version":1,"filter":)" + json + "}";
    QString error;
    const auto filter = FilterFile::fromFlt(file, &error);
    QVERIFY2(filter, qPrintable(error));
    const QVariantList row{u"采购合同"_s, 6000.0, u"2014-09-30"_s, QVariant()};
    const auto f = CompiledFilter::compile(*filter, columns(), kToday, &error);
    QVERIFY2(f, qPrintable(error));
    QCOMPARE(passes(*f, row), expected);
}

void TestFilterCondition::emptyFilterPassesAll()
{
    FilterCondition c;
    QVERIFY(c.isEmpty());
    c.root().items.push_back(FilterNode::group(FilterBool::Or));
    QVERIFY(c.isEmpty());
    const auto f = CompiledFilter::compile(c, columns(), kToday);
    QVERIFY(f && f->isEmpty());
    QVERIFY(f->matches([](int) { return QVariant(); }));
    QVERIFY(CompiledFilter().isEmpty());
    QCOMPARE(c.displayText(columns()), QString());
}

void TestFilterCondition::compileErrors_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown field") << u"NoSuch"_s << O::Equal << QStringList{u"1"_s} << u"no column NoSuch"_s;
    QTest::newRow("text operator on number")
        << u"ContTotal"_s << O::Contains << QStringList{u"1"_s} << u"contains does not apply to ContTotal"_s;
    QTest::newRow("date operator on text")
        << u"ContName"_s << O::Today << QStringList{} << u"today does not apply to ContName"_s;
    QTest::newRow("bad number") << u"ContTotal"_s << O::Greater << QStringList{u"12a"_s} << u"无效的值: 12a"_s;
    QTest::newRow("bad second number") << u"ContTotal"_s << O::Between << QStringList{u"1"_s, u""_s} << u"无效的值: "_s;
    QTest::newRow("bad date") << u"ContEnd"_s << O::Equal << QStringList{u"2014-02-30"_s} << u"无效的值: 2014-02-30"_s;
    QTest::newRow("missing value") << u"ContName"_s << O::Between << QStringList{u"a"_s} << u"无效的值"_s;
    QTest::newRow("empty list") << u"ContName"_s << O::InList << QStringList{} << u"无效的值"_s;
    QTest::newRow("bad boolean") << u"Flag"_s << O::Equal << QStringList{u"yes"_s} << u"无效的值: yes"_s;
}

void TestFilterCondition::compileErrors()
{
    QFETCH(QString, field);
    QFETCH(FilterOperator, op);
    QFETCH(QStringList, values);
    QFETCH(QString, error);
    QString got;
    QVERIFY(
        !CompiledFilter::compile(FilterCondition(FilterNode::condition(field, op, values)), columns(), kToday, &got));
    QCOMPARE(got, error);
}

void TestFilterCondition::columnSourceIndex()
{
    // The builder lists only some columns; `source` points at the getter's column.
    const QList<FilterColumn> cols{{u"ContTotal"_s, u"合同总价"_s, K::Number, 7}};
    const auto f = CompiledFilter::compile(
        FilterCondition(FilterNode::condition(u"conttotal"_s, O::Greater, {u"10"_s})), cols, kToday);
    QVERIFY(f);
    QList<int> asked;
    QVERIFY(f->matches([&](int c) {
        asked << c;
        return QVariant(11.0);
    }));
    QCOMPARE(asked, QList<int>{7});
}

void TestFilterCondition::gbkTextInStore()
{
    // A cell an older version wrote in the GBK code page is compared as text.
    Db db;
    db.open(u":memory:"_s, Db::Mode::ReadWriteCreate);
    Stmt st(db, u"SELECT CAST(x'b2c9b9bab8d6b2c4' AS TEXT) AS ContName"_s); // 采购钢材 in GBK
    RowStore store;
    store.setFields({u"ContName"_s});
    store.load(st);
    QCOMPARE(store.cell(0, 0).type, RowStore::Text);
    const QList<FilterColumn> cols{{u"ContName"_s, u"合同名称"_s, K::Text, 0}};
    const auto hit = CompiledFilter::compile(
        FilterCondition(FilterNode::condition(u"ContName"_s, O::Contains, {u"钢材"_s})), cols, kToday);
    const auto miss = CompiledFilter::compile(
        FilterCondition(FilterNode::condition(u"ContName"_s, O::Contains, {u"合同"_s})), cols, kToday);
    QVERIFY(hit && miss);
    QVERIFY(hit->matches(store, 0));
    QVERIFY(!miss->matches(store, 0));
}

void TestFilterCondition::fltRoundTrip()
{
    FilterNode root = FilterNode::group(FilterBool::NotOr,
        {FilterNode::condition(u"ContName"_s, O::Contains, {u"采购 'x'"_s}),
            FilterNode::group(FilterBool::And,
                {FilterNode::condition(u"ContTotal"_s, O::Between, {u"1"_s, u"2.5"_s}),
                    FilterNode::condition(u"ContEnd"_s, O::NextMonth)}),
            FilterNode::condition(u"ContName"_s, O::InList, {u"a"_s, u"b"_s, u"c"_s}),
            FilterNode::group(FilterBool::Or)});
    const FilterCondition original(root);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"untitled.flt"_s);
    QString error;
    QVERIFY2(FilterFile::save(original, path, &error), qPrintable(error));
    const auto loaded = FilterFile::load(path, &error);
    QVERIFY2(loaded, qPrintable(error));
    QVERIFY(*loaded == original);
    QCOMPARE(FilterFile::toFlt(*loaded), FilterFile::toFlt(original));
    // saving over an existing file replaces it whole
    QVERIFY(FilterFile::save(FilterCondition(), path));
    QVERIFY(FilterFile::load(path)->isEmpty());
    // a folder that does not exist
    QVERIFY(!FilterFile::save(original, dir.filePath(u"no/such/dir/x.flt"_s), &error));
    QVERIFY(!error.isEmpty());
}

void TestFilterCondition::fltRejects_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("error");
    QTest::newRow("not json") << QByteArray("[Filter]\nx=1") << u"not a filter file"_s;
    QTest::newRow("other json") << QByteArray(R"({"a":1})") << u"not a filter file"_s;
    QTest::newRow("newer version") << QByteArray(
        R"({"format":"veskcont-filter","version":2,"filter":{"join":"and","items":[]}})")
                                   << u"unsupported filter file version 2"_s;
    QTest::newRow("unknown operator") << QByteArray(
        R"({"format":"veskcont-filter","version":1,"filter":{"join":"and","items":[{"field":"a","operator":"near","values":[]}]}})")
                                      << u"bad condition"_s;
    QTest::newRow("unknown join") << QByteArray(
        R"({"format":"veskcont-filter","version":1,"filter":{"join":"xor","items":[]}})")
                                  << u"bad group"_s;
    QTest::newRow("number value") << QByteArray(
        R"({"format":"veskcont-filter","version":1,"filter":{"join":"and","items":[{"field":"a","operator":"equal","values":[1]}]}})")
                                  << u"bad value"_s;
    QTest::newRow("root is a condition") << QByteArray(
        R"({"format":"veskcont-filter","version":1,"filter":{"field":"a","operator":"equal","values":["1"]}})")
                                         << u"bad group"_s;
}

void TestFilterCondition::fltRejects()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!FilterFile::fromFlt(data, &got));
    QCOMPARE(got, error);
}

void TestFilterCondition::displayText()
{
    const FilterCondition one(FilterNode::condition(u"ContName"_s, O::Contains, {u"采购"_s}));
    QCOMPARE(one.displayText(columns()), u"合同名称 包含 '采购'"_s);
    const FilterCondition tree(FilterNode::group(FilterBool::And,
        {FilterNode::condition(u"ContTotal"_s, O::Between, {u"1"_s, u"2"_s}),
            FilterNode::group(FilterBool::NotOr,
                {FilterNode::condition(u"ContEnd"_s, O::ThisMonth),
                    FilterNode::condition(u"ContName"_s, O::IsNull)})}));
    QCOMPARE(tree.displayText(columns()), u"(合同总价 介于 1 与 2) 与 (非 ((截止日期 是本月) 或 (合同名称 空)))"_s);
}

QTEST_GUILESS_MAIN(TestFilterCondition)
#include "tst_filtercondition.moc"
