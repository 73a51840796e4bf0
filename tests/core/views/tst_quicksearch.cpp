/*
 * Checks quick search over the Contract table. It covers which VIEWCFG rows become searched
 * fields, the SQL condition and bound values that buildSearchCondition produces, and the full
 * statement from quickSearchStatement run against a filled book. Fields are marked with markSearch
 * and rows are inserted by fill; names runs a statement and returns sorted contract names, so
 * cases compare without regard to row order. The book_contains SQL function is checked to give the
 * same answer as book_text with LIKE '%text%' on plain text, GBK bytes stored as text, numbers and
 * NULL.
 */
#include "data/Db.h"
#include "support/TestBook.h"
#include "views/QuickSearch.h"

#include <QStringEncoder>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Marks fields for quick search: "Field:SeachTaxis" entries of the Contract rows.
void markSearch(Db &db, const QStringList &fields)
{
    for (const QString &entry : fields) {
        // An entry without a colon gets SeachTaxis 0, and an empty list changes nothing.
        const QStringList parts = entry.split(u':');
        db.exec(u"UPDATE VIEWCFG SET IsSeach = 1, SeachTaxis = ? WHERE TableName = 'Contract' AND OldFieldName = ?"_s,
            {parts.value(1, u"0"_s).toInt(), parts.at(0)});
    }
}

QStringList names(Db &db, const ListQuery &q)
{
    QStringList out;
    Stmt st(db, q.sql);
    st.bindAll(q.values);
    while (st.step())
        out << st.text(st.columnCount() > 1 ? 3 : 0); // ContName is the fourth column of Contract
    // Sorting lets cases compare found names without depending on the statement's row order.
    out.sort();
    return out;
}

// A small book: names and parties chosen so each search case tells the
// wildcard, quote, case and level rules apart.
void fill(TestBook &book)
{
    // Each row's level fills RangeEdit. The statements below keep only levels under 100, so 100,
    // 150 and the NULL level are hidden, while 99 stays visible.
    const struct {
        const char16_t *name;
        const char16_t *party;
        QVariant level;
    } rows[] = {
        {u"abc 合同", u"甲公司", 0},
        {u"ABX", u"乙公司", 0},
        {u"O'Brien 采购", u"丙公司", 0},
        {u"a_c", u"丁公司", 99},
        {u"100% 付款", u"戊公司", 0},
        {u"隐藏 abc", u"己公司", 100},
        {u"更高 abc", u"庚公司", 150},
        {u"无级别 abc", u"辛公司", QVariant()},
        {u"无名", nullptr, 0},
        {u"C:\\合同", u"壬公司", 0},
    };
    for (const auto &r : rows) {
        // A null party stores NULL in ContAName, so that row can match only through its name.
        QVariantMap c{{u"ContName"_s, QString::fromUtf16(r.name)},
            {u"ContAName"_s, r.party ? QVariant(QString::fromUtf16(r.party)) : QVariant()}, {u"RangeEdit"_s, r.level}};
        book.addContract(c);
    }
}

} // namespace

class TestQuickSearch : public QObject {
    Q_OBJECT
private slots:
    void condition_data();
    void condition();
    void unknownFieldIsLeftOut();
    void search_data();
    void search();
    void emptyBoxRepeatsCurrentStatement_data();
    void emptyBoxRepeatsCurrentStatement();
    void statementShape();
    void olderGbkBookFindsChineseText();
    void containsAgreesWithLike_data();
    void containsAgreesWithLike();
};

void TestQuickSearch::condition_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("valueCount");
    // Each field binds its own copy of the text, so two fields give two values.
    QTest::newRow("two fields") << QStringList{u"ContName:1"_s, u"ContAName:2"_s} << u"abc"_s
                                << u"(book_contains(ContName, ?) OR book_contains(ContAName, ?) )"_s << 2;
    QTest::newRow("one field") << QStringList{u"ContName:0"_s} << u"abc"_s << u"(book_contains(ContName, ?) )"_s << 1;
    // Ordered by SeachTaxis 2, 3 and 5, which gives ContAName, then ContDept, then ContName,
    // whatever the order of marking.
    QTest::newRow("SeachTaxis order") << QStringList{u"ContName:5"_s, u"ContAName:2"_s, u"ContDept:3"_s} << u"x"_s
                                      << u"(book_contains(ContAName, ?) OR book_contains(ContDept, ?) OR book_contains(ContName, ?) )"_s << 3;
    // Marked money fields are dropped; with no field left, the condition is the always-false 0 =
    // 1.
    QTest::newRow("money fields never searched")
        << QStringList{u"ContTotal:1"_s, u"ContGMoney:2"_s} << u"1"_s << u"0 = 1"_s << 0;
    QTest::newRow("money beside text") << QStringList{u"ContTotal:1"_s, u"ContName:2"_s} << u"1"_s
                                       << u"(book_contains(ContName, ?) )"_s << 1;
    QTest::newRow("no field") << QStringList{} << u"abc"_s << u"0 = 1"_s << 0;
    // Empty text gives no condition and no values at all, unlike the always-false result when no
    // field is marked.
    QTest::newRow("empty text") << QStringList{u"ContName:1"_s} << QString() << QString() << 0;
}

