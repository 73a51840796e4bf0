// The overview window over a small book: its sections, the owed totals, the
// chart of twelve months, and a row that asks for its contract.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "records/OverviewWindow.h"
#include "records/PayPlan.h"
#include "support/ItemClicks.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// Collects the display text of every column of one row, so a whole grid row can be compared in one
// QCOMPARE.
QStringList rowText(const QAbstractItemModel *m, int row)
{
    QStringList out;
    for (int c = 0; c < m->columnCount(); ++c)
        out << m->index(row, c).data().toString();
    return out;
}
} // namespace

class TestOverviewWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Passes a null date after each test, so the fixed day set in init does not carry over.
    void cleanup() { AppEnv::setToday({}); }
    void showsEverySection();
    void rowAsksForItsContract_data();
    void rowAsksForItsContract();
    void reloadFollowsTheBook();

private:
    // 甲 (收款, 1000): 300 due 06-01 (settled by 450 paid), 300 due 06-20
    // (150 left); 乙 (付款, 500, ends 06-30): 500 due 05-20, 80 paid;
    // 丙 (执行中, nothing owed) ended in March and was never finished.
    void makeBook();
    std::unique_ptr<TestBook> m_book;
    // Contract IDs returned by addContract; rowAsksForItsContract names them by the letters a, b
    // and c.
    QString m_a, m_b, m_c;
};

void TestOverviewWindow::init()
{
    // Replaces the shared application state with a default one, so settings changed by an earlier
    // test do not leak in.
    appState() = AppState();
    // The 30-day window that the tab captions' 30天 and the due-soon and ending sections count
    // against.
    appState().settings.remindDay = 30;
    // On 2024-06-15, 乙's plan of 05-20 is overdue, 甲's plan of 06-20 and 乙's end of 06-30 fall
    // within 30 days, and 丙's end of 03-31 is long past.
    AppEnv::setToday(QDate(2024, 6, 15));
    makeBook();
}

void TestOverviewWindow::makeBook()
{
    m_book = std::make_unique<TestBook>();
    m_a = m_book->addContract({{u"ContNumber"_s, u"A-1"_s}, {u"ContName"_s, u"甲"_s}, {u"ContType"_s, u"收款"_s},
                               {u"ContTotal"_s, 1000.0}, {u"ContEnd"_s, u"2025-01-01"_s}, {u"RangeEdit"_s, 0}});
    m_b = m_book->addContract({{u"ContNumber"_s, u"B-1"_s}, {u"ContName"_s, u"乙"_s}, {u"ContType"_s, u"付款"_s},
                               {u"ContTotal"_s, 500.0}, {u"ContEnd"_s, u"2024-06-30"_s}, {u"ContState"_s, u"执行中"_s},
                               {u"RangeEdit"_s, 0}});
    m_c = m_book->addContract({{u"ContNumber"_s, u"C-1"_s}, {u"ContName"_s, u"丙"_s}, {u"ContType"_s, u"收款"_s},
                               {u"ContEnd"_s, u"2024-03-31"_s}, {u"ContState"_s, u"执行中"_s}, {u"RangeEdit"_s, 0}});
    PayPlanStore plans(m_book->db);
    plans.add({0, m_a, QDate(2024, 6, 1), 300, {}});
    plans.add({0, m_a, QDate(2024, 6, 20), 300, {}});
    plans.add({0, m_b, QDate(2024, 5, 20), 500, {}});
    // The placeholders bind in order, first to 甲 and then to 乙. 乙's 80 counts toward what it owes
    // but lies outside the monthly chart.
    m_book->db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 450, '2024-06-02'), (?, 80, '2023-06-30')"_s,
                    {m_a, m_b});
}

