#include "data/Db.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ColumnSettings.h"
#include "views/ViewConfig.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList fields(const QList<GridColumn> &cols)
{
    QStringList out;
    for (const GridColumn &c : cols)
        out << c.field;
    return out;
}

const GridColumn *find(const QList<GridColumn> &cols, const QString &field)
{
    for (const GridColumn &c : cols)
        if (c.field == field)
            return &c;
    return nullptr;
}

QStringList captions(const ColumnSettings &s)
{
    QStringList out;
    for (int r = 0; r < s.rowCount(); ++r)
        out << s.fieldCaption(r);
    return out;
}

int flagCount(Db &db, const QString &table, const QString &flag)
{
    return db.scalar(u"SELECT count(*) FROM VIEWCFG WHERE TableName = ? AND %1 <> 0"_s.arg(flag), {table}).toInt();
}
} // namespace

class TestViewConfig : public QObject {
    Q_OBJECT
private slots:
    void seedColumns_data();
    void seedColumns();
    void columnEdgeCases();
    void keyRowGivesNoExtraKeyColumn();
    void hiddenRowsGiveNoColumn();
    void widthsAndOrderAreStored();
    void failedBatchChangesNothing();
    void flagForAllSkipsHideDisplayRows();
    void flagColumnMustBeReal();
    void indicatorWidth_data();
    void indicatorWidth();
    void realNamesOnly();
    void settingsRowsByMode();
    void settingsChangeWrittenOnRowChange();
    void settingsExitDropsCurrentChange();
    void selectAllAndClear_data();
    void selectAllAndClear();
};

void TestViewConfig::seedColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("firstId");
    QTest::newRow("Contract") << u"Contract"_s << u"con"_s << 28 << u"合同名称"_s << u"ContractContNamecon"_s;
    QTest::newRow("Trade") << u"Trade"_s << u"trd"_s << 8 << u"登记日期"_s << u"TradeTrRegDatetrd"_s;
    QTest::newRow("Attachment") << u"Attachment"_s << u"att"_s << 6 << u"标题"_s << u"AttachmentAttTitleatt"_s;
}

void TestViewConfig::seedColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, suffix);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, firstId);
    TestBook book;
    const QList<GridColumn> cols = loadGridColumns(book.db, table, suffix);
    QCOMPARE(cols.size(), count + 1);
    QCOMPARE(cols.first().caption, first);
    QCOMPARE(cols.first().id, firstId);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(cols.at(i).width, 60);
        QVERIFY(cols.at(i).visible);
        QVERIFY(!cols.at(i).editable);
    }
    const GridColumn &key = cols.last();
    QCOMPARE(key.caption, u"编号"_s);
    QCOMPARE(key.field, u"ID"_s);
    QCOMPARE(key.id, table + u"ID"_s + suffix);
    QVERIFY(key.isKey && key.alwaysHidden && !key.visible);
}

void TestViewConfig::columnEdgeCases()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET DisplayWidth = 0 WHERE OldFieldName = 'ContName'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET DisplayWidth = -5 WHERE OldFieldName = 'ContNumber'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET DisplayWidth = NULL WHERE OldFieldName = 'ContAName'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET DisplayWidth = 19, DisplayFormat = 7 WHERE OldFieldName = 'ContBName'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET DisplayFormat = 11, IsFooter = 1, FKind = 6 WHERE OldFieldName = 'ContAUser'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET DisplayFormat = 9, IsModify = 1 WHERE OldFieldName = 'ContBUser'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsHideDisplay = 1 WHERE OldFieldName = 'ContProject'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET OldFieldName = 'Cont.Type' WHERE OldFieldName = 'ContType'"_s);
    book.db.exec(u"INSERT INTO VIEWCFG(TableName, OldFieldName, DisplayName, IsDisplay, IsHide, ViewTaxis) "
                 "VALUES('Contract', 'QueryID', 'Q', 0, 0, 0)"_s);
    const QList<GridColumn> cols = loadGridColumns(book.db, u"Contract"_s, u"con"_s);
    QCOMPARE(find(cols, u"ContName"_s)->width, 20);
    QCOMPARE(find(cols, u"ContNumber"_s)->width, 20);
    QCOMPARE(find(cols, u"ContAName"_s)->width, 20);
    QCOMPARE(find(cols, u"ContBName"_s)->width, 20);
    QCOMPARE(find(cols, u"ContBName"_s)->editor, EditorKind::Text);
    QCOMPARE(find(cols, u"ContAUser"_s)->editor, EditorKind::Text);
    QVERIFY(find(cols, u"ContAUser"_s)->hasFooter);
    QCOMPARE(find(cols, u"ContAUser"_s)->footerKind, FooterKind::None);
    QCOMPARE(find(cols, u"ContBUser"_s)->editor, EditorKind::Check);
    QVERIFY(find(cols, u"ContBUser"_s)->editable);
    QVERIFY(!find(cols, u"ContProject"_s)->visible);
    QCOMPARE(find(cols, u"Cont.Type"_s)->id, u"ContractContTypecon"_s);
    const GridColumn *q = find(cols, u"QueryID"_s);
    QVERIFY(q && !q->visible && q->alwaysHidden && !q->isKey);
    QCOMPARE(find(cols, u"ContTotal"_s)->footerKind, FooterKind::Sum);
    QCOMPARE(find(cols, u"ContTotal"_s)->footerFormat, u"￥,0.00;￥-,0.00"_s);
    QCOMPARE(find(cols, u"ContTotal"_s)->editor, EditorKind::Currency);
    QCOMPARE(find(cols, u"ContName"_s)->footerKind, FooterKind::Count);
    QCOMPARE(cols.last().caption, u"编号"_s);
}

