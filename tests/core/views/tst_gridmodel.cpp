/*
 * Checks a grid model that reads a database statement's rows into a compact row store and shows
 * them as a Qt item model, with sorting, row filters, per-column summaries, edits written back to
 * the book, drag data and loading in steps. Every test builds a fresh TestBook and loads column
 * definitions for a table from its VIEWCFG settings. It hands them to the model with setColumns,
 * and only then opens a ListQuery. The checks read results back through data, footerText,
 * footerValue and keyOf, and from the book itself. Tests that edit keep a ScriptedPrompts alive so
 * any prompt the core shows is recorded and can be asserted absent, and several attach a
 * QAbstractItemModelTester that fails as soon as a row or reset signal breaks the model rules.
 */
#include "data/Db.h"
#include "data/RecordStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/RowStore.h"
#include "views/ViewConfig.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The shared statement for all contracts, with no bound values; CI is only the alias the statement
// gives the table.
const ListQuery kAll{u"SELECT CI.* FROM Contract AS CI"_s, {}};

// Every contract in the model, with the book's contract columns.
void openContracts(GridModel &m, Db &db)
{
    // The table name is set before the columns and the open; the editing tests open through here,
    // while the others only set columns.
    m.setTableName(u"Contract"_s);
    m.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
    m.open(db, kAll);
}

// Many contracts at once: "N00001"... with totals 1, 2, ...
QStringList addMany(TestBook &book, int n)
{
    // The recursive CTE counts i from 1 to n and inserts each as ID "id" plus i padded to five
    // digits, the name with the same number, total i and RangeEdit 0, so totals run 1..n.
    book.db.exec(u"WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                 "INSERT INTO Contract (ID, ContName, ContTotal, RangeEdit) "
                 "SELECT printf('id%05d', i), printf('N%05d', i), i, 0 FROM k"_s,
                 {n});
    // The keys are rebuilt with the same padding as the SQL printf: arg(i, 5, 10, '0') turns 42
    // into "id00042", so ids[k] is the row whose total is k + 1.
    QStringList ids;
    for (int i = 1; i <= n; ++i)
        ids << u"id%1"_s.arg(i, 5, 10, QLatin1Char('0'));
    return ids;
}

// Display text of column c for each row the model shows, in view order, so sorting and filtering
// are reflected in the result.
QStringList column(const GridModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, c)).toString();
    return out;
}
} // namespace

// Test cases for GridModel and RowStore, run as Qt private slots; each data-driven case has a
// matching _data slot that fills its rows.
class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    void rowStoreKeepsEveryType();
    void rowStoreRewritesOneCell();
    void reloadReusesMemory();
    void olderBooksTextReads_data();
    void olderBooksTextReads();
    void seedColumnsShowTheirCells();
    void datesShowWithoutMidnight_data();
    void datesShowWithoutMidnight();
    void modelPassesTheTester();
    void sortsTextInReadingOrder();
    void sortsNumbersWithNullsFirst();
    void sortPersistsAcrossReopen();
    void footer_data();
    void footer();
    void footerFollowsFilter();
    void rebuildingColumnsDropsFilterAndSort();
    void failedOpenKeepsTheRows();
    void editWritesThrough();
    void failedEditKeepsStoredValue();
    void editOverAnotherUsersChange();
    void unchangedEditWritesNothing();
    void dragCarriesKeysInShownOrder();
    void rowsTakenInReadAndDroppedWithoutReload();
    void loadsInSteps();
    void commandsWhileLoading_data();
    void commandsWhileLoading();
};

void TestGridModel::rowStoreKeepsEveryType()
{
    // RowStore on its own, without a book: five fields hold an integer, a double, text, null and
    // bytes, and each reads back with its type.
    RowStore s;
    s.setFields({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s});
    // The blob starts with a zero byte, so its size 3 is given; built from the literal alone,
    // QByteArray would stop at the first zero.
    const QByteArray blob("\x00\x01\xff", 3);
    s.appendRow({qint64(-7), 2.5, u"合同"_s, QVariant(), blob});
    // The second row tries edge values: 2^40, which needs more than 32 bits, negative zero, 200
    // characters of text, an empty string that is not null and an empty byte array.
    s.appendRow({qint64(1) << 40, -0.0, QString(200, u'x'), u""_s, QByteArray()});
    QCOMPARE(s.rowCount(), 2);
    QCOMPARE(s.cell(0, 0).type, RowStore::Integer);
    QCOMPARE(s.cell(0, 0).toInt64(), -7);
    QCOMPARE(s.cell(0, 1).toDouble(), 2.5);
    QCOMPARE(s.cell(0, 2).toString(), u"合同"_s);
    QVERIFY(s.cell(0, 3).isNull());
    QCOMPARE(s.cell(0, 4).type, RowStore::Blob);
    QCOMPARE(s.cell(0, 4).bytes(), QByteArrayView(blob));
    QCOMPARE(s.cell(1, 0).toInt64(), qint64(1) << 40);
    QCOMPARE(s.cell(1, 2).toString(), QString(200, u'x'));
    // Field lookup ignores case: "C" finds field "c" at index 2, and an unknown name gives -1.
    QCOMPARE(s.fieldIndex(u"C"_s), 2);
    QCOMPARE(s.fieldIndex(u"zz"_s), -1);
    // Reads outside the store do not fail: row 5 of two rows is not a number, and column 9 of five
    // reads as null.
    QVERIFY(!s.cell(5, 0).isNumber());
    QVERIFY(s.cell(0, 9).isNull());
}