void TestOverviewWindow::showsEverySection()
{
    ScriptedPrompts user;
    OverviewWindow w(m_book->db);
    QCOMPARE(w.windowTitle(), u"合同概览"_s);
    auto *tabs = w.findChild<QTabWidget *>(N::pgcOverview);
    QVERIFY(tabs);
    // 乙's 500 due 05-20 with 80 paid is the one overdue plan; 甲's plan of 06-01 is settled by the
    // 450 and not counted.
    QCOMPARE(tabs->tabText(0), u"逾期计划（1）"_s);
    QCOMPARE(tabs->tabText(1), u"30天内到期计划（1）"_s);
    // Long past is a section of its own before those falling due.
    QCOMPARE(tabs->tabText(2), u"已过期未完成合同（1）"_s);
    QCOMPARE(tabs->tabText(3), u"30天内到期合同（1）"_s);
    QCOMPARE(tabs->indexOf(w.findChild<QTableView *>(N::grdExpired)), 2);
    const QAbstractItemModel *expired = w.findChild<QTableView *>(N::grdExpired)->model();
    QCOMPARE(expired->rowCount(), 1);
    // 丙 has no ContTotal, so its owed amount shows as ￥0.00.
    QCOMPARE(rowText(expired, 0), (QStringList{u"C-1"_s, u"丙"_s, u"收款"_s, u"2024-03-31"_s, u"￥0.00"_s}));
    const QAbstractItemModel *overdue = w.findChild<QTableView *>(N::grdOverdue)->model();
    QCOMPARE(rowText(overdue, 0),
             (QStringList{u"B-1"_s, u"乙"_s, u"付款"_s, u"2024-05-20"_s, u"￥500.00"_s, u"￥420.00"_s}));
    const QAbstractItemModel *soon = w.findChild<QTableView *>(N::grdDueSoon)->model();
    QCOMPARE(rowText(soon, 0),
             (QStringList{u"A-1"_s, u"甲"_s, u"收款"_s, u"2024-06-20"_s, u"￥300.00"_s, u"￥150.00"_s}));
    const QAbstractItemModel *ending = w.findChild<QTableView *>(N::grdEnding)->model();
    // The only money cell is the contract's unpaid amount, 500 − 80 = 420.
    QCOMPARE(rowText(ending, 0), (QStringList{u"B-1"_s, u"乙"_s, u"付款"_s, u"2024-06-30"_s, u"￥420.00"_s}));

    auto *owed = w.findChild<QTableWidget *>(N::grdOwed);
    // One owed row per contract type, 付款 first: 乙 owes 420, and 收款 adds 甲's 1000 − 450 = 550 to
    // 丙's 0.
    QCOMPARE(owed->rowCount(), 2);
    QCOMPARE(owed->item(0, 0)->text(), u"付款"_s);
    QCOMPARE(owed->item(0, 2)->text(), u"￥420.00"_s);
    QCOMPARE(owed->item(1, 0)->text(), u"收款"_s);
    QCOMPARE(owed->item(1, 2)->text(), u"￥550.00"_s);

    // Twelve months, this one last: 450 received in June 2024; the payment
    // of June 2023 is older than the chart.
    auto *view = w.findChild<QChartView *>(N::chtMonths);
    QVERIFY(view);
    auto *series = qobject_cast<QBarSeries *>(view->chart()->series().value(0));
    QVERIFY(series);
    // The first set holds the 450 at index 11, the current month. The second sums to zero because
    // the only other payment, 乙's of June 2023, falls before July 2023, where the twelve months
    // start.
    QCOMPARE(series->barSets().size(), 2);
    QCOMPARE(series->barSets()[0]->count(), 12);
    QCOMPARE(series->barSets()[0]->at(11), 450.0);
    QCOMPARE(series->barSets()[1]->sum(), 0.0);
    // No prompt may appear while the window is built.
    QVERIFY(user.shown.isEmpty());
}

void TestOverviewWindow::rowAsksForItsContract_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("contract");
    // The third column names the expected contract by letter, which the test maps to m_a, m_b or
    // m_c.
    QTest::newRow("overdue, double click") << N::grdOverdue << false << u"b"_s;
    QTest::newRow("due soon, double click") << N::grdDueSoon << false << u"a"_s;
    QTest::newRow("expired, double click") << N::grdExpired << false << u"c"_s;
    QTest::newRow("ending, Enter") << N::grdEnding << true << u"b"_s;
}

void TestOverviewWindow::rowAsksForItsContract()
{
    QFETCH(QString, grid);
    QFETCH(bool, byKey);
    QFETCH(QString, contract);
    ScriptedPrompts user;
    OverviewWindow w(m_book->db);
    auto *view = w.findChild<QTableView *>(grid);
    auto *tabs = w.findChild<QTabWidget *>(N::pgcOverview);
    // Brings the grid's tab to the front and waits for the window to be exposed, so the click or
    // key reaches a visible view.
    tabs->setCurrentIndex(tabs->indexOf(view));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy asked(&w, &OverviewWindow::contractRequested);
    // Column 1 of the first row; each of the four grids holds a row, as showsEverySection counts.
    const QModelIndex first = view->model()->index(0, 1);
    if (byKey) {
        // The key is sent to the focused view with this row made current.
        view->setFocus();
        view->setCurrentIndex(first);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        doubleClickCell(view, first);
    }
    QCOMPARE(asked.size(), 1);
    // The signal must fire once, with the contract's stored ID as its first argument.
    QCOMPARE(asked.at(0).at(0).toString(), contract == u"a"_s ? m_a : contract == u"b"_s ? m_b : m_c);
}

void TestOverviewWindow::reloadFollowsTheBook()
{
    ScriptedPrompts user;
    OverviewWindow w(m_book->db);
    QCOMPARE(w.overview().overdue.size(), 1);
    // 乙 is paid in full and finished; a new installment of 甲 falls due tomorrow.
    m_book->db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 420, '2024-06-14')"_s, {m_b});
    // 420 more brings 乙 to its full 500, and the state change takes it off the ending list.
    m_book->db.exec(u"UPDATE Contract SET ContState = '完成' WHERE ID = ?"_s, {m_b});
    PayPlanStore(m_book->db).add({0, m_a, QDate(2024, 6, 16), 200, {}});
    // The window is expected to show the changes only after this call.
    w.reload();
    QCOMPARE(w.overview().overdue.size(), 0);
    // 甲's new 200 due 06-16 joins its plan of 06-20; both fall within 30 days.
    QCOMPARE(w.overview().dueSoon.size(), 2);
    QCOMPARE(w.overview().ending.size(), 0);
    auto *tabs = w.findChild<QTabWidget *>(N::pgcOverview);
    QCOMPARE(tabs->tabText(0), u"逾期计划（0）"_s);
    QCOMPARE(w.findChild<QTableView *>(N::grdDueSoon)->model()->rowCount(), 2);
    // Only the 收款 row remains once 乙 owes nothing.
    QCOMPARE(w.findChild<QTableWidget *>(N::grdOwed)->rowCount(), 1);
    QVERIFY(user.shown.isEmpty());
}

QTEST_MAIN(TestOverviewWindow)
#include "tst_overviewwindow.moc"