void TestQuickSearch::condition()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, text);
    QFETCH(QString, sql);
    QFETCH(int, valueCount);
    TestBook book;
    markSearch(book.db, marked);
    const ListQuery c = buildSearchCondition(book.db, u"Contract"_s, text);
    QCOMPARE(c.sql, sql);
    QCOMPARE(c.values.size(), valueCount);
    // Every bound value is the search text unchanged.
    for (const QVariant &v : c.values)
        QCOMPARE(v.toString(), text);
}

void TestQuickSearch::unknownFieldIsLeftOut()
{
    TestBook book;
    // A row naming no real column (a book edited elsewhere) must not reach the
    // statement as an identifier; a name in other case is spelled as the table does.
    book.db.exec(u"INSERT INTO VIEWCFG (TableName, OldFieldName, ValueType, IsSeach, SeachTaxis) "
                 "VALUES ('Contract', 'ContName) OR (1=1', 1, 1, 0), ('Contract', 'contaname', 1, 1, 1)"_s);
    // The injected name matches no Contract column and is dropped; the lower-case name comes back
    // in the table's spelling.
    QCOMPARE(searchFields(book.db, u"Contract"_s), QStringList{u"ContAName"_s});
    QCOMPARE(buildSearchCondition(book.db, u"Contract"_s, u"x"_s).sql, u"(book_contains(ContAName, ?) )"_s);
}

void TestQuickSearch::search_data()
{
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("found");
    const QStringList both{u"ContName:1"_s, u"ContAName:2"_s};
    // abc appears in five names, but ABX lacks the c, and levels 100, 150 and NULL hide three
    // more, which leaves one.
    QTest::newRow("substring, levels below 100 only") << both << u"abc"_s << QStringList{u"abc 合同"_s};
    QTest::newRow("ASCII case-insensitive") << both << u"ABC"_s << QStringList{u"abc 合同"_s};
    QTest::newRow("trimmed") << both << u"  abc\t"_s << QStringList{u"abc 合同"_s};
    QTest::newRow("second field") << both << u"乙公"_s << QStringList{u"ABX"_s};
    // "%" and "_" typed act as LIKE's wildcards; nothing escapes them.
    QTest::newRow("underscore is any one character") << both << u"a_c"_s << QStringList{u"a_c"_s, u"abc 合同"_s};
    QTest::newRow("underscore is one Hanzi") << both << u"丙_司"_s << QStringList{u"O'Brien 采购"_s};
    // Seven rows: all ten less the three hidden by level; 无名 matches through its name even though
    // its party is NULL.
    QTest::newRow("percent alone is every text") << both << u"%"_s
        << QStringList{u"100% 付款"_s, u"ABX"_s, u"C:\\合同"_s, u"O'Brien 采购"_s, u"a_c"_s, u"abc 合同"_s, u"无名"_s};
    QTest::newRow("percent inside") << both << u"0% 付"_s << QStringList{u"100% 付款"_s};
    // Between 0 and 付, the % matches the percent sign and the blank, so 0%付 finds 100% 付款.
    QTest::newRow("percent spans a blank") << both << u"0%付"_s << QStringList{u"100% 付款"_s};
    QTest::newRow("percent between") << both << u"a%c"_s << QStringList{u"a_c"_s, u"abc 合同"_s};
    QTest::newRow("backslash is itself") << both << u"\\"_s << QStringList{u"C:\\合同"_s};
    // The backslash matches itself and _ matches the next character, so only C:\合同 is found.
    QTest::newRow("backslash escapes nothing") << both << u"\\_"_s << QStringList{u"C:\\合同"_s};
    QTest::newRow("apostrophe searched for") << both << u"O'Brien"_s << QStringList{u"O'Brien 采购"_s};
    QTest::newRow("lone apostrophe") << both << u"'"_s << QStringList{u"O'Brien 采购"_s};
    // The text is bound as a value, so its quotes and parentheses are searched for literally and
    // match no row.
    QTest::newRow("quote cannot end the value") << both << u"x') OR (1=1) OR ('"_s << QStringList{};
    QTest::newRow("no search field finds nothing") << QStringList{} << u"abc"_s << QStringList{};
    QTest::newRow("Chinese") << both << u"采购"_s << QStringList{u"O'Brien 采购"_s};
}

