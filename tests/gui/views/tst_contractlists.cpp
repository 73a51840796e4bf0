/*
 * Qt Test suite that drives a ContractLists over a temporary book and checks what a user would see
 * in the contract list, the payment list and the attachment list below it. Most tests build a
 * fresh Fixture, fill the contract list through runContractQuery or showContracts, and then act
 * through actions, grid selection or direct database edits. They compare grid models, footers,
 * which actions are enabled, VIEWCFG rows and the messages that ScriptedPrompts records instead of
 * showing. The lower lists follow the current contract, so payment and attachment checks need a
 * filled contract list first. Tests that open a modal dialog queue a zero-delay timer before
 * triggering the action, so that lambda runs inside the dialog's event loop.
 */
#include "data/RecordLists.h"
#include "data/Db.h"
#include "app/ObjectNames.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridFooter.h"
#include "views/GridModel.h"
#include "views/ColumnSettingsDialog.h"
#include "views/ColumnSettings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Shared unordered statement over all contracts, built once at namespace scope. Tests attach an
// order with orderedBy, and currentListQuery compares equal to this value with the order split
// off.
const ListQuery kAll = RecordLists::allContracts(100);

// A book with three contracts (A has two payments and an attachment, B one
// payment, C nothing) and the lists built over it.
struct Fixture {
    // Declared first, so it is built before and destroyed after the window and lists that read its
    // database; members are destroyed in reverse order, lists first.
    TestBook book;
    // Parent of the three grids, shown so that geometry, scrolling and viewport positions are
    // real.
    QWidget window;
    std::unique_ptr<ContractLists> lists;

    // Registration dates fall from A to C while totals rise, so ContRegDate DESC gives A, B, C,
    // and sorting ContTotal descending gives C, B, A.
    Fixture()
    {
        add(u"A"_s, u"甲合同"_s, u"2024-01-03"_s, 100.0);
        add(u"B"_s, u"乙合同"_s, u"2024-01-02"_s, 200.0);
        add(u"C"_s, u"丙合同"_s, u"2024-01-01"_s, 300.0);
        // A's payments in TrDate order are 2024-01-05 then 2024-02-02, and their TrFact sum is 10
        // + 5.5 = 15.50; B has the single 2024-03-01 payment.
        book.db.exec(u"INSERT INTO Trade(ContID, TrRegDate, TrFact, TrDate) VALUES('A', '2024-02-01', 10, '2024-02-02'),"
                     "('A', '2024-01-01', 5.5, '2024-01-05'), ('B', '2024-03-01', 7, '2024-03-01')"_s);
        book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle) VALUES('A', '图纸')"_s);
        lists = std::make_unique<ContractLists>(book.db, &window);
        // Columns come from the book's column settings; tests that edit VIEWCFG call buildColumns
        // again so the change takes effect.
        lists->buildColumns();
        window.resize(900, 600);
        // The grids are stacked in the 900x600 window (300, 150 and 150 pixels high), which gives
        // the scroll and column-width tests real viewports.
        lists->contractGrid()->setGeometry(0, 0, 900, 300);
        lists->tradeGrid()->setGeometry(0, 300, 900, 150);
        lists->attachGrid()->setGeometry(0, 450, 900, 150);
        window.show();
    }
    // Adds one contract row through TestBook with RangeEdit set to 0; tests use it both before and
    // after the lists are filled.
    void add(const QString &id, const QString &name, const QString &reg, double total)
    {
        book.addContract({{u"ID"_s, id}, {u"ContName"_s, name}, {u"ContRegDate"_s, reg}, {u"ContTotal"_s, total},
                          {u"RangeEdit"_s, 0}});
    }
    // Shortcuts to the models behind the contract, payment and attachment grids.
    GridModel *cont() const { return lists->contractGrid()->gridModel(); }
    GridModel *trade() const { return lists->tradeGrid()->gridModel(); }
    GridModel *attach() const { return lists->attachGrid()->gridModel(); }
    // Looks the action up by object name, as the tests name them.
    bool enabled(const QString &name) const { return lists->action(name)->isEnabled(); }
    // Reads the TrDate cell of each payment row from top to bottom, so the result shows the order
    // in which the payment list displays the rows.
    QStringList tradeDates() const
    {
        QStringList out;
        const int c = trade()->columnOfField(u"TrDate"_s);
        for (int r = 0; r < trade()->rowCount(); ++r)
            out << trade()->data(trade()->index(r, c)).toString();
        return out;
    }
};
} // namespace

// QTest runs these slots in declaration order; a slot ending in _data supplies the rows for the
// test of the same name.
class TestContractLists : public QObject {
    Q_OBJECT
private slots:
    void widgetsAndActions();
    void newBookShowsSeedColumns();
    void runContractQueryCases();
    void failedQueryKeepsTheList();
    void lowerListsFollowCurrentContract();
    void emptyListDisablesLowerCommands();
    void refreshKeepsCurrentRow();
    void refreshGoesToNearestRowWhenGone();
    void refreshKeepsThePlaceOnScreen();
    void refreshOfUnfilledListDoesNothing();
    void paymentRefresh();
    void layoutSurvivesReopening();
    void settingsDialogs_data();
    void fitColumnsToContents_data();
    void fitColumnsToContents();
    void settingsDialogs();
    void exportWritesShownColumnsAndRows();
    void exportCancelledOrFailing();
    void dragOfSelectedContracts();
    void listsNobodySizedAreFittedOnce_data();
    void listsNobodySizedAreFittedOnce();
    void toolbarsAndKeys();
    void longListArrivesInSteps();
};

