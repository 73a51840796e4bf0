#include "views/DataGrid.h"
#include "views/GridColumns.h"
#include "views/GridFooter.h"
#include "views/RowIndicatorHeader.h"
#include "data/Db.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/GridModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimeEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const ListQuery kAll{u"SELECT * FROM Contract ORDER BY rowid"_s, {}};

// A book with three contracts and a contract grid built from its VIEWCFG.
struct Fixture {
    TestBook book;
    DataGrid grid;
    QStringList ids;

    explicit Fixture(const QString &setup = QString())
    {
        if (!setup.isEmpty())
            book.db.exec(setup);
        ids << book.addContract({{u"ContName"_s, u"乙方合同"_s}, {u"ContTotal"_s, 200.0}, {u"ContGMoney"_s, 2.0}});
        ids << book.addContract({{u"ContName"_s, u"丙方合同"_s}, {u"ContTotal"_s, 300.0}});
        ids << book.addContract({{u"ContName"_s, u"甲方合同"_s}, {u"ContTotal"_s, 1000.5}, {u"ContGMoney"_s, 1.0}});
        buildGridColumns(book.db, u"Contract"_s, &grid, u"con"_s);
        // These cases look at the stored widths; the first fitting of a
        // list nobody sized has its own test with the main window's lists.
        grid.setFitToContentsWhenFilled(false);
        grid.gridModel()->open(book.db, kAll);
        grid.setFooterVisible(true);
        grid.resize(900, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    GridModel *model() const { return grid.gridModel(); }
    int col(const QString &field) const { return model()->columnOfField(field); }
};

QImage grabSection(DataGrid &grid, int row)
{
    QHeaderView *h = grid.verticalHeader();
    const QRect r(0, h->sectionViewportPosition(row), h->width(), h->sectionSize(row));
    return h->viewport()->grab(r).toImage();
}

QPoint sectionCenter(QHeaderView *h, int column)
{
    return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
}
} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void seedColumnsOnScreen();
    void rowNumbersFollowSort();
    void indicatorWidth();
    void headerClickSorts();
    void footerFollowsColumns();
    void headerMenuShowsAndHidesColumns();
    void userResizeAndMoveAreSignalled();
    void programmaticChangesAreNotSignalled();
    void editors_data();
    void editors();
    void editWritesThrough();
    void failedEditShowsStoredValue();
    void checkBoxToggles();
    void alwaysACurrentRow();
    void lastRowScrollsAboveFooter();
};