void TestViewConfig::keyRowGivesNoExtraKeyColumn()
{
    TestBook book;
    book.db.exec(u"INSERT INTO VIEWCFG(TableName, OldFieldName, DisplayName, IsDisplay, IsHide, ViewTaxis, "
                 "DisplayWidth) VALUES('Trade', 'ID', '序号', 0, 0, 0, 80)"_s);
    const QList<GridColumn> cols = loadGridColumns(book.db, u"Trade"_s, u"trd"_s);
    QCOMPARE(cols.size(), 9);
    QCOMPARE(cols.last().caption, u"序号"_s);
    QVERIFY(cols.last().isKey && !cols.last().visible);
}

void TestViewConfig::hiddenRowsGiveNoColumn()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsDisplay = 1 WHERE OldFieldName = 'TrRemark'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsHide = 2 WHERE OldFieldName = 'TrCash'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET ViewTaxis = 5 WHERE OldFieldName = 'TrRegDate'"_s);
    const QStringList f = fields(loadGridColumns(book.db, u"Trade"_s, u"trd"_s));
    QCOMPARE(f, (QStringList{u"TrInvoice"_s, u"TrFact"_s, u"TrDate"_s, u"TrOutDate"_s, u"TrEmployee"_s,
                             u"TrRegDate"_s, u"ID"_s}));
}

void TestViewConfig::widthsAndOrderAreStored()
{
    TestBook book;
    QVERIFY(hasNewBookWidths(book.db, u"Trade"_s));
    QVERIFY(saveColumnWidths(book.db, u"Trade"_s,
                             {{u"TrRegDate"_s, 120}, {u"TrFact"_s, 33}, {u"ID"_s, 50}, {u"Nope"_s, 70}}));
    // Resized once, a list is no longer fitted to its contents; the others still are.
    QVERIFY(!hasNewBookWidths(book.db, u"Trade"_s));
    QVERIFY(hasNewBookWidths(book.db, u"Contract"_s));
    QVERIFY(!hasNewBookWidths(book.db, u"NoSuchTable"_s));
    QVERIFY(saveColumnOrder(book.db, u"Trade"_s, {u"TrFact"_s, u"ID"_s, u"TrRegDate"_s}));
    Db again;
    again.open(book.path);
    const QList<GridColumn> cols = loadGridColumns(again, u"Trade"_s, u"trd"_s);
    QCOMPARE(cols.at(0).field, u"TrInvoice"_s); // untouched rows keep ViewTaxis 0
    QCOMPARE(find(cols, u"TrRegDate"_s)->width, 120);
    QCOMPARE(find(cols, u"TrFact"_s)->width, 33);
    QCOMPARE(again.scalar(u"SELECT ViewTaxis FROM VIEWCFG WHERE TableName='Trade' AND OldFieldName='TrRegDate'"_s)
                 .toInt(),
             2);
    QCOMPARE(again.scalar(u"SELECT ViewTaxis FROM VIEWCFG WHERE TableName='Contract' AND OldFieldName='ContName'"_s)
                 .toInt(),
             0);
    QCOMPARE(again.scalar(u"SELECT DisplayWidth FROM VIEWCFG WHERE TableName='Contract' AND OldFieldName='ContName'"_s)
                 .toInt(),
             60);
}