// Each grid and toolbar found by object name under the window is the same object the accessors
// return, and each named action carries its caption.
void TestContractLists::widgetsAndActions()
{
    Fixture f;
    QCOMPARE(f.window.findChild<DataGrid *>(ObjectNames::grdContdb), f.lists->contractGrid());
    QCOMPARE(f.window.findChild<QTableView *>(ObjectNames::grdTradedb), f.lists->tradeGrid());
    QCOMPARE(f.window.findChild<DataGrid *>(ObjectNames::grdAttachDB), f.lists->attachGrid());
    QCOMPARE(f.window.findChild<QToolBar *>(ObjectNames::SpTBXToolbar3), f.lists->tradeToolBar());
    QCOMPARE(f.window.findChild<QToolBar *>(ObjectNames::bxbarAtt), f.lists->attachToolBar());
    // Some names come from ObjectNames constants and others are literals; action() resolves both
    // kinds.
    const QList<std::pair<QString, QString>> captions = {
        {ObjectNames::actContRefresh, u"刷新"_s},       {u"actContSetSeach"_s, u"设置查询"_s},
        {u"actContSetGrid"_s, u"设置表格"_s},   {u"actContExportExcel"_s, u"导出成Excel"_s},
        {u"actContExportHtml"_s, u"导出成Html"_s}, {u"actContExportText"_s, u"导出成Text"_s},
        {ObjectNames::actTrdInset, u"增加"_s},          {ObjectNames::actTrdEdit, u"编辑"_s},
        {ObjectNames::actTrdDelete, u"删除"_s},         {ObjectNames::actTrdRefresh, u"刷新"_s},
        {ObjectNames::actTrdAdvSeach, u"高级查询"_s},   {u"actTrdSetSeach"_s, u"设置查询"_s},
        {u"actTrdSetGrid"_s, u"设置表格"_s},    {ObjectNames::actTrdExport, u"导出"_s},
        {ObjectNames::actAttAdd, u"添加"_s},            {ObjectNames::actAttRemove, u"删除"_s},
        {ObjectNames::actAttOpen, u"打开"_s},           {ObjectNames::actAttSaveAs, u"另存为"_s}};
    for (const auto &[name, text] : captions) {
        QAction *a = f.lists->action(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->text(), text);
    }
    QStringList bar;
    for (QAction *a : f.lists->tradeToolBar()->actions())
        bar << a->text();
    // The empty entry is an action without text, such as a toolbar separator, between 高级查询 and 设置.
    QCOMPARE(bar, (QStringList{u"增加"_s, u"编辑"_s, u"删除"_s, u"刷新"_s, u"高级查询"_s, QString(), u"设置"_s,
                               u"导出"_s}));
    bar.clear();
    for (QAction *a : f.lists->attachToolBar()->actions())
        bar << a->text();
    QCOMPARE(bar, (QStringList{u"添加"_s, u"删除"_s, u"打开"_s, u"另存为"_s}));
    QCOMPARE(f.lists->contractSettingsMenu()->title(), u"设置"_s);
    QCOMPARE(f.lists->contractSettingsMenu()->actions().size(), 3);
    // The fit-columns command is the last of the three entries in the contract settings menu.
    QCOMPARE(f.lists->contractSettingsMenu()->actions().last(), f.lists->action(ObjectNames::actContFitColumns));
    QCOMPARE(f.lists->action(ObjectNames::actTrdFitColumns)->text(), u"自动调整列宽"_s);
    QCOMPARE(f.lists->contractExportMenu()->actions().size(), 3);
}

// In a new book the contract model has 29 columns, 28 of them shown, and the first one is headed
// 合同名称 at the seed width of 60.
void TestContractLists::newBookShowsSeedColumns()
{
    Fixture f;
    DataGrid *g = f.lists->contractGrid();
    QCOMPARE(g->gridModel()->columnCount(), 29);
    QCOMPARE(g->visibleColumnsInOrder().size(), 28);
    QCOMPARE(g->columnWidth(0), 60);
    QCOMPARE(g->gridModel()->headerData(0, Qt::Horizontal).toString(), u"合同名称"_s);
    QVERIFY(g->isFooterVisible());
    QCOMPARE(f.lists->tradeGrid()->visibleColumnsInOrder().size(), 8);
    QVERIFY(f.lists->tradeGrid()->isFooterVisible());
    QCOMPARE(f.lists->attachGrid()->visibleColumnsInOrder().size(), 6);
    QVERIFY(!f.lists->attachGrid()->isFooterVisible());
    // Empty until a group fills them.
    QCOMPARE(f.cont()->rowCount(), 0);
    // The count cell of the footer reads "0" while the list has no rows.
    QCOMPARE(g->footer()->cellText(0), u"0"_s);
    // With no current contract, the commands of the lower lists are disabled.
    QVERIFY(!f.enabled(ObjectNames::actTrdInset));
    QVERIFY(!f.enabled(ObjectNames::actAttAdd));
}

void TestContractLists::runContractQueryCases()
{
    Fixture f;
    // The returned value is the row count. With DESC on registration date, A (2024-01-03) comes
    // first and C (2024-01-01) last.
    QCOMPARE(f.lists->runContractQuery(kAll.orderedBy(u"ContRegDate DESC"_s)), 3);
    // The busy cursor set during the read must be gone once the call returns.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(f.lists->currentListQuery(), kAll); // the current list statement, without its order
    QCOMPARE(f.cont()->orderBy(), u"ContRegDate DESC"_s);
    QCOMPARE(f.cont()->keyOf(0), u"A"_s);
    QCOMPARE(f.cont()->keyOf(2), u"C"_s);
    QCOMPARE(f.lists->currentContractId(), u"A"_s);
    DataGrid *g = f.lists->contractGrid();
    // The footer shows a count under ContName and a sum under ContTotal: 100 + 200 + 300 =
    // ￥600.00.
    QCOMPARE(g->footer()->cellText(g->gridModel()->columnOfField(u"ContName"_s)), u"3"_s);
    QCOMPARE(g->footer()->cellText(g->gridModel()->columnOfField(u"ContTotal"_s)), u"￥600.00"_s);
    // The row-indicator width follows the row count: 3 rows give 12 pixels and 12000 rows give 55.
    f.lists->adjustIndicatorWidth(3);
    QCOMPARE(g->verticalHeader()->width(), 12);
    f.lists->adjustIndicatorWidth(12000);
    QCOMPARE(g->verticalHeader()->width(), 55);
    // Without ORDER BY the statement's own order stands.
    QCOMPARE(f.lists->runContractQuery(ListQuery{u"SELECT * FROM Contract WHERE ID <> ?"_s, {u"B"_s}}), 2);
    QCOMPARE(f.cont()->orderBy(), QString());
}