void TestDataGrid::seedColumnsOnScreen()
{
    Fixture f;
    QCOMPARE(f.model()->columnCount(), 29);
    QHeaderView *h = f.grid.horizontalHeader();
    for (int c = 0; c < 28; ++c) {
        QVERIFY(!h->isSectionHidden(c));
        QCOMPARE(h->sectionSize(c), 60);
    }
    QVERIFY(h->isSectionHidden(28));
    QCOMPARE(f.model()->headerData(28, Qt::Horizontal).toString(), u"编号"_s);
    QCOMPARE(f.grid.visibleColumnsInOrder().size(), 28);
    QCOMPARE(f.grid.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(f.grid.selectionBehavior(), QAbstractItemView::SelectRows);
}

void TestDataGrid::rowNumbersFollowSort()
{
    Fixture f;
    f.grid.setRowNumbers(true);
    f.grid.setIndicatorWidth(25);
    const QImage numberOne = grabSection(f.grid, 0);
    const QImage numberThree = grabSection(f.grid, 2);
    QVERIFY(numberOne != numberThree);
    // Sorted by the amount descending, the largest contract is shown first,
    // and the first shown row still carries the number 1.
    f.model()->sort(f.col(u"ContTotal"_s), Qt::DescendingOrder);
    QCOMPARE(f.model()->keyOf(0), f.ids.at(2));
    QCOMPARE(f.model()->headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(grabSection(f.grid, 0), numberOne);
    QCOMPARE(grabSection(f.grid, 2), numberThree);
    // Without numbers the indicator only marks the current row.
    f.grid.setRowNumbers(false);
    f.grid.setCurrentRow(1);
    QVERIFY(grabSection(f.grid, 0) != numberOne);
    QVERIFY(grabSection(f.grid, 1) != grabSection(f.grid, 0));
}

void TestDataGrid::indicatorWidth()
{
    Fixture f;
    QCOMPARE(f.grid.indicatorWidth(), 12);
    f.grid.setIndicatorWidth(55);
    QCOMPARE(f.grid.verticalHeader()->width(), 55);
    QCOMPARE(f.grid.viewport()->geometry().left(), 55 + f.grid.frameWidth());
}

void TestDataGrid::headerClickSorts()
{
    Fixture f;
    QHeaderView *h = f.grid.horizontalHeader();
    const int name = f.col(u"ContName"_s);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, sectionCenter(h, name));
    QCOMPARE(f.model()->sortColumn(), name);
    QCOMPARE(f.model()->sortOrder(), Qt::AscendingOrder);
    // Reading order: 丙 (bing), 甲 (jia), 乙 (yi).
    QCOMPARE(f.model()->data(f.model()->index(0, name)).toString(), u"丙方合同"_s);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, sectionCenter(h, name));
    QCOMPARE(f.model()->sortOrder(), Qt::DescendingOrder);
    QCOMPARE(f.model()->data(f.model()->index(0, name)).toString(), u"乙方合同"_s);
    QVERIFY(h->isSortIndicatorShown());
}

void TestDataGrid::footerFollowsColumns()
{
    Fixture f;
    GridFooter *footer = f.grid.footer();
    QVERIFY(footer->isVisible());
    const int name = f.col(u"ContName"_s);
    const int total = f.col(u"ContTotal"_s);
    const int money = f.col(u"ContGMoney"_s);
    QCOMPARE(footer->cellText(name), u"3"_s);
    QCOMPARE(footer->cellText(total), u"￥1,500.50"_s);
    QCOMPARE(footer->cellText(money), u"￥3.00"_s);
    QCOMPARE(footer->cellText(f.col(u"ContNumber"_s)), QString());
    // The footer sits right below the rows, inside the grid, above the scroll bar.
    QCOMPARE(footer->geometry().top(), f.grid.viewport()->geometry().bottom() + 1);
    QVERIFY(f.grid.rect().contains(footer->geometry()));
    QVERIFY(footer->height() > 10);
    if (f.grid.horizontalScrollBar()->isVisible())
        QVERIFY(footer->geometry().bottom() < f.grid.horizontalScrollBar()->mapTo(&f.grid, QPoint(0, 0)).y());
    QHeaderView *h = f.grid.horizontalHeader();
    auto footerX = [&](int c) { return footer->mapTo(&f.grid, footer->cellRect(c).topLeft()).x(); };
    auto headerX = [&](int c) { return h->mapTo(&f.grid, QPoint(h->sectionViewportPosition(c), 0)).x(); };
    QCOMPARE(footerX(total), headerX(total));
    QCOMPARE(footer->cellRect(total).width(), 60);
    h->resizeSection(total, 130);
    QCOMPARE(footer->cellRect(total).width(), 130);
    h->moveSection(h->visualIndex(total), 0);
    QCOMPARE(footerX(total), headerX(total));
    QCOMPARE(footer->cellRect(name).left(), footer->cellRect(total).right() + 1);
    f.grid.horizontalScrollBar()->setValue(f.grid.horizontalScrollBar()->maximum());
    QCOMPARE(footerX(money), headerX(money));
    // Sums follow a filter.
    f.model()->setRowFilter([&](int r) { return f.model()->sourceCell(r, total).toDouble() < 500; });
    QCOMPARE(footer->cellText(total), u"￥500.00"_s);
    QCOMPARE(footer->cellText(name), u"2"_s);
}