void TestGridModel::rowStoreRewritesOneCell()
{
    RowStore s;
    s.setFields({u"a"_s, u"b"_s, u"c"_s});
    for (int i = 0; i < 3; ++i)
        s.appendRow({qint64(i), u"短"_s, u"tail %1"_s.arg(i)});
    // The new text is longer than the text it replaces; the checks after it read the row's other
    // cells and the next row to see that none of them was overwritten.
    s.setValue(1, 1, u"一段长得多的文字"_s);
    QCOMPARE(s.cell(1, 1).toString(), u"一段长得多的文字"_s);
    QCOMPARE(s.cell(1, 0).toInt64(), 1);
    QCOMPARE(s.cell(1, 2).toString(), u"tail 1"_s);
    QCOMPARE(s.cell(2, 2).toString(), u"tail 2"_s);
    // Setting an invalid QVariant stores a null, and the row count stays at three.
    s.setValue(0, 2, QVariant());
    QVERIFY(s.cell(0, 2).isNull());
    QCOMPARE(s.rowCount(), 3);
}

void TestGridModel::reloadReusesMemory()
{
    TestBook book;
    // Enough rows to need several blocks, one of them bigger than a block.
    book.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO Contract(ID, ContName, ContTotal) SELECT 'K' || i, printf('合同%05d', i), i FROM n"_s);
    // One 3,000,000-character ContContent goes into K7, whose name is 合同00007, so it is row 6 when
    // sorted ascending and row 20000 - 7 = 19993 when sorted descending.
    book.db.exec(u"UPDATE Contract SET ContContent = ? WHERE ID = 'K7'"_s, {QString(3'000'000, u'x')});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    // Column positions are looked up by field name because the column order comes from the book's
    // settings.
    const int name = m.columnOfField(u"ContName"_s);
    const int content = m.columnOfField(u"ContContent"_s);
    // open returns the number of rows read.
    QCOMPARE(m.open(book.db, ListQuery{u"SELECT * FROM Contract ORDER BY ContName"_s, {}}), 20000);
    // Memory after the first load; the second open of the same 20000 rows in the other order must
    // end with exactly this much, so blocks are reused rather than added.
    const qsizetype used = m.rows().memoryUsed();
    QCOMPARE(m.data(m.index(6, content)).toString().size(), 3'000'000);
    QCOMPARE(m.open(book.db, ListQuery{u"SELECT * FROM Contract ORDER BY ContName DESC"_s, {}}), 20000);
    QCOMPARE(m.rows().memoryUsed(), used);
    QCOMPARE(m.data(m.index(0, name)).toString(), u"合同20000"_s);
    QCOMPARE(m.data(m.index(19999, name)).toString(), u"合同00001"_s);
    QCOMPARE(m.data(m.index(19993, content)).toString().size(), 3'000'000);
    // The footer is the ContTotal sum over all rows: 1 + 2 + ... + 20000 = 20000 × 20001 / 2 =
    // 200,010,000, shown in the column's money format.
    QCOMPARE(m.footerText(m.columnOfField(u"ContTotal"_s)), u"￥200,010,000.00"_s);
    // A bound value narrows the statement to one row, so row 0 then holds K3.
    m.open(book.db, ListQuery{u"SELECT * FROM Contract WHERE ID = ?"_s, {u"K3"_s}});
    QCOMPARE(m.data(m.index(0, name)).toString(), u"合同00003"_s);
    // close releases all row memory, so the usage drops to 0.
    m.close();
    QCOMPARE(m.rows().memoryUsed(), 0);
}

void TestGridModel::olderBooksTextReads_data()
{
    // Each row pairs the bytes older books stored with the text the list must show for them.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK") << QByteArray("\xc4\xe3\xba\xc3") << u"你好"_s;
    // GBK bytes that are valid UTF-8 as well ("֧Ʊ", "ŷԪ").
    QTest::newRow("GBK, UTF-8 by chance") << QByteArray("\xd6\xa7\xc6\xb1") << u"支票"_s;
    QTest::newRow("GBK, UTF-8 by chance, two scripts") << QByteArray("\xc5\xb7\xd4\xaa") << u"欧元"_s;
    // Plain UTF-8, Latin accents included, must read unchanged too.
    QTest::newRow("UTF-8") << u"采购"_s.toUtf8() << u"采购"_s;
    QTest::newRow("UTF-8 accents") << u"Ærø café"_s.toUtf8() << u"Ærø café"_s;
}

void TestGridModel::olderBooksTextReads()
{
    VESK_FILE_BOOK_ONLY();
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    TestBook book;
    // Stored as text, as older versions wrote it, the key too.
    book.db.exec(u"INSERT INTO Contract(ID, ContName) VALUES(CAST(? AS TEXT), CAST(? AS TEXT))"_s, {stored, stored});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int name = m.columnOfField(u"ContName"_s);
    QCOMPARE(m.data(m.index(0, name)).toString(), text);
    // Exports take the cell's UTF-8, finding rows by key compares it.
    QByteArray exported;
    m.appendDisplayUtf8(0, name, exported);
    QCOMPARE(QString::fromUtf8(exported), text);
    // Lookups by key work on the key stored the same old way: the expected text finds row 0, and
    // keyOf gives that text back.
    QCOMPARE(m.viewRowOfKey(text), 0);
    QCOMPARE(m.keyOf(0), text);
}