void TestQuickSearch::search()
{
    QFETCH(QStringList, marked);
    QFETCH(QString, box);
    QFETCH(QStringList, found);
    TestBook book;
    fill(book);
    markSearch(book.db, marked);
    QStringList expected = found;
    expected.sort();
    // Level 100 with no current statement, so the search builds its own statement.
    QCOMPARE(names(book.db, quickSearchStatement(book.db, box, 100, {})), expected);
}

void TestQuickSearch::emptyBoxRepeatsCurrentStatement_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << u"   "_s;
    QTest::newRow("blanks and tab") << u" \t "_s;
}

void TestQuickSearch::emptyBoxRepeatsCurrentStatement()
{
    QFETCH(QString, box);
    TestBook book;
    fill(book);
    markSearch(book.db, {u"ContName:1"_s});
    // The current group statement keeps levels under 100 and party 乙公司, which in the filled book
    // is only ABX.
    const ListQuery group{
        u"select CI.* from Contract AS CI where ((CI.RangeEdit < ?) and (ContAName = ?))"_s, {100, u"乙公司"_s}};
    // Text that is empty after trimming returns the current statement unchanged, its values
    // included.
    const ListQuery q = quickSearchStatement(book.db, box, 100, group);
    QCOMPARE(q, group);
    QCOMPARE(names(book.db, q), QStringList{u"ABX"_s});
    // with no statement in force the list stays as it was: nothing to run
    QVERIFY(quickSearchStatement(book.db, box, 100, {}).isEmpty());
}

void TestQuickSearch::statementShape()
{
    TestBook book;
    markSearch(book.db, {u"ContName:1"_s, u"ContAName:2"_s});
    const ListQuery q = quickSearchStatement(book.db, u"abc"_s, 100, {});
    QCOMPARE(q.sql,
        u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < ?) AND ((book_contains(ContName, ?) OR book_contains(ContAName, ?) )))"_s);
    // The level comes first, then abc once per searched field: three values in all.
    QCOMPARE(q.values, (QVariantList{100, u"abc"_s, u"abc"_s}));
    markSearch(book.db, {});
    // markSearch with an empty list changes nothing, so IsSeach is cleared directly; the level
    // clause stays and the search part becomes 0 = 1.
    book.db.exec(u"UPDATE VIEWCFG SET IsSeach = 0"_s);
    QCOMPARE(quickSearchStatement(book.db, u"abc"_s, 100, {}).sql,
        u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < ?) AND (0 = 1))"_s);
}

void TestQuickSearch::olderGbkBookFindsChineseText()
{
    VESK_FILE_BOOK_ONLY();
    TestBook book;
    markSearch(book.db, {u"ContName:1"_s, u"ContAName:2"_s});
    book.addContract({{u"ContName"_s, u"设备采购"_s}, {u"ContAName"_s, u"青杉公司"_s}, {u"RangeEdit"_s, 0}});
    book.addContract({{u"ContName"_s, u"维修"_s}, {u"ContAName"_s, u"other"_s}, {u"RangeEdit"_s, 0}});
    // Earlier versions stored every text as GBK bytes, VIEWCFG's field names too.
    book.convertTextsToGbk();
    // Chinese in the name, Chinese in the party and ASCII in the party must each still be found
    // after the conversion.
    QCOMPARE(names(book.db, quickSearchStatement(book.db, u"采购"_s, 100, {})), QStringList{u"设备采购"_s});
    QCOMPARE(names(book.db, quickSearchStatement(book.db, u"青杉"_s, 100, {})), QStringList{u"设备采购"_s});
    QCOMPARE(names(book.db, quickSearchStatement(book.db, u"other"_s, 100, {})), QStringList{u"维修"_s});
}