void TestContractLists::failedQueryKeepsTheList()
{
    Fixture f;
    // Recording prompts lets the test count the messages that are raised.
    ScriptedPrompts prompts;
    f.lists->runContractQuery(kAll);
    QCOMPARE(f.trade()->rowCount(), 2);
    const int rows = f.cont()->rowCount();
    const ListQuery shown = f.lists->currentListQuery();
    const QString current = f.lists->currentContractId();
    // The unterminated quote makes the statement fail to run; runContractQuery reports that with
    // -1.
    const ListQuery broken{u"SELECT * FROM Contract WHERE (ContName = 'x)"_s, {}};
    QCOMPARE(f.lists->runContractQuery(broken), -1);
    QVERIFY(!QApplication::overrideCursor());
    // The list goes on showing what it showed, and 刷新 reads that again.
    QVERIFY(f.cont()->isOpen());
    QCOMPARE(f.cont()->rowCount(), rows);
    QCOMPARE(f.lists->currentListQuery(), shown);
    QCOMPARE(f.lists->currentContractId(), current);
    QCOMPARE(f.trade()->rowCount(), 2);
    // Said once, starting with what failed.
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(prompts.lastText().startsWith(u"列表读取失败。\n"_s));
    // Refresh rereads the last good statement, so the row count is unchanged and no second message
    // appears.
    f.lists->refresh();
    QCOMPARE(f.cont()->rowCount(), rows);
    QCOMPARE(prompts.shown.size(), 1);
}

void TestContractLists::lowerListsFollowCurrentContract()
{
    Fixture f;
    // The spy is attached before the list is filled, so it catches the first current-contract
    // signal.
    QSignalSpy changed(f.lists.get(), &ContractLists::currentContractChanged);
    f.lists->runContractQuery(kAll);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.last().at(0).toString(), u"A"_s);
    QCOMPARE(f.lists->currentContractId(), u"A"_s);
    // Payments of A in TrDate order.
    QCOMPARE(f.tradeDates(), (QStringList{u"2024-01-05"_s, u"2024-02-02"_s}));
    QCOMPARE(f.lists->tradeGrid()->footer()->cellText(f.trade()->columnOfField(u"TrFact"_s)), u"￥15.50"_s);
    QCOMPARE(f.lists->tradeGrid()->footer()->cellText(f.trade()->columnOfField(u"TrRegDate"_s)), u"2"_s);
    QCOMPARE(f.attach()->rowCount(), 1);
    // Plain Latin-1 names also cover export variants that have no ObjectNames constant.
    for (const char *a : {"actTrdInset", "actTrdEdit", "actTrdDelete", "actTrdExport", "actTrdExportText", "actAttAdd",
                          "actAttRemove", "actAttOpen", "actAttSaveAs"})
        QVERIFY2(f.enabled(QString::fromLatin1(a)), a);

    // B has one payment and no attachment: adding stays enabled, while the attachment commands
    // that need a row are disabled.
    f.lists->contractGrid()->setCurrentRow(1);
    QCOMPARE(f.lists->currentContractId(), u"B"_s);
    QCOMPARE(f.tradeDates(), QStringList{u"2024-03-01"_s});
    QCOMPARE(f.attach()->rowCount(), 0);
    QVERIFY(f.enabled(ObjectNames::actAttAdd));
    QVERIFY(!f.enabled(ObjectNames::actAttRemove) && !f.enabled(ObjectNames::actAttOpen) && !f.enabled(ObjectNames::actAttSaveAs));

    // C has no payments: inserting stays possible, but edit, delete and the exports, which need a
    // payment row, are disabled.
    f.lists->contractGrid()->setCurrentRow(2);
    QCOMPARE(f.trade()->rowCount(), 0);
    QVERIFY(f.enabled(ObjectNames::actTrdInset));
    QVERIFY(!f.enabled(ObjectNames::actTrdDelete) && !f.enabled(ObjectNames::actTrdEdit) && !f.enabled(ObjectNames::actTrdExport));
    QVERIFY(!f.enabled(u"actTrdExportExcel"_s));

    // Sorting keeps the current contract; nothing is reloaded.
    changed.clear();
    // Descending by total puts C (300) at row 0; the current row moves with C's key and emits no
    // change signal.
    f.cont()->sort(f.cont()->columnOfField(u"ContTotal"_s), Qt::DescendingOrder);
    QCOMPARE(f.lists->contractGrid()->currentRow(), 0);
    QCOMPARE(f.lists->currentContractId(), u"C"_s);
    QCOMPARE(changed.count(), 0);
}

void TestContractLists::emptyListDisablesLowerCommands()
{
    Fixture f;
    f.lists->runContractQuery(kAll);
    QVERIFY(f.enabled(ObjectNames::actTrdInset));
    // WHERE 0 = 1 yields 0 rows; the current id becomes empty and the lower lists are cleared.
    QCOMPARE(f.lists->runContractQuery(ListQuery{u"SELECT * FROM Contract WHERE 0 = 1"_s, {}}), 0);
    QCOMPARE(f.lists->currentContractId(), QString());
    QCOMPARE(f.trade()->rowCount(), 0);
    QCOMPARE(f.attach()->rowCount(), 0);
    // Without a current contract, even the insert and add commands are disabled.
    for (const char *a : {"actTrdInset", "actTrdEdit", "actTrdDelete", "actTrdExport", "actAttAdd", "actAttRemove"})
        QVERIFY2(!f.enabled(QString::fromLatin1(a)), a);
}