void TestGridModel::seedColumnsShowTheirCells()
{
    TestBook book;
    // One contract with its ID, name, total and date set; ContGMoney is left unset.
    book.addContract({{u"ID"_s, u"K1"_s}, {u"ContName"_s, u"供货合同"_s}, {u"ContTotal"_s, 1234.5},
                      {u"ContRegDate"_s, u"2024-03-01"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    // The seed settings give 29 columns; before open the model has them but no rows.
    QCOMPARE(m.columnCount(), 29);
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.isOpen());
    QCOMPARE(m.open(book.db, kAll), 1);
    QVERIFY(m.isOpen());
    const int total = m.columnOfField(u"ContTotal"_s);
    // Display text uses the column's money format, EditRole gives the raw number, and the money
    // column is right-aligned.
    QCOMPARE(m.data(m.index(0, total)).toString(), u"￥1,234.50"_s);
    QCOMPARE(m.data(m.index(0, total), Qt::EditRole).toDouble(), 1234.5);
    QCOMPARE(m.data(m.index(0, total), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m.data(m.index(0, m.columnOfField(u"ContName"_s))).toString(), u"供货合同"_s);
    QCOMPARE(m.data(m.index(0, m.columnOfField(u"ContRegDate"_s))).toString(), u"2024-03-01"_s);
    // An unset cell displays as an empty string.
    QCOMPARE(m.data(m.index(0, m.columnOfField(u"ContGMoney"_s))).toString(), QString());
    QCOMPARE(m.headerData(total, Qt::Horizontal).toString(), u"合同总价"_s);
    // The last column, 28, takes its header from the settings as well.
    QCOMPARE(m.headerData(28, Qt::Horizontal).toString(), u"编号"_s);
    QCOMPARE(m.keyOf(0), u"K1"_s);
    QCOMPARE(m.viewRowOfKey(u"K1"_s), 0);
    // Columns are not editable unless VIEWCFG marks them IsModify, as the edit tests do.
    QVERIFY(!(m.flags(m.index(0, total)) & Qt::ItemIsEditable));
}

void TestGridModel::datesShowWithoutMidnight_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("editor"); // VIEWCFG.DisplayFormat
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Each row writes a value into one field, sets that field's DisplayFormat and gives the text
    // the grid must show.
    const QString midnight = u"2026-02-01 00:00:00"_s;
    // Older programs wrote every date with the time of midnight.
    QTest::newRow("payment date") << u"Trade"_s << u"TrDate"_s << 1 << midnight << u"2026-02-01"_s;
    QTest::newRow("invoice date") << u"Trade"_s << u"TrOutDate"_s << 1 << midnight << u"2026-02-01"_s;
    QTest::newRow("contract end") << u"Contract"_s << u"ContEnd"_s << 1 << midnight << u"2026-02-01"_s;
    QTest::newRow("with T and ms") << u"Contract"_s << u"ContEnd"_s << 1 << u"2026-02-01T00:00:00.000"_s
                                   << u"2026-02-01"_s;
    QTest::newRow("hours and minutes") << u"Trade"_s << u"TrDate"_s << 1 << u"2026-02-01 00:00"_s << u"2026-02-01"_s;
    // DisplayFormat 3 drops any time of day, even 09:30:00; format 1 drops only a midnight time
    // and keeps 09:30:00.
    QTest::newRow("date editor") << u"Trade"_s << u"TrDate"_s << 3 << midnight << u"2026-02-01"_s;
    QTest::newRow("plain date") << u"Trade"_s << u"TrDate"_s << 1 << u"2026-02-01"_s << u"2026-02-01"_s;
    QTest::newRow("a time of day stays") << u"Trade"_s << u"TrDate"_s << 1 << u"2026-02-01 09:30:00"_s
                                         << u"2026-02-01 09:30:00"_s;
    QTest::newRow("date editor, a time of day") << u"Trade"_s << u"TrDate"_s << 3 << u"2026-02-01 09:30:00"_s
                                                << u"2026-02-01"_s;
    // A text column shows a midnight value exactly as stored.
    QTest::newRow("not a date column") << u"Trade"_s << u"TrRemark"_s << 1 << midnight << midnight;
}

void TestGridModel::datesShowWithoutMidnight()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, editor);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    TestBook book;
    // A contract and one Trade row on it give each table a single row, so the UPDATE without WHERE
    // touches only the row under test.
    const QString id = book.addContract({{u"ContName"_s, u"合同"_s}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact) VALUES (?, 1)"_s, {id});
    // table and field: fixed names from the table above
    book.db.exec(u"UPDATE %1 SET %2 = ?"_s.arg(table, field), {stored});
    // The DisplayFormat chosen by the data row is set for just this table and field.
    book.db.exec(u"UPDATE VIEWCFG SET DisplayFormat = ? WHERE TableName = ? AND OldFieldName = ?"_s,
                 {editor, table, field});
    GridModel m;
    m.setTableName(table);
    m.setColumns(loadGridColumns(book.db, table, u"x"_s));
    m.open(book.db, {u"SELECT * FROM %1"_s.arg(table), {}});
    const int c = m.columnOfField(field);
    QVERIFY(c >= 0);
    QCOMPARE(m.data(m.index(0, c)).toString(), shown);
    // An export of the list shows what the list shows.
    GridExportSource source(m, {{c, 60}});
    QByteArray exported;
    source.appendText(0, 0, exported);
    QCOMPARE(QString::fromUtf8(exported), shown);
    QCOMPARE(source.kind(0) == ExportSource::Kind::Date, field != u"TrRemark"_s);
    // The book keeps what it held.
    QCOMPARE(book.db.scalar(u"SELECT %2 FROM %1"_s.arg(table, field)).toString(), stored);
}

void TestGridModel::modelPassesTheTester()
{
    TestBook book;
    // Thirty contracts, with names numbered in reverse and totals cycling 0..6, give the sorts and
    // the filter something to reorder and drop.
    for (int i = 0; i < 30; ++i)
        book.addContract({{u"ContName"_s, u"合同%1"_s.arg(29 - i)}, {u"ContTotal"_s, double(i % 7)}});
    GridModel m;
    // The tester is attached before any columns or rows exist, so every later reset, sort and
    // filter is checked.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int name = m.columnOfField(u"ContName"_s);
    // A persistent index must follow its row through a sort: afterwards the same row's text is
    // still found through it.
    const QPersistentModelIndex kept = m.index(3, name);
    const QString keptText = kept.data().toString();
    m.sort(name, Qt::AscendingOrder);
    QCOMPARE(kept.data().toString(), keptText);
    m.sort(m.columnOfField(u"ContTotal"_s), Qt::DescendingOrder);
    // The filter gets a row number that it reads through sourceCell; keeping totals above 2 leaves
    // fewer than all 30 rows.
    m.setRowFilter([&](int row) { return m.sourceCell(row, m.columnOfField(u"ContTotal"_s)).toDouble() > 2; });
    QVERIFY(m.rowCount() < 30);
    // An empty function removes the filter and brings all rows back.
    m.setRowFilter({});
    QCOMPARE(m.rowCount(), 30);
    // reopen and close run under the tester as well; after close no rows remain.
    m.reopen();
    m.close();
    QCOMPARE(m.rowCount(), 0);
}

void TestGridModel::sortsTextInReadingOrder()
{
    TestBook book;
    // Names in Chinese and one in Latin script, plus one contract with no name at all.
    for (const QString &name : {u"张家口项目"_s, u"阿克苏项目"_s, u"北京项目"_s, u"重庆项目"_s, u"Beta"_s})
        book.addContract({{u"ContName"_s, name}});
    book.addContract({{u"ContNumber"_s, u"no name"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int name = m.columnOfField(u"ContName"_s);
    m.sort(name, Qt::AscendingOrder);
    // Ascending order puts the null name first, then the Chinese names in the order listed, then
    // the Latin name; descending reverses it.
    QCOMPARE(column(m, name),
             (QStringList{QString(), u"阿克苏项目"_s, u"北京项目"_s, u"重庆项目"_s, u"张家口项目"_s, u"Beta"_s}));
    m.sort(name, Qt::DescendingOrder);
    QCOMPARE(column(m, name).first(), u"Beta"_s);
    QCOMPARE(column(m, name).last(), QString());
    // Column -1 clears the sort, and the rows return in the statement's order, which here is the
    // order they were added.
    m.sort(-1);
    QCOMPARE(column(m, name).first(), u"张家口项目"_s);
    QCOMPARE(column(m, name).at(1), u"阿克苏项目"_s);
}

void TestGridModel::sortsNumbersWithNullsFirst()
{
    TestBook book;
    // Each contract's name is its total as text, or "null", so the name column shows where each
    // total ended up after the sort.
    for (const QVariant &v : {QVariant(10.0), QVariant(), QVariant(-2.0), QVariant(100.0), QVariant(9.5)})
        book.addContract({{u"ContTotal"_s, v}, {u"ContName"_s, v.isNull() ? u"null"_s : v.toString()}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int total = m.columnOfField(u"ContTotal"_s);
    // Given only a column, the sort here comes out ascending, nulls first, by numeric value: -2,
    // 9.5, 10, 100, where text order would put "10" before "9.5".
    m.sort(total);
    QCOMPARE(column(m, m.columnOfField(u"ContName"_s)),
             (QStringList{u"null"_s, u"-2"_s, u"9.5"_s, u"10"_s, u"100"_s}));
    QCOMPARE(m.sortColumn(), total);
}

void TestGridModel::sortPersistsAcrossReopen()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"b"_s}});
    book.addContract({{u"ContName"_s, u"a"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int name = m.columnOfField(u"ContName"_s);
    // The sort is kept through reopen: a row added to the book afterwards lands in sorted
    // position, "0" before "a".
    m.sort(name);
    book.addContract({{u"ContName"_s, u"0"_s}});
    m.reopen();
    QCOMPARE(column(m, name), (QStringList{u"0"_s, u"a"_s, u"b"_s}));
}

void TestGridModel::footer_data()
{
    // Each row sets FKind and FFormat for ContTotal, adds one contract per listed total, and gives
    // the expected footers for the name column, a row count, and for ContTotal.
    QTest::addColumn<QVariantList>("totals");
    QTest::addColumn<int>("fkind");
    QTest::addColumn<QString>("fformat");
    QTest::addColumn<QString>("countText");
    QTest::addColumn<QString>("footer");
    // The money format has a section for positive values and one for negative values, separated by
    // a semicolon.
    const QString money = u"￥,0.00;￥-,0.00"_s;
    // With no rows the count reads "0" and the sum is empty, not zero.
    QTest::newRow("empty list") << QVariantList{} << 1 << money << u"0"_s << QString();
    // A sum skips nulls, 1000 + 234.5 = 1234.5, but the row count still includes them: 3.
    QTest::newRow("seed money sum") << QVariantList{1000.0, 234.5, QVariant()} << 1 << money << u"3"_s
                                    << u"￥1,234.50"_s;
    QTest::newRow("negative sum") << QVariantList{-1234.5} << 1 << money << u"1"_s << u"￥-1,234.50"_s;
    QTest::newRow("only nulls") << QVariantList{QVariant(), QVariant()} << 1 << money << u"2"_s << QString();
    // Without a format, kinds 1 to 5 are sum, min, max, count and average; min, max and average
    // get a label and two decimals, while the sum does not.
    QTest::newRow("default sum of floats") << QVariantList{1.0, 2.25} << 1 << QString() << u"2"_s << u"3.25"_s;
    QTest::newRow("default min") << QVariantList{5.0, -3.5} << 2 << QString() << u"2"_s << u"MIN=-3.50"_s;
    QTest::newRow("default max") << QVariantList{5.0, -3.5} << 3 << QString() << u"2"_s << u"MAX=5.00"_s;
    // The count kind counts rows, nulls included: 5.0 and a null give 2.
    QTest::newRow("default count") << QVariantList{5.0, QVariant()} << 4 << QString() << u"2"_s << u"2"_s;
    // Average skips nulls: (1 + 2) / 2 = 1.50, over three rows.
    QTest::newRow("default average") << QVariantList{1.0, 2.0, QVariant()} << 5 << QString() << u"3"_s
                                     << u"AVG=1.50"_s;
    QTest::newRow("formatted max") << QVariantList{1500.0} << 3 << money << u"1"_s << u"￥1,500.00"_s;
    // Kinds outside 1..5 give no footer.
    QTest::newRow("kind 6 is none") << QVariantList{1.0} << 6 << money << u"1"_s << QString();
    QTest::newRow("kind 0 is none") << QVariantList{1.0} << 0 << money << u"1"_s << QString();
}

void TestGridModel::footer()
{
    QFETCH(QVariantList, totals);
    QFETCH(int, fkind);
    QFETCH(QString, fformat);
    QFETCH(QString, countText);
    QFETCH(QString, footer);
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET FKind = ?, FFormat = ? WHERE OldFieldName = 'ContTotal'"_s, {fkind, fformat});
    for (const QVariant &v : totals)
        book.addContract({{u"ContTotal"_s, v}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    QCOMPARE(m.footerText(m.columnOfField(u"ContName"_s)), countText);
    QCOMPARE(m.footerText(m.columnOfField(u"ContTotal"_s)), footer);
    // A column with no summary set has an empty footer.
    QCOMPARE(m.footerText(m.columnOfField(u"ContNumber"_s)), QString());
}

void TestGridModel::footerFollowsFilter()
{
    TestBook book;
    // The third contract has no guarantee amount, so the filtered ContGMoney footer holds only 20.
    book.addContract({{u"ContName"_s, u"甲"_s}, {u"ContTotal"_s, 100.0}, {u"ContGMoney"_s, 10.0}});
    book.addContract({{u"ContName"_s, u"乙"_s}, {u"ContTotal"_s, 200.0}, {u"ContGMoney"_s, 20.0}});
    book.addContract({{u"ContName"_s, u"丙"_s}, {u"ContTotal"_s, 400.0}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    const int name = m.columnOfField(u"ContName"_s);
    const int total = m.columnOfField(u"ContTotal"_s);
    const int guarantee = m.columnOfField(u"ContGMoney"_s);
    // 100 + 200 + 400 = 700 before filtering.
    QCOMPARE(m.footerText(total), u"￥700.00"_s);
    QSignalSpy changed(&m, &GridModel::footerChanged);
    // Setting a filter emits footerChanged once, and the footers follow the rows kept: totals 200
    // and 400 sum to 600.
    m.setRowFilter([&](int row) { return m.sourceCell(row, total).toDouble() >= 200; });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.footerText(name), u"2"_s);
    QCOMPARE(m.footerText(total), u"￥600.00"_s);
    QCOMPARE(m.footerText(guarantee), u"￥20.00"_s);
    // The filter stays when the same statement runs again.
    book.addContract({{u"ContName"_s, u"丁"_s}, {u"ContTotal"_s, 50.0}});
    // After reopen the filter still applies, so the new row with total 50 is hidden and the count
    // stays 2.
    m.reopen();
    QCOMPARE(m.footerText(name), u"2"_s);
    m.setRowFilter({});
    // Without the filter all four rows count: 100 + 200 + 400 + 50 = 750.
    QCOMPARE(m.footerText(name), u"4"_s);
    QCOMPARE(m.footerText(total), u"￥750.00"_s);
}

void TestGridModel::rebuildingColumnsDropsFilterAndSort()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"b"_s}});
    book.addContract({{u"ContName"_s, u"a"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    // A sort, and a filter that hides every row, so that dropping both can be seen.
    m.sort(0);
    m.setRowFilter([](int) { return false; });
    QCOMPARE(m.rowCount(), 0);
    QSignalSpy rebuilt(&m, &GridModel::columnsRebuilt);
    // New columns emit columnsRebuilt once and drop the filter and the sort, so the rows return in
    // the statement's order, b before a.
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    QCOMPARE(rebuilt.count(), 1);
    QVERIFY(!m.hasRowFilter());
    QCOMPARE(m.sortColumn(), -1);
    QCOMPARE(column(m, m.columnOfField(u"ContName"_s)), (QStringList{u"b"_s, u"a"_s}));
}

void TestGridModel::failedOpenKeepsTheRows()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"a"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, kAll);
    // A statement that fails, in preparing or in running: the list keeps
    // what it showed, as it must when a server has gone away.
    QVERIFY_THROWS_EXCEPTION(DbError, m.open(book.db, ListQuery{u"SELECT * FROM Contract WHERE ContName = 'x"_s, {}}));
    QVERIFY_THROWS_EXCEPTION(DbError, m.open(book.db, ListQuery{u"SELECT * FROM Contract WHERE abs(-9223372036854775807 - 1) > 0"_s, {}}));
    // After both failures the model is still open with its old row and footer, and reopen returns
    // 1, the row count of the earlier statement.
    QVERIFY(m.isOpen());
    QCOMPARE(m.rowCount(), 1);
    QCOMPARE(m.footerText(m.columnOfField(u"ContName"_s)), u"1"_s);
    QCOMPARE(m.reopen(), 1);
}

void TestGridModel::editWritesThrough()
{
    TestBook book;
    // Only fields with IsModify set are editable; ContNumber stays read-only.
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName IN ('ContName', 'ContTotal')"_s);
    const QString id = book.addContract({{u"ContName"_s, u"旧名"_s}, {u"ContTotal"_s, 5.0}});
    ScriptedPrompts prompts;
    GridModel m;
    openContracts(m, book.db);
    const QModelIndex name = m.index(0, m.columnOfField(u"ContName"_s));
    const QModelIndex total = m.index(0, m.columnOfField(u"ContTotal"_s));
    QVERIFY(m.flags(name) & Qt::ItemIsEditable);
    QVERIFY(!(m.flags(m.index(0, m.columnOfField(u"ContNumber"_s))) & Qt::ItemIsEditable));
    // Text with a single quote is stored exactly as given.
    QVERIFY(m.setData(name, u"新名 'quoted'"_s));
    QVERIFY(m.setData(total, 1234.5));
    QCOMPARE(book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {id}).toString(), u"新名 'quoted'"_s);
    QCOMPARE(book.db.scalar(u"SELECT ContTotal FROM Contract WHERE ID = ?"_s, {id}).toDouble(), 1234.5);
    // The model shows the new value and recomputes the sum footer without a reload.
    QCOMPARE(name.data().toString(), u"新名 'quoted'"_s);
    QCOMPARE(m.footerText(total.column()), u"￥1,234.50"_s);
    QVERIFY(prompts.shown.isEmpty());
}

void TestGridModel::failedEditKeepsStoredValue()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName = 'ContName'"_s);
    // refuseWrites makes updates of Contract fail with the given message; allowWrites lifts it by
    // the same name later.
    book.refuseWrites(u"no_edit"_s, u"UPDATE ON Contract"_s, u"合同已锁定"_s);
    const QString id = book.addContract({{u"ContName"_s, u"原名"_s}});
    ScriptedPrompts prompts;
    GridModel m;
    openContracts(m, book.db);
    const QModelIndex name = m.index(0, m.columnOfField(u"ContName"_s));
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy failed(&m, &GridModel::writeFailed);
    // A refused write returns false and emits dataChanged once, and both the model and the book
    // keep the old name.
    QVERIFY(!m.setData(name, u"改名"_s));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(name.data().toString(), u"原名"_s);
    QCOMPARE(book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {id}).toString(), u"原名"_s);
    // Core shows nothing itself: the failure goes back to the grid.
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(failed.count(), 1);
    // The writeFailed message is a fixed first line followed by the book's refusal text.
    QCOMPARE(failed.first().first().toString(), u"修改没有保存。\n"_s + TestBook::refusal(u"合同已锁定"_s));

    // A row deleted meanwhile is reported too, not taken as saved.
    book.allowWrites(u"no_edit"_s);
    // With writes allowed again but the row deleted, the update reaches no row and is reported
    // with its own message.
    book.db.exec(u"DELETE FROM Contract"_s);
    QVERIFY(!m.setData(name, u"改名"_s));
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.last().first().toString(), u"修改没有保存。\n这条记录已不存在（可能已被删除）。"_s);
    QCOMPARE(name.data().toString(), u"原名"_s);
}

void TestGridModel::editOverAnotherUsersChange()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName IN ('ContName', 'ContTotal')"_s);
    const QString id = book.addContract({{u"ContName"_s, u"原名"_s}, {u"ContTotal"_s, 100.5}});
    ScriptedPrompts prompts;
    GridModel m;
    openContracts(m, book.db);
    // A second connection to the same book changes the name after the model has read it.
    Db other; // another user of the same book
    other.open(book.path);
    other.exec(u"UPDATE Contract SET ContName = '别人改的' WHERE ID = ?"_s, {id});
    QSignalSpy failed(&m, &GridModel::writeFailed);
    const bool written = m.setData(m.index(0, m.columnOfField(u"ContName"_s)), u"我改的"_s);
    const QString stored = book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {id}).toString();
    // On a server book the write is refused with the changed-meanwhile message and the other
    // user's text stays; a file book overwrites it.
    if (TestBook::onServer()) {
        // Shared by several users: the other's text stays.
        QVERIFY(!written);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(), u"修改没有保存。\n"_s + RecordStore::changedMeanwhileMessage());
        QCOMPARE(stored, u"别人改的"_s);
    } else {
        // A file book writes as it always has.
        QVERIFY(written);
        QCOMPARE(stored, u"我改的"_s);
    }
    // A cell nobody else changed is written on both, a number as read included.
    QVERIFY(m.setData(m.index(0, m.columnOfField(u"ContTotal"_s)), u"200"_s));
    QCOMPARE(book.db.scalar(u"SELECT ContTotal FROM Contract WHERE ID = ?"_s, {id}).toDouble(), 200.0);
    QVERIFY(prompts.shown.isEmpty());
}