void TestViewConfig::failedBatchChangesNothing()
{
    TestBook book;
    book.refuseWrites(u"no_wide"_s, u"UPDATE OF DisplayWidth ON VIEWCFG"_s, u"too wide"_s, u"NEW.DisplayWidth > 500"_s);
    QVERIFY(!saveColumnWidths(book.db, u"Trade"_s, {{u"TrRegDate"_s, 100}, {u"TrFact"_s, 900}}));
    QCOMPARE(book.db.scalar(u"SELECT DisplayWidth FROM VIEWCFG WHERE TableName='Trade' AND OldFieldName='TrRegDate'"_s)
                 .toInt(),
             60);
    book.refuseWrites(u"no_order"_s, u"UPDATE OF ViewTaxis ON VIEWCFG"_s, u"no"_s, u"NEW.ViewTaxis > 1"_s);
    QVERIFY(!saveColumnOrder(book.db, u"Trade"_s, {u"TrFact"_s, u"TrRegDate"_s, u"TrDate"_s}));
    QCOMPARE(book.db.scalar(u"SELECT ViewTaxis FROM VIEWCFG WHERE TableName='Trade' AND OldFieldName='TrRegDate'"_s)
                 .toInt(),
             0);
}

void TestViewConfig::flagForAllSkipsHideDisplayRows()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsHideDisplay = 1 WHERE OldFieldName = 'ContName'"_s);
    setViewFlagForAll(book.db, u"Contract"_s, u"IsSeach"_s, true);
    QCOMPARE(flagCount(book.db, u"Contract"_s, u"IsSeach"_s), 27);
    QCOMPARE(flagCount(book.db, u"Trade"_s, u"IsSeach"_s), 0);
    setViewFlagForAll(book.db, u"Contract"_s, u"isseach"_s, false);
    QCOMPARE(flagCount(book.db, u"Contract"_s, u"IsSeach"_s), 0);
}

void TestViewConfig::flagColumnMustBeReal()
{
    TestBook book;
    QVERIFY_THROWS_EXCEPTION(DbError, setViewFlagForAll(book.db, u"Contract"_s, u"IsDisplay = 1, DisplayName"_s, true));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM VIEWCFG WHERE DisplayName = '1'"_s).toInt(), 0);
}

void TestViewConfig::indicatorWidth_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("width");
    // By the digits of the last row number: 10 needs the two-digit width.
    QTest::newRow("0") << 0 << 12;
    QTest::newRow("9") << 9 << 12;
    QTest::newRow("10") << 10 << 25;
    QTest::newRow("99") << 99 << 25;
    QTest::newRow("100") << 100 << 35;
    QTest::newRow("999") << 999 << 35;
    QTest::newRow("1000") << 1000 << 45;
    QTest::newRow("9999") << 9999 << 45;
    QTest::newRow("10000") << 10000 << 55;
    QTest::newRow("100000") << 100000 << 55;
}

void TestViewConfig::indicatorWidth()
{
    QFETCH(int, rows);
    QFETCH(int, width);
    QCOMPARE(indicatorWidthForRows(rows), width);
}

void TestViewConfig::realNamesOnly()
{
    TestBook book;
    QCOMPARE(realColumnName(book.db, u"contract"_s, u"contname"_s), u"ContName"_s);
    QCOMPARE(realColumnName(book.db, u"Contract"_s, u"ContName; DROP TABLE Contract"_s), QString());
    QCOMPARE(realColumnName(book.db, u"NoTable"_s, u"ID"_s), QString());
    QCOMPARE(tableColumnNames(book.db, u"Trade"_s).size(), 11);
    QCOMPARE(quoteIdentifier(u"a\"b"_s), u"\"a\"\"b\""_s);
    QCOMPARE(quoteIdentifier(u"ContName"_s), u"ContName"_s);
}