void TestContractLists::refreshKeepsCurrentRow()
{
    Fixture f;
    // Rows are A, B, C; moving to row 1 makes B current.
    f.lists->runContractQuery(kAll.orderedBy(u"ContRegDate DESC"_s));
    f.lists->contractGrid()->setCurrentRow(1);
    QCOMPARE(f.lists->currentContractId(), u"B"_s);
    QSignalSpy changed(f.lists.get(), &ContractLists::currentContractChanged);
    f.add(u"D"_s, u"丁合同"_s, u"2024-05-01"_s, 1.0); // comes first
    f.book.db.exec(u"UPDATE Contract SET ContName = '乙合同(改)' WHERE ID = 'B'"_s);
    // Triggering the refresh action goes the same way as calling refresh().
    f.lists->action(ObjectNames::actContRefresh)->trigger();
    QCOMPARE(f.cont()->rowCount(), 4);
    // D (2024-05-01) now sorts above A, so B moves from row 1 to row 2. The list finds B again by
    // key and shows its edited name.
    QCOMPARE(f.lists->contractGrid()->currentRow(), 2);
    QCOMPARE(f.lists->currentContractId(), u"B"_s);
    QCOMPARE(f.cont()->data(f.cont()->index(2, f.cont()->columnOfField(u"ContName"_s))).toString(), u"乙合同(改)"_s);
    QCOMPARE(changed.count(), 0); // the same contract: the lower lists stay
}

void TestContractLists::refreshGoesToNearestRowWhenGone()
{
    Fixture f;
    f.lists->runContractQuery(kAll.orderedBy(u"ContRegDate DESC"_s));
    // Row 2 is C; once C is deleted, the nearest remaining row is row 1 (B), and B's payment is
    // loaded.
    f.lists->contractGrid()->setCurrentRow(2);
    f.book.db.exec(u"DELETE FROM Contract WHERE ID = 'C'"_s);
    f.lists->refresh();
    QCOMPARE(f.lists->contractGrid()->currentRow(), 1);
    QCOMPARE(f.lists->currentContractId(), u"B"_s);
    QCOMPARE(f.tradeDates(), QStringList{u"2024-03-01"_s});
    // With every contract gone, there is no current id and payment insertion is disabled.
    f.book.db.exec(u"DELETE FROM Contract"_s);
    f.lists->refresh();
    QCOMPARE(f.lists->currentContractId(), QString());
    QVERIFY(!f.enabled(ObjectNames::actTrdInset));
}

// Rows added above and a row of the selection removed: the same rows stay
// selected and the current one stands where it stood.
void TestContractLists::refreshKeepsThePlaceOnScreen()
{
    Fixture f;
    // Two-digit padding gives R00..R59. They are registered from 2023-01-01 on, earlier than A, B
    // and C, so in DESC order row k ≥ 3 holds R(62−k).
    for (int i = 0; i < 60; ++i)
        f.add(u"R%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"合同%1"_s.arg(i),
              QDate(2023, 1, 1).addDays(i).toString(u"yyyy-MM-dd"_s), i);
    f.lists->runContractQuery(kAll.orderedBy(u"ContRegDate DESC"_s));
    DataGrid *grid = f.lists->contractGrid();
    // R20 lands on row 42 and is scrolled to the middle of the viewport.
    grid->setCurrentRow(f.cont()->viewRowOfKey(u"R20"_s));
    grid->scrollTo(grid->currentIndex(), QAbstractItemView::PositionAtCenter);
    for (const QString &id : {u"R25"_s, u"R30"_s, u"R31"_s})
        grid->selectionModel()->select(f.cont()->index(f.cont()->viewRowOfKey(id), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The pixel offset of the current row inside the viewport, taken before the refresh.
    const int shownAt = grid->rowViewportPosition(grid->currentRow());
    // A positive scroll value shows that the list really scrolled, so the later comparison tests
    // the restored scroll position and is not trivially 0.
    QVERIFY(grid->verticalScrollBar()->value() > 0);
    for (const QString &id : {u"N1"_s, u"N2"_s, u"N3"_s})
        f.add(id, u"新合同"_s, u"2024-06-01"_s, 1.0); // above every row
    // Three rows added on top and R30 (row 32, above R20) removed move R20 from row 42 to 44; the
    // scroll must shift by two rows for its offset to stay.
    f.book.db.exec(u"DELETE FROM Contract WHERE ID = 'R30'"_s);
    f.lists->refresh();
    QCOMPARE(f.lists->currentContractId(), u"R20"_s);
    // The selection is reported from top to bottom: R31, R25, then the current R20; R30 is gone.
    QCOMPARE(f.lists->selectedContractIds(), (QStringList{u"R31"_s, u"R25"_s, u"R20"_s}));
    QCOMPARE(grid->rowViewportPosition(grid->currentRow()), shownAt);
}

void TestContractLists::refreshOfUnfilledListDoesNothing()
{
    Fixture f;
    ScriptedPrompts prompts;
    // No query has run yet, so neither refresh has a statement to reread; the models stay closed
    // and no message is raised.
    f.lists->refresh();
    f.lists->refreshPayments();
    QVERIFY(!f.cont()->isOpen());
    QVERIFY(!f.trade()->isOpen());
    QVERIFY(prompts.shown.isEmpty());
}

void TestContractLists::paymentRefresh()
{
    Fixture f;
    f.lists->runContractQuery(kAll);
    // Row 1 of A's payments is the 2024-02-02 one.
    f.lists->tradeGrid()->setCurrentRow(1);
    f.book.db.exec(u"INSERT INTO Trade(ContID, TrDate) VALUES('A', '2023-12-31')"_s);
    f.lists->action(ObjectNames::actTrdRefresh)->trigger();
    // The new 2023-12-31 payment sorts first, so the same 2024-02-02 payment moves to row 2 and
    // stays current.
    QCOMPARE(f.tradeDates(), (QStringList{u"2023-12-31"_s, u"2024-01-05"_s, u"2024-02-02"_s}));
    QCOMPARE(f.lists->tradeGrid()->currentRow(), 2); // still the 2024-02-02 payment
    // With A still current but without payments, delete is disabled and insert stays enabled.
    f.book.db.exec(u"DELETE FROM Trade WHERE ContID = 'A'"_s);
    f.lists->refreshPayments();
    QCOMPARE(f.trade()->rowCount(), 0);
    QVERIFY(!f.enabled(ObjectNames::actTrdDelete));
    QVERIFY(f.enabled(ObjectNames::actTrdInset));
}

void TestContractLists::layoutSurvivesReopening()
{
    TestBook book;
    {
        QWidget w;
        ContractLists lists(book.db, &w);
        lists.buildColumns();
        w.resize(800, 400);
        lists.contractGrid()->resize(800, 400);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DataGrid *g = lists.contractGrid();
        QHeaderView *h = g->horizontalHeader();
        // Drag the right edge of the second column 30 pixels further.
        const int edge = h->sectionViewportPosition(1) + h->sectionSize(1) - 1;
        const int y = h->height() / 2;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        // Two moves of 15 pixels each drag the edge; 60 + 30 gives the expected 90.
        QTest::mouseMove(h->viewport(), QPoint(edge + 15, y));
        QTest::mouseMove(h->viewport(), QPoint(edge + 30, y));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 30, y));
        QCOMPARE(h->sectionSize(1), 90);
        // A column moved to the front.
        h->moveSection(h->visualIndex(g->gridModel()->columnOfField(u"ContTotal"_s)), 0);
        // The trade list too.
        lists.tradeGrid()->horizontalHeader()->moveSection(0, 2);
    }
    book.db.close();
    Db again;
    again.open(book.path);
    QWidget w;
    ContractLists lists(again, &w);
    lists.buildColumns();
    DataGrid *g = lists.contractGrid();
    // After reopening, ContTotal leads, ContNumber (logical section 1) keeps the dragged 90 pixels
    // and ContName keeps 60.
    QCOMPARE(g->fieldsInViewOrder().mid(0, 3), (QStringList{u"ContTotal"_s, u"ContName"_s, u"ContNumber"_s}));
    QCOMPARE(g->columnWidth(g->gridModel()->columnOfField(u"ContNumber"_s)), 90);
    QCOMPARE(g->columnWidth(g->gridModel()->columnOfField(u"ContName"_s)), 60);
    QCOMPARE(lists.tradeGrid()->fieldsInViewOrder().mid(0, 3),
             (QStringList{u"TrInvoice"_s, u"TrFact"_s, u"TrRegDate"_s}));
}