void TestGridModel::unchangedEditWritesNothing()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName = 'ContName'"_s);
    book.addContract({{u"ContName"_s, u"同名"_s}});
    // Writes are refused after the contract is added, so any UPDATE would fail; setData still
    // returns true because the value equals the stored one and nothing is written.
    book.refuseWrites(u"no_edit"_s, u"UPDATE ON Contract"_s, u"written"_s);
    ScriptedPrompts prompts;
    GridModel m;
    openContracts(m, book.db);
    QVERIFY(m.setData(m.index(0, m.columnOfField(u"ContName"_s)), u"同名"_s));
    QVERIFY(prompts.shown.isEmpty());
}

void TestGridModel::dragCarriesKeysInShownOrder()
{
    TestBook book;
    book.addContract({{u"ID"_s, u"B"_s}, {u"ContName"_s, u"2"_s}});
    book.addContract({{u"ID"_s, u"A"_s}, {u"ContName"_s, u"1"_s}});
    book.addContract({{u"ID"_s, u"C"_s}, {u"ContName"_s, u"3"_s}});
    GridModel m;
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    m.open(book.db, ListQuery{u"SELECT * FROM Contract"_s, {}});
    // No MIME types are offered until setDragMimeType names one, which also makes items draggable.
    QVERIFY(m.mimeTypes().isEmpty());
    m.setDragMimeType(u"application/x-veskcont-contract-ids"_s);
    QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsDragEnabled);
    m.sort(m.columnOfField(u"ContName"_s));
    // Three indexes covering two rows give one key per row, in shown order after the name sort (A,
    // B, C): rows 0 and 2 give "A" and "C", joined by a newline.
    std::unique_ptr<QMimeData> mime(m.mimeData({m.index(2, 0), m.index(0, 0), m.index(0, 1)}));
    QCOMPARE(mime->data(u"application/x-veskcont-contract-ids"_s), QByteArray("A\nC"));
}