void TestQuickSearch::containsAgreesWithLike_data()
{
    // The stored value: a text, GBK bytes stored as text, a number or NULL.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("text");
    // found is 1 or 0, or NULL when the stored value is NULL, since both expressions then yield
    // NULL.
    QTest::addColumn<QVariant>("found");
    QTest::newRow("Chinese") << QVariant(u"设备采购合同"_s) << false << u"采购"_s << QVariant(1);
    QTest::newRow("Chinese, absent") << QVariant(u"设备采购合同"_s) << false << u"维修"_s << QVariant(0);
    QTest::newRow("ASCII other case") << QVariant(u"ABC Co."_s) << false << u"bc c"_s << QVariant(1);
    // Case folding covers only ASCII letters, so Ä and ä differ.
    QTest::newRow("only A-Z fold") << QVariant(u"ÄBC"_s) << false << u"äbc"_s << QVariant(0);
    QTest::newRow("percent is a wildcard") << QVariant(u"北京华联商贸公司"_s) << false << u"北京%公司"_s << QVariant(1);
    QTest::newRow("percent, absent") << QVariant(u"北京华联"_s) << false << u"北京%公司"_s << QVariant(0);
    QTest::newRow("underscore is one character") << QVariant(u"设备采购"_s) << false << u"备_购"_s << QVariant(1);
    // _ stands for exactly one character, and 设 and 购 are two characters apart.
    QTest::newRow("underscore, not two") << QVariant(u"设备采购"_s) << false << u"设_购"_s << QVariant(0);
    QTest::newRow("wildcard, ASCII case") << QVariant(u"ABC Co."_s) << false << u"b_ c"_s << QVariant(1);
    QTest::newRow("wildcard, GBK bytes") << QVariant(u"青杉公司"_s) << true << u"青%司"_s << QVariant(1);
    QTest::newRow("backslash") << QVariant(u"C:\\合同"_s) << false << u":\\合"_s << QVariant(1);
    QTest::newRow("whole value") << QVariant(u"合同"_s) << false << u"合同"_s << QVariant(1);
    QTest::newRow("longer than value") << QVariant(u"合"_s) << false << u"合同"_s << QVariant(0);
    QTest::newRow("GBK bytes") << QVariant(u"青杉公司"_s) << true << u"杉公"_s << QVariant(1);
    QTest::newRow("GBK bytes, absent") << QVariant(u"青杉公司"_s) << true << u"采购"_s << QVariant(0);
    // GBK bytes that are valid UTF-8 as well ("֧Ʊ", "ŷԪ").
    QTest::newRow("GBK bytes, UTF-8 by chance") << QVariant(u"支票"_s) << true << u"支票"_s << QVariant(1);
    QTest::newRow("GBK bytes, UTF-8 by chance, part") << QVariant(u"欧元"_s) << true << u"欧"_s << QVariant(1);
    QTest::newRow("GBK bytes, ASCII case") << QVariant(u"青杉Abc"_s) << true << u"aBC"_s << QVariant(1);
    // A number is searched through its text, 120045, which contains 004.
    QTest::newRow("number") << QVariant(120045) << false << u"004"_s << QVariant(1);
    QTest::newRow("NULL") << QVariant() << false << u"a"_s << QVariant();
}

void TestQuickSearch::containsAgreesWithLike()
{
    VESK_FILE_BOOK_ONLY();
    QFETCH(QVariant, value);
    QFETCH(bool, gbk);
    QFETCH(QString, text);
    QFETCH(QVariant, found);
    TestBook book;
    book.db.exec(u"CREATE TABLE T (v)"_s);
    if (gbk) {
        // The text is encoded with GB18030 and cast to TEXT, so the column holds those bytes typed
        // as text rather than as a blob.
        QStringEncoder toGbk("GB18030");
        const QByteArray bytes = toGbk.encode(value.toString());
        book.db.exec(u"INSERT INTO T VALUES (CAST(? AS TEXT))"_s, {bytes});
    } else {
        book.db.exec(u"INSERT INTO T VALUES (?)"_s, {value});
    }
    // As SQLite's LIKE '%text%' without an escape character.
    const QString pattern = u'%' + text + u'%';
    Stmt st(book.db, u"SELECT book_contains(v, ?), book_text(v) LIKE ? FROM T"_s);
    st.bindAll({text, pattern});
    QVERIFY(st.step());
    // book_contains must first agree with the LIKE reading and then with the expected answer.
    QCOMPARE(st.value(0), st.value(1));
    QCOMPARE(st.value(0), found);
}

QTEST_GUILESS_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