void TestContractLists::fitColumnsToContents_data()
{
    QTest::addColumn<bool>("payments");
    QTest::addColumn<QString>("action"); // empty: the grid's header menu
    // Two lists times two entry points: the grid's own header menu, or the fit command in the 设置
    // menu.
    QTest::newRow("contract list, header menu") << false << QString();
    QTest::newRow("contract list, 设置") << false << ObjectNames::actContFitColumns;
    QTest::newRow("payment list, header menu") << true << QString();
    QTest::newRow("payment list, 设置") << true << ObjectNames::actTrdFitColumns;
}

void TestContractLists::fitColumnsToContents()
{
    QFETCH(bool, payments);
    QFETCH(QString, action);
    Fixture f;
    const QString longName = u"一份名字很长、六十个像素根本放不下的设备采购合同"_s;
    // A long name and a seven-digit total that cannot fit in 60 pixels, plus a payment of D with a
    // seven-digit amount.
    f.add(u"D"_s, longName, u"2024-01-04"_s, 3512345.5);
    f.book.db.exec(u"INSERT INTO Trade(ContID, TrRegDate, TrFact, TrDate) VALUES('D', '2024-05-01', 1234567.89, "
                   "'2024-05-02')"_s);
    ScriptedPrompts user;
    // Fitted here by command only, not as a list nobody has sized.
    f.lists->contractGrid()->setFitToContentsWhenFilled(false);
    f.lists->tradeGrid()->setFitToContentsWhenFilled(false);
    f.lists->runContractQuery(kAll);
    DataGrid *g = f.lists->contractGrid();
    // Making D current loads D's single payment; QTRY_VERIFY lets events run until the chosen list
    // has rows.
    g->setCurrentRow(f.cont()->viewRowOfKey(u"D"_s));
    if (payments)
        g = f.lists->tradeGrid();
    QTRY_VERIFY(g->model()->rowCount() > 0);
    const QString table = payments ? u"Trade"_s : u"Contract"_s;
    // For either table the chosen field has wide cells and a footer sum, so the fit can be checked
    // against cells, footer and header.
    const QString wide = payments ? u"TrFact"_s : u"ContName"_s; // long cells and a footer sum
    const QString hidden = payments ? u"TrRemark"_s : u"ContRemark"_s;
    const int wideColumn = g->gridModel()->columnOfField(wide);
    const int hiddenColumn = g->gridModel()->columnOfField(hidden);
    QVERIFY(wideColumn >= 0 && hiddenColumn >= 0);
    g->setColumnHidden(hiddenColumn, true); // hidden from the header menu: not fitted
    // Before the fit, the column has the seed width of 60.
    QCOMPARE(g->columnWidth(wideColumn), 60);

    if (action.isEmpty()) {
        // The menu is built for the wide column and owned here, so it is destroyed when the test
        // ends.
        std::unique_ptr<QMenu> menu(g->createHeaderMenu(wideColumn));
        QAction *fit = menu->findChild<QAction *>(ObjectNames::actFitColumns);
        QVERIFY(fit);
        QCOMPARE(fit->text(), u"自动调整列宽"_s);
        fit->trigger();
    } else {
        f.lists->action(action)->trigger();
    }

    const QFontMetrics fm = g->fontMetrics();
    // The fitted column is wider than the displayed text of each row.
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        const QString cell = g->gridModel()->displayText(r, wideColumn);
        QVERIFY2(g->columnWidth(wideColumn) > fm.horizontalAdvance(cell), qPrintable(cell));
    }
    if (!payments)
        QVERIFY(g->columnWidth(wideColumn) > fm.horizontalAdvance(longName));
    const QString footer = g->footer()->cellText(wideColumn);
    QVERIFY(!footer.isEmpty());
    // The footer sum also has to fit, not only the cells.
    QVERIFY(g->columnWidth(wideColumn) > fm.horizontalAdvance(footer));
    // Every shown column fits its header caption.
    for (int c : g->visibleColumnsInOrder())
        QVERIFY2(g->columnWidth(c) > fm.horizontalAdvance(g->model()->headerData(c, Qt::Horizontal).toString()),
            qPrintable(g->model()->headerData(c, Qt::Horizontal).toString()));
    // Stored as a resize by hand stores them; the hidden column keeps its width.
    const auto stored = [&](const QString &field) {
        return f.book.db
            .scalar(u"SELECT DisplayWidth FROM VIEWCFG WHERE TableName = ? AND OldFieldName = ?"_s, {table, field})
            .toInt();
    };
    QCOMPARE(stored(wide), g->columnWidth(wideColumn));
    // The hidden column was not fitted, so its stored width is still the seed 60.
    QCOMPARE(stored(hidden), 60);
    // The attachment list fits its columns to its width and offers no fitting.
    std::unique_ptr<QMenu> attMenu(f.lists->attachGrid()->createHeaderMenu(0));
    QVERIFY(!attMenu->findChild<QAction *>(ObjectNames::actFitColumns));
    QVERIFY(user.shown.isEmpty());
}