void TestGridModel::rowsTakenInReadAndDroppedWithoutReload()
{
    TestBook book;
    QStringList ids;
    for (int i = 0; i < 6; ++i)
        ids << book.addContract({{u"ContName"_s, u"n%1"_s.arg(i)}, {u"ContTotal"_s, double(i)}});
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    // takeInRows on a closed model reads nothing and returns -1.
    QCOMPARE(m.takeInRows({u"SELECT * FROM Contract"_s, {}}), -1); // closed: nothing
    m.open(book.db, kAll);
    // No step below may cause a reload; the spy must still be at zero before the explicit reopen
    // at the end.
    QSignalSpy reloads(&m, &GridModel::reloaded);
    const int name = m.columnOfField(u"ContName"_s);
    const int total = m.columnOfField(u"ContTotal"_s);
    const QString one = u"SELECT * FROM Contract WHERE (ID = ?)"_s;

    // Summaries already shown are carried on for the new row, as a full count and sum give them.
    QCOMPARE(m.footerValue(total).toDouble(), 15.0);
    QCOMPARE(m.footerValue(name).toLongLong(), 6);
    const QString fresh = book.addContract({{u"ContName"_s, u"新"_s}, {u"ContTotal"_s, 10.25}});
    // The new row is appended at view row 6, the value returned, and the footers grow with it: 15
    // + 10.25 = 25.25, count 7.
    QCOMPARE(m.takeInRows({one, {fresh}}), 6);
    QCOMPARE(m.keyOf(6), fresh);
    QCOMPARE(m.data(m.index(6, name)).toString(), u"新"_s);
    QCOMPARE(m.footerValue(total).toDouble(), 25.25);
    QCOMPARE(m.footerValue(name).toLongLong(), 7);
    const QString noAmount = book.addContract({{u"ContName"_s, u"无"_s}});
    // A row without a total adds to the count, now 8, but not to the sum.
    QCOMPARE(m.takeInRows({one, {noAmount}}), 7);
    // The second argument drops the cached footer and computes it again, and the carried-on text
    // must equal it.
    QCOMPARE(m.footerText(total), ([&] { m.invalidateFooter(); return m.footerText(total); })());
    QCOMPARE(m.footerValue(total).toDouble(), 25.25);
    QCOMPARE(m.footerValue(name).toLongLong(), 8);
    // A key the statement does not find adds nothing and returns -1.
    QCOMPARE(m.takeInRows({one, {u"none"_s}}), -1);

    book.db.exec(u"UPDATE Contract SET ContName = 'it''s' WHERE ID = ?"_s, {ids[2]});
    // rereadRow replaces the cells of the row with that key in place; an unknown key returns
    // false.
    QVERIFY(m.rereadRow(ids[2], {one, {ids[2]}}));
    QCOMPARE(m.data(m.index(2, name)).toString(), u"it's"_s);
    QVERIFY(!m.rereadRow(u"none"_s, {one, {u"none"_s}}));

    // Keys not in the list are ignored; dropping totals 1, 2, 4 and the null leaves 25.25 - 7 =
    // 18.25.
    m.dropRows({ids[1], ids[2], ids[4], noAmount, u"none"_s});
    QCOMPARE(column(m, name), (QStringList{u"n0"_s, u"n3"_s, u"n5"_s, u"新"_s}));
    QCOMPARE(m.footerValue(total).toDouble(), 18.25);
    // Dropped rows stay away when the list is sorted again.
    m.sort(name, Qt::DescendingOrder);
    // The sort works over the remaining four rows only, with no reload.
    QCOMPARE(column(m, name), (QStringList{u"n5"_s, u"n3"_s, u"n0"_s, u"新"_s}));
    QCOMPARE(reloads.count(), 0);
    // A reload shows what the book holds.
    m.reopen();
    QCOMPARE(m.rowCount(), 8);
}