void TestDataGrid::headerMenuShowsAndHidesColumns()
{
    Fixture f;
    f.grid.setQuickCustomization(true);
    const int name = f.col(u"ContName"_s);
    std::unique_ptr<QMenu> menu(f.grid.createHeaderMenu(name));
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts.mid(0, 3), (QStringList{u"升序排序"_s, u"降序排序"_s, u"清除排序"_s}));
    auto *chooser = menu->findChild<QMenu *>(u"fieldChooser"_s);
    QVERIFY(chooser);
    QCOMPARE(chooser->title(), u"范围选择"_s);
    QCOMPARE(chooser->actions().size(), 28); // not the key column
    QAction *nameAction = chooser->findChild<QAction *>(u"ContractContNamecon"_s);
    QVERIFY(nameAction && nameAction->isChecked());
    nameAction->setChecked(false);
    QVERIFY(f.grid.isColumnHidden(name));
    QVERIFY(!f.grid.visibleColumnsInOrder().contains(name));
    nameAction->setChecked(true);
    QVERIFY(!f.grid.isColumnHidden(name));
    QCOMPARE(f.grid.columnWidth(name), 60);
    QCOMPARE(f.book.db.scalar(u"SELECT IsDisplay FROM VIEWCFG WHERE OldFieldName='ContName'"_s).toInt(), 0);
    // Hidden columns keep their width for saving.
    f.grid.setColumnHidden(name, true);
    QCOMPARE(f.grid.storedColumnWidth(name), 60);

    menu->findChild<QAction *>(u"sortDescending"_s)->trigger();
    QCOMPARE(f.model()->sortColumn(), name);
    std::unique_ptr<QMenu> plain(f.grid.createHeaderMenu(name));
    f.grid.setQuickCustomization(false);
    std::unique_ptr<QMenu> without(f.grid.createHeaderMenu(name));
    QVERIFY(!without->findChild<QMenu *>(u"fieldChooser"_s));
}

void TestDataGrid::userResizeAndMoveAreSignalled()
{
    Fixture f;
    QHeaderView *h = f.grid.horizontalHeader();
    QSignalSpy sized(&f.grid, &DataGrid::columnSizeChanged);
    QSignalSpy moved(&f.grid, &DataGrid::columnPositionChanged);
    const int c = f.col(u"ContNumber"_s);
    const int edge = h->sectionViewportPosition(c) + h->sectionSize(c) - 1;
    const int y = h->height() / 2;
    QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(h->viewport(), QPoint(edge + 20, y));
    QTest::mouseMove(h->viewport(), QPoint(edge + 40, y));
    QCOMPARE(sized.count(), 0); // not while the mouse is down
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    QCOMPARE(sized.count(), 1);
    QCOMPARE(f.grid.storedColumnWidth(c), 100);
    QCOMPARE(f.grid.columnWidths().at(c).width, 100);
    QCOMPARE(f.grid.columnWidths().at(c).field, u"ContNumber"_s);

    h->moveSection(0, 4); // as a drag of the header ends
    QCOMPARE(moved.count(), 1);
    QCOMPARE(f.grid.fieldsInViewOrder().at(4), u"ContName"_s);
    QCOMPARE(f.grid.fieldsInViewOrder().size(), 29);
}

void TestDataGrid::programmaticChangesAreNotSignalled()
{
    Fixture f;
    QSignalSpy sized(&f.grid, &DataGrid::columnSizeChanged);
    QSignalSpy moved(&f.grid, &DataGrid::columnPositionChanged);
    f.grid.horizontalHeader()->moveSection(0, 3);
    QCOMPARE(moved.count(), 1);
    moved.clear();
    // A rebuild restores the stored order and widths without signalling.
    buildGridColumns(f.book.db, u"Contract"_s, &f.grid, u"con"_s);
    f.grid.setColumnWidth(2, 200);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(sized.count(), 0);
    QCOMPARE(f.grid.fieldsInViewOrder().first(), u"ContName"_s);
}