void TestContractLists::settingsDialogs_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("message");
    // The message column holds the prompt expected after the first round below; it is empty for
    // the search settings.
    QTest::newRow("contract grid") << u"actContSetGrid"_s << u"表格设置"_s << u"Contract"_s << u"IsDisplay"_s
                                   << u"请至少保留一项显示内容。不然会没有显示内容!"_s;
    QTest::newRow("contract search") << u"actContSetSeach"_s << u"查找设置"_s << u"Contract"_s << u"IsSeach"_s
                                     << QString();
    QTest::newRow("trade grid") << u"actTrdSetGrid"_s << u"表格设置"_s << u"Trade"_s << u"IsDisplay"_s
                                << u"请至少保留一项显示内容。不然会没有显示内容!"_s;
    QTest::newRow("trade search") << u"actTrdSetSeach"_s << u"查找设置"_s << u"Trade"_s << u"IsSeach"_s << QString();
}

void TestContractLists::settingsDialogs()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QString, table);
    QFETCH(QString, flag);
    QFETCH(QString, message);
    Fixture f;
    ScriptedPrompts prompts;
    QString seenCaption;
    int rows = -1;
    // With a zero delay, the lambda runs once the action's modal dialog has opened, inside the
    // dialog's event loop. A failing QVERIFY there only leaves the lambda, and the later
    // comparisons then fail.
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<ColumnSettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seenCaption = dlg->windowTitle();
        rows = dlg->settings()->rowCount();
        dlg->selectAllAction()->trigger();
        // A change to one row, then "退出": dropped.
        dlg->settings()->setFlag(0, false);
        dlg->exitAction()->trigger();
    });
    f.lists->action(action)->trigger();
    QCOMPARE(seenCaption, caption);
    // The dialog lists 28 rows for contracts and 8 for payments, matching the shown column counts
    // of a new book.
    QCOMPARE(rows, table == u"Contract"_s ? 28 : 8);
    // No row has the flag cleared, so the unticking followed by exit did not reach VIEWCFG.
    QCOMPARE(f.book.db.scalar(u"SELECT count(*) FROM VIEWCFG WHERE TableName = ? AND %1 = 0"_s.arg(flag), {table})
                 .toInt(),
             0);
    QCOMPARE(prompts.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // No list is rebuilt by the dialog.
    QCOMPARE(f.lists->contractGrid()->visibleColumnsInOrder().size(), 28);

    // "清空" then "保存" with a ticked row.
    prompts.clear();
    // Clear, then tick row 1, then save: exactly one row of the table keeps the flag set.
    QTimer::singleShot(0, this, [&] {
        auto *dlg = qobject_cast<ColumnSettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        dlg->clearAction()->trigger();
        dlg->settings()->setFlag(1, true);
        dlg->saveAction()->trigger();
    });
    f.lists->action(action)->trigger();
    QCOMPARE(f.book.db.scalar(u"SELECT count(*) FROM VIEWCFG WHERE TableName = ? AND %1 <> 0"_s.arg(flag), {table})
                 .toInt(),
             1);
    // Only the search settings raise a message in this round.
    const QString clearMessage = flag == u"IsSeach"_s ? u"请至少保留一项显示内容。不然会搜索不到任何内容!"_s : QString();
    QCOMPARE(prompts.texts(), clearMessage.isEmpty() ? QStringList() : QStringList{clearMessage});
    for (const ShownPrompt &p : prompts.shown) {
        QCOMPARE(p.caption, u"提示"_s);
        QCOMPARE(p.icon, PromptIcon::Information);
    }
}