// A long list shows its first rows at once; the rest arrive on later turns
// of the event loop, and the summaries wait for the last one.
void TestGridModel::loadsInSteps()
{
    TestBook book;
    // 6000 rows with totals 1..6000.
    addMany(book, 6000);
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    QSignalSpy progress(&m, &GridModel::loadProgress);
    QSignalSpy finished(&m, &GridModel::loadFinished);
    // With InSteps, open returns the size of the first batch only, fewer than all rows, and leaves
    // the model loading.
    const int first = m.open(book.db, kAll, GridModel::Loading::InSteps);
    QVERIFY(first > 0 && first < 6000);
    QVERIFY(m.isLoading());
    const int total = m.columnOfField(u"ContTotal"_s);
    // While loading, the sum footer is empty.
    QCOMPARE(m.footerText(total), QString());
    // wait turns the event loop until loadFinished, whose argument is the final row count.
    QVERIFY(finished.wait());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 6000);
    // Every loadProgress value lies above the first batch and at most 6000.
    for (const QList<QVariant> &step : progress)
        QVERIFY(step.first().toInt() > first && step.first().toInt() <= 6000);
    QVERIFY(!m.isLoading());
    QCOMPARE(m.rowCount(), 6000);
    QCOMPARE(m.keyOf(5999), u"id06000"_s);
    // 1 + ... + 6000 = 6000 × 6001 / 2 = 18,003,000.
    QCOMPARE(m.footerValue(total).toDouble(), 6000.0 * 6001 / 2);

    // A short list is read whole at once, and says so.
    finished.clear();
    // Three rows fit in the first step, so the load ends inside open and loadFinished is still
    // emitted once.
    QCOMPARE(m.open(book.db, {u"SELECT * FROM Contract WHERE ContTotal <= 3"_s, {}}, GridModel::Loading::InSteps), 3);
    QVERIFY(!m.isLoading());
    QCOMPARE(finished.count(), 1);
}