void TestDataGrid::editors_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("editorClass");
    QTest::newRow("text") << 1 << u"QLineEdit"_s;
    QTest::newRow("combo") << 2 << u"QComboBox"_s;
    QTest::newRow("date") << 3 << u"QDateEdit"_s;
    QTest::newRow("calculator") << 4 << u"QLineEdit"_s;
    QTest::newRow("currency") << 5 << u"QDoubleSpinBox"_s;
    QTest::newRow("picture") << 6 << QString();
    QTest::newRow("unknown 7") << 7 << u"QLineEdit"_s;
    QTest::newRow("memo") << 8 << u"QPlainTextEdit"_s;
    QTest::newRow("check box") << 9 << QString();
    QTest::newRow("time") << 10 << u"QTimeEdit"_s;
}

void TestDataGrid::editors()
{
    QFETCH(int, format);
    QFETCH(QString, editorClass);
    Fixture f(u"UPDATE VIEWCFG SET IsModify = 1, DisplayFormat = %1 WHERE OldFieldName = 'ContRemark'"_s.arg(format));
    const QModelIndex cell = f.model()->index(0, f.col(u"ContRemark"_s));
    QStyleOptionViewItem opt;
    std::unique_ptr<QWidget> editor(f.grid.itemDelegate()->createEditor(f.grid.viewport(), opt, cell));
    if (editorClass.isEmpty()) {
        QVERIFY(!editor);
        return;
    }
    QVERIFY(editor);
    QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), editorClass);
    if (auto *time = qobject_cast<QTimeEdit *>(editor.get()))
        QCOMPARE(time->displayFormat(), u"HH:mm"_s);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor.get()))
        QCOMPARE(spin->prefix(), u"￥"_s);
}

void TestDataGrid::editWritesThrough()
{
    Fixture f(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName IN ('ContName', 'ContTotal')"_s);
    ScriptedPrompts prompts;
    const QModelIndex name = f.model()->index(1, f.col(u"ContName"_s));
    f.grid.setCurrentIndex(name);
    f.grid.edit(name);
    auto *line = f.grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(line);
    QCOMPARE(line->text(), u"丙方合同"_s);
    line->selectAll();
    line->insert(u"新的名称"_s);
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(f.book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {f.ids.at(1)}).toString(),
                 u"新的名称"_s);
    QCOMPARE(name.data().toString(), u"新的名称"_s);

    const QModelIndex total = f.model()->index(1, f.col(u"ContTotal"_s));
    f.grid.setCurrentIndex(total);
    f.grid.edit(total);
    auto *spin = f.grid.viewport()->findChild<QDoubleSpinBox *>();
    QVERIFY(spin);
    QCOMPARE(spin->value(), 300.0);
    spin->setValue(-1234.5);
    QTest::keyClick(spin, Qt::Key_Return);
    QTRY_COMPARE(f.book.db.scalar(u"SELECT ContTotal FROM Contract WHERE ID = ?"_s, {f.ids.at(1)}).toDouble(), -1234.5);
    QCOMPARE(total.data().toString(), u"￥-1,234.50"_s);
    QCOMPARE(f.grid.footer()->cellText(total.column()), u"￥-34.00"_s);
    QVERIFY(prompts.shown.isEmpty());
}