void TestContractLists::exportWritesShownColumnsAndRows()
{
    Fixture f;
    // Hiding ContNumber through VIEWCFG and rebuilding shows that the column settings are reread.
    f.book.db.exec(u"UPDATE VIEWCFG SET IsHideDisplay = 1 WHERE OldFieldName = 'ContNumber'"_s);
    f.lists->buildColumns();
    f.lists->runContractQuery(kAll.orderedBy(u"ContRegDate DESC"_s));
    DataGrid *g = f.lists->contractGrid();
    // Only name, amount and date shown, amount first; B filtered away.
    const QList<int> shown = g->visibleColumnsInOrder();
    // Hides each shown column, then shows only name, amount and date again.
    for (int c : shown)
        g->setColumnHidden(c, true);
    const int name = f.cont()->columnOfField(u"ContName"_s);
    const int total = f.cont()->columnOfField(u"ContTotal"_s);
    const int reg = f.cont()->columnOfField(u"ContRegDate"_s);
    for (int c : {name, total, reg})
        g->setColumnHidden(c, false);
    g->horizontalHeader()->moveSection(g->horizontalHeader()->visualIndex(total), 0);
    // The filter reads source cells, so B is dropped whatever the sort.
    f.cont()->setRowFilter([&](int r) { return f.cont()->sourceCell(r, name).toString() != u"乙合同"_s; });
    // Descending by total leaves C (300) above A (100).
    f.cont()->sort(total, Qt::DescendingOrder);

    ScriptedPrompts prompts;
    // The answered name ends in .xls, but the text export writes 合同.txt, so the chosen extension
    // is replaced by the one for the format.
    prompts.answer(f.book.filePath(u"合同.xls"_s));
    f.lists->action(u"actContExportText"_s)->trigger();
    QFile out(f.book.filePath(u"合同.txt"_s));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The file has tab-separated captions and values of the shown columns in view order, and only
    // the filtered rows in sorted order.
    QCOMPARE(QString::fromUtf8(out.readAll()),
             u"合同总价\t合同名称\t登记日期\n￥300.00\t丙合同\t2024-01-01\n￥100.00\t甲合同\t2024-01-03\n"_s);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().kind, u"saveFile"_s);

    // The payments export follows its own list.
    prompts.answer(f.book.filePath(u"pay"_s));
    f.lists->action(u"actTrdExportHtml"_s)->trigger();
    QFile html(f.book.filePath(u"pay.html"_s));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(html.readAll());
    QVERIFY(page.contains(u"<th>实收(付)金额</th>"_s));
    // ￥5.50 is one of A's payments; A is still the current contract after the filter and the sort.
    QVERIFY(page.contains(u"<td class=\"n\">￥5.50</td>"_s));
}

void TestContractLists::exportCancelledOrFailing()
{
    Fixture f;
    f.lists->runContractQuery(kAll);
    ScriptedPrompts prompts;
    // Cancelling the save dialog records that one dialog and writes nothing.
    prompts.cancel();
    f.lists->action(u"actContExportExcel"_s)->trigger();
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().text, u"*.xlsx (*.xlsx)"_s); // the dialog's filter
    // A path in a folder that does not exist makes the export fail with an error message.
    prompts.answer(f.book.filePath(u"missing/folder/out.xlsx"_s));
    f.lists->action(u"actContExportExcel"_s)->trigger();
    QCOMPARE(prompts.lastText(), u"不能创建导出输出文件"_s);
    QCOMPARE(prompts.last()->icon, PromptIcon::Error);
}