void TestViewConfig::settingsRowsByMode()
{
    TestBook book;
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName = 'ContNumber'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsSeachView = 1 WHERE OldFieldName = 'ContAName'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsHideDisplay = 1 WHERE OldFieldName = 'ContBName'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsHide = 1 WHERE OldFieldName = 'ContAUser'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsDisplay = 1, ViewTaxis = 1 WHERE OldFieldName = 'ContName'"_s);
    ColumnSettings grid(book.db, u"Contract"_s, ColumnSettings::Mode::Grid);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.reload();
    QCOMPARE(grid.caption(), u"表格设置"_s);
    QCOMPARE(grid.headerData(0, Qt::Horizontal).toString(), u"字段名称"_s);
    QCOMPARE(grid.headerData(1, Qt::Horizontal).toString(), u"是否隐藏"_s);
    QStringList c = captions(grid);
    QCOMPARE(c.size(), 25);
    QVERIFY(!c.contains(u"合同编号"_s) && !c.contains(u"合同乙方"_s) && !c.contains(u"甲方责任人"_s));
    QVERIFY(c.contains(u"合同甲方"_s));
    QCOMPARE(c.last(), u"合同名称"_s);
    QCOMPARE(grid.data(grid.index(24, 1), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(grid.flags(grid.index(0, 1)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable));

    ColumnSettings search(book.db, u"Contract"_s, ColumnSettings::Mode::Search);
    search.reload();
    QCOMPARE(search.caption(), u"查找设置"_s);
    QCOMPARE(search.headerData(1, Qt::Horizontal).toString(), u"是否查找"_s);
    c = captions(search);
    QCOMPARE(c.size(), 25);
    QVERIFY(c.contains(u"合同编号"_s) && !c.contains(u"合同甲方"_s) && !c.contains(u"合同乙方"_s));
}

void TestViewConfig::settingsChangeWrittenOnRowChange()
{
    TestBook book;
    ColumnSettings s(book.db, u"Trade"_s, ColumnSettings::Mode::Search);
    s.reload();
    QVERIFY(s.setData(s.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(s.hasPendingChange());
    QCOMPARE(flagCount(book.db, u"Trade"_s, u"IsSeach"_s), 0);
    s.setCurrentRow(1);
    QVERIFY(!s.hasPendingChange());
    QCOMPARE(book.db.scalar(u"SELECT IsSeach FROM VIEWCFG WHERE TableName='Trade' AND OldFieldName='TrRegDate'"_s)
                 .toInt(),
             1);
    // Ticking and clearing the same box again leaves nothing to write.
    s.setFlag(1, true);
    s.setFlag(1, false);
    QVERIFY(!s.hasPendingChange());
    s.setFlag(2, true);
    s.post(); // "保存"
    QCOMPARE(flagCount(book.db, u"Trade"_s, u"IsSeach"_s), 2);
}

void TestViewConfig::settingsExitDropsCurrentChange()
{
    TestBook book;
    {
        ColumnSettings s(book.db, u"Contract"_s, ColumnSettings::Mode::Grid);
        s.reload();
        s.setFlag(3, true);
        s.cancel(); // "退出"
        QVERIFY(!s.flag(3));
    }
    QCOMPARE(flagCount(book.db, u"Contract"_s, u"IsDisplay"_s), 0);
}

void TestViewConfig::selectAllAndClear_data()
{
    QTest::addColumn<ColumnSettings::Mode>("mode");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("selectAllText");
    QTest::addColumn<QString>("clearText");
    QTest::newRow("grid") << ColumnSettings::Mode::Grid << u"IsDisplay"_s << u"请至少保留一项显示内容。不然会没有显示内容!"_s << QString();
    QTest::newRow("search") << ColumnSettings::Mode::Search << u"IsSeach"_s << QString() << u"请至少保留一项显示内容。不然会搜索不到任何内容!"_s;
}

void TestViewConfig::selectAllAndClear()
{
    QFETCH(ColumnSettings::Mode, mode);
    QFETCH(QString, flag);
    QFETCH(QString, selectAllText);
    QFETCH(QString, clearText);
    TestBook book;
    // Rows the dialog does not list are changed too, except IsHideDisplay ones.
    book.db.exec(u"UPDATE VIEWCFG SET IsModify = 1, IsSeachView = 1 WHERE OldFieldName = 'ContNumber'"_s);
    book.db.exec(u"UPDATE VIEWCFG SET IsHideDisplay = 1 WHERE OldFieldName = 'ContBName'"_s);
    ColumnSettings s(book.db, u"Contract"_s, mode);
    s.reload();
    QCOMPARE(s.selectAll(), selectAllText);
    QCOMPARE(flagCount(book.db, u"Contract"_s, flag), 27);
    QCOMPARE(book.db.scalar(u"SELECT %1 FROM VIEWCFG WHERE OldFieldName='ContNumber'"_s.arg(flag)).toInt(), 1);
    QCOMPARE(flagCount(book.db, u"Trade"_s, flag), 0);
    for (int r = 0; r < s.rowCount(); ++r)
        QVERIFY(s.flag(r));
    QCOMPARE(s.clearAll(), clearText);
    QCOMPARE(flagCount(book.db, u"Contract"_s, flag), 0);
    if (mode == ColumnSettings::Mode::Grid) {
        // Everything hidden: the next build has only the invisible key column.
        s.selectAll();
        const QList<GridColumn> cols = loadGridColumns(book.db, u"Contract"_s, u"con"_s);
        QCOMPARE(cols.size(), 2); // the IsHideDisplay row keeps its (invisible) column
        QCOMPARE(cols.last().caption, u"编号"_s);
        QVERIFY(!cols.first().visible && !cols.last().visible);
    }
}

QTEST_GUILESS_MAIN(TestViewConfig)
#include "tst_viewconfig.moc"