void TestDataGrid::failedEditShowsStoredValue()
{
    Fixture f(u"UPDATE VIEWCFG SET IsModify = 1 WHERE OldFieldName = 'ContName'"_s);
    f.book.db.exec(u"CREATE TRIGGER ro BEFORE UPDATE ON Contract BEGIN SELECT RAISE(ABORT, 'attempt to write a readonly database'); END"_s);
    ScriptedPrompts prompts;
    const QModelIndex name = f.model()->index(0, f.col(u"ContName"_s));
    f.grid.setCurrentIndex(name);
    f.grid.edit(name);
    auto *line = f.grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(line);
    line->setText(u"不会保存"_s);
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_COMPARE(prompts.texts(), QStringList{u"修改没有保存。\nattempt to write a readonly database"_s});
    QCOMPARE(prompts.shown.first().icon, PromptIcon::Error);
    QCOMPARE(name.data().toString(), u"乙方合同"_s);
    QCOMPARE(f.book.db.scalar(u"SELECT ContName FROM Contract WHERE ID = ?"_s, {f.ids.at(0)}).toString(),
             u"乙方合同"_s);
}

void TestDataGrid::checkBoxToggles()
{
    Fixture f(u"UPDATE VIEWCFG SET IsModify = 1, DisplayFormat = 9 WHERE OldFieldName = 'ContBorrow'"_s);
    ScriptedPrompts prompts;
    const int c = f.col(u"ContBorrow"_s);
    const QModelIndex cell = f.model()->index(0, c);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    f.grid.scrollTo(cell);
    // Space on the current cell toggles the box.
    f.grid.setCurrentIndex(cell);
    QTest::keyClick(f.grid.viewport(), Qt::Key_Space);
    QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(f.book.db.scalar(u"SELECT ContBorrow FROM Contract WHERE ID = ?"_s, {f.ids.at(0)}).toString(), u"1"_s);
    QVERIFY(prompts.shown.isEmpty());
}

void TestDataGrid::alwaysACurrentRow()
{
    Fixture f;
    QSignalSpy rows(&f.grid, &DataGrid::currentRowChanged);
    QCOMPARE(f.grid.currentRow(), 0);
    f.grid.setCurrentRow(2);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.last().at(0).toInt(), 2);
    // Filtering the current row away moves to the first remaining row.
    const int total = f.col(u"ContTotal"_s);
    f.model()->setRowFilter([&](int r) { return f.model()->sourceCell(r, total).toDouble() < 500; });
    QCOMPARE(f.grid.currentRow(), 0);
    QCOMPARE(rows.last().at(0).toInt(), 0);
    f.model()->setRowFilter([](int) { return false; });
    QCOMPARE(f.grid.currentRow(), -1);
    QCOMPARE(rows.last().at(0).toInt(), -1);
    f.model()->open(f.book.db, kAll);
    QCOMPARE(f.grid.currentRow(), -1); // the filter stays
    f.model()->setRowFilter({});
    QCOMPARE(f.grid.currentRow(), 0);
    QCOMPARE(f.grid.selectedRows(), QList<int>{0});
}

void TestDataGrid::lastRowScrollsAboveFooter()
{
    Fixture f;
    f.book.db.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                   "INSERT INTO Contract(ID, ContName) SELECT 'R' || i, 'row ' || i FROM n"_s);
    f.model()->open(f.book.db, kAll);
    f.grid.setRowNumbers(true);
    f.grid.setIndicatorWidth(35);
    QCOMPARE(f.model()->rowCount(), 203);
    f.grid.setCurrentRow(202);
    const QRect last = f.grid.visualRect(f.model()->index(202, 0));
    QVERIFY(last.isValid());
    QVERIFY(f.grid.viewport()->rect().contains(last));
    QCOMPARE(f.grid.verticalHeader()->height(), f.grid.viewport()->height());
    f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
    QVERIFY(f.grid.viewport()->rect().contains(f.grid.visualRect(f.model()->index(202, 0))));
    f.grid.setFooterVisible(false);
    QVERIFY(!f.grid.footer()->isVisible());
    QCOMPARE(f.grid.viewport()->geometry().bottom(), f.grid.horizontalScrollBar()->isVisible() ? f.grid.horizontalScrollBar()->mapTo(&f.grid, QPoint(0, 0)).y() - 1 : f.grid.contentsRect().bottom());
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