void TestContractLists::dragOfSelectedContracts()
{
    Fixture f;
    f.lists->runContractQuery(kAll);
    DataGrid *g = f.lists->contractGrid();
    QVERIFY(g->dragEnabled());
    // A is selected as the current row; adding row 2 selects A and C.
    g->selectionModel()->select(f.cont()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(f.lists->selectedContractIds(), (QStringList{u"A"_s, u"C"_s}));
    std::unique_ptr<QMimeData> mime(f.cont()->mimeData(g->selectionModel()->selectedIndexes()));
    // The drag data lists the selected contract ids, separated by a newline.
    QCOMPARE(mime->data(u"application/x-veskcont-contract-ids"_s), QByteArray("A\nC"));
}

void TestContractLists::listsNobodySizedAreFittedOnce_data()
{
    QTest::addColumn<bool>("resizedBefore");
    QTest::newRow("widths of a new book") << false;
    QTest::newRow("a column resized before") << true;
}

void TestContractLists::listsNobodySizedAreFittedOnce()
{
    QFETCH(bool, resizedBefore);
    Fixture f;
    ScriptedPrompts user;
    const QString longName = u"一份名字很长、六十个像素根本放不下的设备采购合同"_s;
    f.add(u"D"_s, longName, u"2024-01-04"_s, 3512345.5);
    if (resizedBefore) {
        // A width of 61 for ContNumber and TrFact makes both tables count as sized before; the
        // rebuild reads that.
        f.book.db.exec(u"UPDATE VIEWCFG SET DisplayWidth = 61 WHERE OldFieldName IN ('ContNumber', 'TrFact')"_s);
        f.lists->buildColumns();
    }
    // Checks through the book's database whether a table still has the widths of a new book.
    const auto stillNew = [&f](const QString &table) { return hasNewBookWidths(f.book.db, table); };
    DataGrid *g = f.lists->contractGrid();
    const int name = g->gridModel()->columnOfField(u"ContName"_s);
    // Shown but empty: nothing to fit to yet.
    QCoreApplication::processEvents();
    QCOMPARE(g->columnWidth(name), 60);
    // Fitting on first fill is armed only when nobody has sized the list yet.
    QCOMPARE(g->fitsToContentsWhenFilled(), !resizedBefore);
    f.lists->runContractQuery(kAll);
    // Filling the contracts also loads the payments of A, the current contract, so the payment
    // list has rows to fit too.
    QVERIFY(f.trade()->rowCount() > 0);
    if (resizedBefore) {
        // A list sized before is not fitted: ContName stays at 60 on screen and in VIEWCFG.
        QCoreApplication::processEvents();
        QCOMPARE(g->columnWidth(name), 60);
        QVERIFY(!stillNew(u"Contract"_s));
        QCOMPARE(f.book.db.scalar(u"SELECT DisplayWidth FROM VIEWCFG WHERE OldFieldName = 'ContName'"_s).toInt(), 60);
        return;
    }
    // As 自动调整列宽 does, and stored.
    QTRY_VERIFY(g->columnWidth(name) > g->fontMetrics().horizontalAdvance(longName));
    QTRY_VERIFY(!stillNew(u"Contract"_s));
    QCOMPARE(f.book.db.scalar(u"SELECT DisplayWidth FROM VIEWCFG WHERE TableName = 'Contract' AND "
                              "OldFieldName = 'ContName'"_s).toInt(),
             g->columnWidth(name));
    // The payment list is fitted and stored once as well, and its flag is then cleared.
    QTRY_VERIFY(!stillNew(u"Trade"_s));
    QVERIFY(!f.lists->tradeGrid()->fitsToContentsWhenFilled());
    // The attachment list fits its width instead; its stored widths stay.
    QVERIFY(stillNew(u"Attachment"_s));
    // Once: the next build keeps what was stored.
    f.lists->buildColumns();
    QVERIFY(!g->fitsToContentsWhenFilled());
    QVERIFY(user.shown.isEmpty());
}

void TestContractLists::toolbarsAndKeys()
{
    Fixture f;
    // Screen readers name the toolbars.
    QCOMPARE(f.lists->tradeToolBar()->accessibleName(), u"收付款记录"_s);
    QCOMPARE(f.lists->attachToolBar()->accessibleName(), u"附件"_s);
    // Insert, Enter and Delete on the lower lists, named in the tool tips.
    const QList<std::tuple<QString, QString, DataGrid *>> keys = {
        {ObjectNames::actTrdInset, u"增加 (Ins)"_s, f.lists->tradeGrid()},
        {ObjectNames::actTrdEdit, u"编辑 (Enter)"_s, f.lists->tradeGrid()},
        {ObjectNames::actTrdDelete, u"删除 (Del)"_s, f.lists->tradeGrid()},
        {ObjectNames::actAttAdd, u"添加 (Ins)"_s, f.lists->attachGrid()},
        {ObjectNames::actAttRemove, u"删除 (Del)"_s, f.lists->attachGrid()}};
    // Each key action sits on its own grid with a widget shortcut, so Ins or Del acts only while
    // that grid has focus, and the same key on the two grids does not clash.
    for (const auto &[name, tip, grid] : keys) {
        QAction *a = f.lists->action(name);
        QCOMPARE(a->toolTip(), tip);
        QVERIFY2(grid->actions().contains(a), qPrintable(name));
        QCOMPARE(a->shortcutContext(), Qt::WidgetShortcut);
    }
}

// A long list: the first screen at once with the footer saying how far the
// reading is; a delete and an export while rows arrive; the count when all
// are in; a new statement ends the load, whose count then never comes.
void TestContractLists::longListArrivesInSteps()
{
    Fixture f;
    // 6000 generated contracts L00001..L06000, 6003 rows with A, B and C. All are dated
    // 2023-06-01, so A, B and C stay on top under DESC with ID as tie-break.
    f.book.db.exec(u"WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 6000) "
                   "INSERT INTO Contract (ID, ContName, ContRegDate, RangeEdit) "
                   "SELECT printf('L%05d', i), printf('名%05d', i), '2023-06-01', 0 FROM k"_s);
    const ListQuery all = RecordLists::allContracts(100).orderedBy(u"ContRegDate DESC, ID"_s);
    QList<int> counts;
    // The callback receives the final row count once the whole list has arrived.
    f.lists->showContracts(all, [&](int rows) { counts << rows; });
    GridModel *m = f.cont();
    QVERIFY(m->isLoading());
    // The list is still loading, so only part of the 6003 rows is present.
    QVERIFY(m->rowCount() > 0 && m->rowCount() < 6003);
    QCOMPARE(f.lists->currentContractId(), u"A"_s); // the first row is current at once
    GridFooter *footer = f.lists->contractGrid()->footer();
    QVERIFY(footer->loadingText().startsWith(u"正在读取… 已读 "_s));
    QVERIFY(counts.isEmpty());

    // Deleted while loading: one shown row and one still to come.
    f.book.db.exec(u"DELETE FROM Contract WHERE ID IN ('A', 'L00001')"_s);
    // A is shown and L00001 has not arrived yet. Both are removed, B becomes current, and 6003 − 2
    // gives the reported 6001.
    f.lists->dropContracts({u"A"_s, u"L00001"_s});
    QCOMPARE(f.lists->currentContractId(), u"B"_s);
    QTRY_COMPARE(counts, QList<int>{6001});
    QCOMPARE(m->rowCount(), 6001);
    QCOMPARE(m->viewRowOfKey(u"L00001"_s), -1);
    QCOMPARE(footer->loadingText(), QString());

    // A quick search while a list loads replaces it; the old count never comes.
    counts.clear();
    QList<int> second;
    // Starting a second statement while the first is loading replaces it, so only the second
    // callback reports.
    f.lists->showContracts(all, [&](int rows) { counts << rows; });
    QVERIFY(m->isLoading());
    f.lists->showContracts(RecordLists::allContracts(100), [&](int rows) { second << rows; });
    QTRY_COMPARE(second, QList<int>{6001});
    QVERIFY(counts.isEmpty());

    // An export takes every row, also of a list still loading.
    f.lists->showContracts(all, [](int) {});
    QVERIFY(m->isLoading());
    ScriptedPrompts prompts;
    prompts.answer(f.book.filePath(u"合同.txt"_s));
    f.lists->action(u"actContExportText"_s)->trigger();
    QFile out(f.book.filePath(u"合同.txt"_s));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll().count('\n'), 6002); // the captions and every row
    QVERIFY(!m->isLoading());
}

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestContractLists)
#include "tst_contractlists.moc"