void TestGridModel::commandsWhileLoading_data()
{
    // Each row names one command issued while a stepped load is still running.
    QTest::addColumn<QString>("command");
    QTest::newRow("sort") << u"sort"_s;
    QTest::newRow("filter") << u"filter"_s;
    QTest::newRow("drop") << u"drop"_s;
    QTest::newRow("open another") << u"open"_s;
    QTest::newRow("close") << u"close"_s;
    QTest::newRow("take in") << u"takein"_s;
}

void TestGridModel::commandsWhileLoading()
{
    QFETCH(QString, command);
    TestBook book;
    const QStringList ids = addMany(book, 6000);
    GridModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
    QSignalSpy finished(&m, &GridModel::loadFinished);
    // Highest total first: the rows come out of a sort, so a row deleted
    // from the book can still come. Taken in: in the table's order, so the
    // new row comes with the rest too.
    m.open(book.db, {kAll.sql, {}, command == u"takein" ? QString() : u"ContTotal DESC"_s},
           GridModel::Loading::InSteps);
    QVERIFY(m.isLoading());
    const int total = m.columnOfField(u"ContTotal"_s);
    const int name = m.columnOfField(u"ContName"_s);
    if (command == u"sort") {
        // Sorting finishes the load first, so all 6000 rows are sorted, from ids.first() to
        // ids.last().
        m.sort(name, Qt::AscendingOrder);
        QVERIFY(!m.isLoading());
        QCOMPARE(m.rowCount(), 6000);
        QCOMPARE(m.keyOf(0), ids.first());
        QCOMPARE(m.keyOf(5999), ids.last());
    } else if (command == u"filter") {
        // Filtering also finishes the load first; of totals 1..6000, the multiples of 3 give 2000
        // rows, and the count footer is ready at once.
        m.setRowFilter([&](int row) { return int(m.sourceCell(row, total).toDouble()) % 3 == 0; });
        QVERIFY(!m.isLoading());
        QCOMPARE(m.rowCount(), 2000);
        QCOMPARE(m.footerValue(name).toLongLong(), 2000);
    } else if (command == u"drop") {
        // One row shown, one still to come; both deleted from the book first.
        const QStringList gone{ids.last(), ids.first()};
        for (const QString &id : gone)
            book.db.exec(u"DELETE FROM Contract WHERE ID = ?"_s, {id});
        m.dropRows(gone);
        // ids.last(), total 6000, was row 0 and is gone, so row 0 is now ids.at(5998);
        // ids.first(), total 1, had not arrived yet.
        QCOMPARE(m.keyOf(0), ids.at(5998));
        // When loading ends, the deleted row that arrived in a later step stays out, so 5998 rows
        // remain and ids.at(1), total 2, is last.
        QVERIFY(finished.wait());
        QCOMPARE(m.rowCount(), 5998);
        QCOMPARE(m.viewRowOfKey(ids.first()), -1);
        QCOMPARE(m.keyOf(5997), ids.at(1));
        m.sort(name);
        QCOMPARE(m.rowCount(), 5998);
    } else if (command == u"open" || command == u"close") {
        // Opening another statement or closing cancels the load: no loadFinished, and no pending
        // step changes the rows afterwards.
        if (command == u"open")
            m.open(book.db, {u"SELECT * FROM Contract WHERE ContTotal <= 3"_s, {}});
        else
            m.close();
        QVERIFY(!m.isLoading());
        QTest::qWait(0); // a step already due would run now
        QCOMPARE(m.rowCount(), command == u"open" ? 3 : 0);
        QVERIFY(finished.isEmpty());
    } else if (command == u"takein") {
        const QString fresh = book.addContract({{u"ContName"_s, u"新"_s}, {u"ContTotal"_s, 0.5}});
        // The taken-in row goes at index 6000, after all rows of the running load, which finishes
        // first and emits loadFinished once.
        QCOMPARE(m.takeInRows({u"SELECT * FROM Contract WHERE (ID = ?)"_s, {fresh}}), 6000);
        // Once, though it also came with the rest of the statement.
        QCOMPARE(m.rowCount(), 6001);
        QCOMPARE(m.keyOf(6000), fresh);
        QCOMPARE(finished.count(), 1);
    }
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no GUI is needed while the event
// loop still turns for stepped loads and signal waits.
QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
