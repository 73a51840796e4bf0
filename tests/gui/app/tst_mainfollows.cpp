// The composed main window on a server book follows what another user
// writes: the contract list (keeping its current row), the payments of the
// current contract, the group tree (its counts and new groups) and the
// overview, without 刷新; and without taking the user's work away: a cell
// being edited, the selected rows, what was written before it listened.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/server/BookChanges.h"
#include "data/DataModule.h"
#include "data/RecordLists.h"
#include "data/books/Schema.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "records/OverviewWindow.h"
#include "records/PayPlan.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "support/TestServer.h"
#include "support/TreeNodes.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QString nodeText(QAbstractItemModel *model, const QString &prefix) { return findNode(model, prefix).data().toString(); }

void addContract(Db &db, const QString &id, const QString &name)
{
    db.exec(u"INSERT INTO Contract (ID, ContName, ContType, ContTotal, ContRegDate, RangeEdit) "
            "VALUES (?, ?, '收款', 1000, '2026-01-05', 0)"_s,
            {id, name});
}

void addPayment(Db &db, const QString &contract)
{
    db.exec(u"INSERT INTO Trade (ContID, TrRegDate, TrFact) VALUES (?, '2026-02-01', 30)"_s, {contract});
}

} // namespace

// The start of a test on the window of openWindowOnServer().
#define OPEN_WINDOW_ON_SERVER()                                                                                        \
    do {                                                                                                               \
        VESK_REQUIRE_SERVER();                                                                                         \
        openWindowOnServer();                                                                                          \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestMainFollows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsAnotherUser();
    void editedCellIsWrittenBeforeTheListIsRead();
    void selectedRowsStaySelected();
    void burstIsReadOnce();
    void writtenBeforeListeningIsShown();
    void overviewKeepsItsConnection();

private:
    // The other user's book with contracts A and B (ContName editable in
    // the list), the window on it listening, every contract listed and B
    // the current one.
    void openWindowOnServer();
    DataGrid *contractGrid() const { return m_composer->lists()->contractGrid(); }
    QModelIndex nameCell(const QString &id) const;

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
    std::unique_ptr<ScriptedPrompts> m_user;
    std::unique_ptr<TestBook> m_home;
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<Db> m_other;
    MainComposer *m_composer = nullptr;
};

void TestMainFollows::init()
{
    appState() = AppState();
    // tmrUp fires in any test that runs long enough: never towards the internet.
    AppEnv::setUpdateServer(u"http://127.0.0.1:9/"_s);
}

void TestMainFollows::cleanup()
{
    m_window.reset();
    m_composer = nullptr;
    DataModule::instance().bookDb().close();
    m_other.reset();
    m_server.reset();
    m_home.reset();
    m_user.reset();
    AppEnv::setToday({});
}

void TestMainFollows::openWindowOnServer()
{
    m_user = std::make_unique<ScriptedPrompts>();
    m_home = std::make_unique<TestBook>();
    m_server = std::make_unique<TestServer>();
    m_other = std::make_unique<Db>();
    m_other->open(m_server->uri(), Db::Mode::ReadWriteCreate);
    createSchema(*m_other);
    m_other->exec(u"UPDATE VIEWCFG SET IsModify = 1 WHERE TableName = 'Contract' AND OldFieldName = 'ContName'"_s);
    m_other->exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (1, 0, 1, '销售', 0)"_s);
    addContract(*m_other, u"A"_s, u"办公桌采购合同"_s);
    addContract(*m_other, u"B"_s, u"服务器维护合同"_s);
    AppEnv::setToday(QDate(2026, 3, 1));

    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    m_window = std::make_unique<MainWindow>(QStringList{m_server->uri()}, m_dialogs.get());
    m_composer = new MainComposer(*m_window);
    QVERIFY(m_window->runStartup());
    for (const QString &name : {ObjectNames::tmrBak, ObjectNames::tmrRemind, ObjectNames::tmrUp})
        m_window->findChild<QTimer *>(name)->stop();
    QTRY_VERIFY(m_composer->bookChanges()->isListening());
    ContractLists *lists = m_composer->lists();
    QVERIFY(lists->runContractQuery(RecordLists::allContracts(appState().currentLevel)) == 2);
    contractGrid()->setCurrentRow(contractGrid()->gridModel()->viewRowOfKey(u"B"_s));
    QCOMPARE(lists->currentContractId(), u"B"_s);
}

QModelIndex TestMainFollows::nameCell(const QString &id) const
{
    GridModel *m = contractGrid()->gridModel();
    return m->index(m->viewRowOfKey(id), m->columnOfField(u"ContName"_s));
}

void TestMainFollows::followsAnotherUser()
{
    VESK_REQUIRE_SERVER();
    ScriptedPrompts user;
    TestBook home; // AppDir and Config.ini of the test's own
    TestServer server;
    Db other; // the other user
    other.open(server.uri(), Db::Mode::ReadWriteCreate);
    createSchema(other);
    other.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (1, 0, 1, '销售', 0)"_s);
    addContract(other, u"A"_s, u"办公桌采购合同"_s);
    addContract(other, u"B"_s, u"服务器维护合同"_s);
    other.exec(u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (1, 'A')"_s);
    AppEnv::setToday(QDate(2026, 3, 1));

    // The server book given on the command line.
    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    m_window = std::make_unique<MainWindow>(QStringList{server.uri()}, m_dialogs.get());
    auto *composer = new MainComposer(*m_window);
    QVERIFY(m_window->runStartup());
    QVERIFY(DataModule::instance().bookDb().isServer());
    // The start-up's backup and reminder checks ask questions of their own.
    for (const QString &name : {ObjectNames::tmrBak, ObjectNames::tmrRemind, ObjectNames::tmrUp})
        m_window->findChild<QTimer *>(name)->stop();
    QTRY_VERIFY(composer->bookChanges()->isListening());
    QAbstractItemModel *tree = composer->groups()->tree()->model();
    QTRY_VERIFY(findNode(tree, u"销售"_s).isValid());

    ContractLists *lists = composer->lists();
    DataGrid *grid = lists->contractGrid();
    composer->groups()->tree()->setCurrentIndex(findNode(tree, u"合同分类"_s));
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    grid->setCurrentRow(grid->gridModel()->viewRowOfKey(u"B"_s));
    QCOMPARE(lists->currentContractId(), u"B"_s);
    composer->groups()->tree()->setCurrentIndex(findNode(tree, u"销售"_s));
    QTRY_COMPARE(nodeText(tree, u"销售"_s), u"销售(1)"_s);
    composer->groups()->tree()->setCurrentIndex(findNode(tree, u"合同分类"_s));
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    grid->setCurrentRow(grid->gridModel()->viewRowOfKey(u"B"_s));
    QCOMPARE(nodeText(tree, u"合同分类"_s), u"合同分类(2)"_s);

    // Another user adds a contract to 销售: the list and both counts follow,
    // and the current row stays on its contract.
    addContract(other, u"C"_s, u"广告投放合同"_s);
    other.exec(u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (1, 'C')"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(lists->currentContractId(), u"B"_s);
    QCOMPARE(grid->gridModel()->keyOf(grid->currentRow()), u"B"_s);
    QTRY_COMPARE(nodeText(tree, u"合同分类"_s), u"合同分类(3)"_s);
    QTRY_COMPARE(nodeText(tree, u"销售"_s), u"销售(2)"_s);

    // A payment of the current contract joins the payment list.
    QCOMPARE(lists->tradeGrid()->model()->rowCount(), 0);
    other.exec(u"INSERT INTO Trade (ContID, TrRegDate, TrFact) VALUES ('B', '2026-02-01', 30)"_s);
    QTRY_COMPARE(lists->tradeGrid()->model()->rowCount(), 1);

    // The overview shown follows a plan installment the other user adds.
    m_window->findChild<QAction *>(ObjectNames::actOverview)->trigger();
    OverviewWindow *overview = composer->overview();
    QVERIFY(overview && overview->isVisible());
    auto *overdue = overview->findChild<QTableView *>(ObjectNames::grdOverdue);
    QCOMPARE(overdue->model()->rowCount(), 0);
    PayPlanStore(other).add({0, u"B"_s, QDate(2026, 2, 1), 500, {}});
    QTRY_COMPARE(overdue->model()->rowCount(), 1);

    // A contract deleted elsewhere leaves the list; the current row moves on.
    other.exec(u"DELETE FROM ClassRecord WHERE CID = 'C'"_s);
    other.exec(u"DELETE FROM Contract WHERE ID = 'C'"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(lists->currentContractId(), u"B"_s);
    QTRY_COMPARE(nodeText(tree, u"销售"_s), u"销售(1)"_s);

    // A group another user makes joins the tree.
    QVERIFY(!findNode(tree, u"采购"_s).isValid());
    other.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (2, 0, 2, '采购', 0)"_s);
    QTRY_VERIFY(findNode(tree, u"采购"_s).isValid());
    QVERIFY(findNode(tree, u"销售"_s).isValid());
    QCOMPARE(user.shown.size(), 0);

    m_window.reset();
    DataModule::instance().bookDb().close();
}

void TestMainFollows::editedCellIsWrittenBeforeTheListIsRead()
{
    OPEN_WINDOW_ON_SERVER();
    DataGrid *grid = contractGrid();
    const QModelIndex cell = nameCell(u"B"_s);
    QVERIFY(cell.flags() & Qt::ItemIsEditable);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
    QVERIFY(editor);
    editor->setText(u"服务器维护合同（续签）"_s);

    // Another user adds a contract while the cell is being edited: the list
    // waits, the editor keeps what is typed.
    QSignalSpy heard(m_composer->bookChanges(), &BookChanges::changed);
    addContract(*m_other, u"C"_s, u"广告投放合同"_s);
    QVERIFY(heard.wait());
    QVERIFY(editor);
    QVERIFY(grid->isEditing());
    QCOMPARE(editor->text(), u"服务器维护合同（续签）"_s);
    QCOMPARE(grid->model()->rowCount(), 2);

    // The edit ends: it is written, then the list is read with C in it,
    // still on B.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    QCOMPARE(m_other->scalar(u"SELECT ContName FROM Contract WHERE ID = 'B'"_s).toString(),
             u"服务器维护合同（续签）"_s);
    QCOMPARE(nameCell(u"B"_s).data().toString(), u"服务器维护合同（续签）"_s);
    QCOMPARE(m_composer->lists()->currentContractId(), u"B"_s);
    QCOMPARE(grid->gridModel()->keyOf(grid->currentRow()), u"B"_s);
    QCOMPARE(grid->selectedRows(), QList<int>{grid->currentRow()});
    QCOMPARE(m_user->shown.size(), 0);
}

void TestMainFollows::selectedRowsStaySelected()
{
    OPEN_WINDOW_ON_SERVER();
    addContract(*m_other, u"C"_s, u"广告投放合同"_s);
    m_composer->lists()->refresh();
    DataGrid *grid = contractGrid();
    QCOMPARE(grid->model()->rowCount(), 3);
    // A and C selected, C current, B between them not.
    grid->setCurrentRow(grid->gridModel()->viewRowOfKey(u"A"_s));
    grid->selectionModel()->setCurrentIndex(nameCell(u"C"_s), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(m_composer->lists()->currentContractId(), u"C"_s);
    const auto selected = [this] {
        const QStringList ids = m_composer->lists()->selectedContractIds();
        return QSet<QString>(ids.cbegin(), ids.cend());
    };
    QCOMPARE(selected(), (QSet<QString>{u"A"_s, u"C"_s}));

    // Another user adds one and deletes B: the rows move, the selection stays.
    addContract(*m_other, u"D"_s, u"场地租赁合同"_s);
    m_other->exec(u"DELETE FROM Contract WHERE ID = 'B'"_s);
    QTRY_COMPARE(grid->gridModel()->viewRowOfKey(u"D"_s) >= 0, true);
    QTRY_VERIFY(grid->gridModel()->viewRowOfKey(u"B"_s) < 0);
    QCOMPARE(selected(), (QSet<QString>{u"A"_s, u"C"_s}));
    QCOMPARE(m_composer->lists()->currentContractId(), u"C"_s);
    QCOMPARE(grid->gridModel()->keyOf(grid->currentRow()), u"C"_s);
    QCOMPARE(m_user->shown.size(), 0);
}

void TestMainFollows::burstIsReadOnce()
{
    OPEN_WINDOW_ON_SERVER();
    ContractLists *lists = m_composer->lists();
    QSignalSpy heard(m_composer->bookChanges(), &BookChanges::changed);
    QSignalSpy contractsRead(lists->contractGrid()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy paymentsRead(lists->tradeGrid()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy attachmentsRead(lists->attachGrid()->model(), &QAbstractItemModel::modelReset);
    // Several statements of the other user, each its own transaction.
    addContract(*m_other, u"C"_s, u"广告投放合同"_s);
    m_other->exec(u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (1, 'C')"_s);
    addPayment(*m_other, u"B"_s);
    m_other->exec(u"INSERT INTO Attachment (ContID, AttTitle) VALUES ('B', '扫描件')"_s);
    m_other->exec(u"UPDATE Contract SET ContTotal = 1200 WHERE ID = 'A'"_s);
    QTRY_COMPARE(lists->contractGrid()->model()->rowCount(), 3);
    QTRY_COMPARE(lists->tradeGrid()->model()->rowCount(), 1);
    QTRY_COMPARE(lists->attachGrid()->model()->rowCount(), 1);
    QCOMPARE(heard.size(), 1);
    QCOMPARE(contractsRead.size(), 1);
    QCOMPARE(paymentsRead.size(), 1);
    QCOMPARE(attachmentsRead.size(), 1);
    QCOMPARE(lists->currentContractId(), u"B"_s);
    QCOMPARE(m_user->shown.size(), 0);
}

void TestMainFollows::writtenBeforeListeningIsShown()
{
    OPEN_WINDOW_ON_SERVER();
    // As between reading a book and its first LISTEN: the list is read, the
    // other user commits, and only then does the program listen.
    BookChanges *changes = m_composer->bookChanges();
    changes->stop();
    m_composer->lists()->refresh();
    QCOMPARE(contractGrid()->model()->rowCount(), 2);
    addContract(*m_other, u"C"_s, u"广告投放合同"_s);
    addPayment(*m_other, u"B"_s);
    changes->start();
    QTRY_VERIFY(changes->isListening());
    QTRY_COMPARE(contractGrid()->model()->rowCount(), 3);
    QTRY_COMPARE(m_composer->lists()->tradeGrid()->model()->rowCount(), 1);
    QCOMPARE(m_composer->lists()->currentContractId(), u"B"_s);
    QCOMPARE(m_user->shown.size(), 0);
}

void TestMainFollows::overviewKeepsItsConnection()
{
    OPEN_WINDOW_ON_SERVER();
    m_window->findChild<QAction *>(ObjectNames::actOverview)->trigger();
    OverviewWindow *overview = m_composer->overview();
    QVERIFY(overview && overview->isVisible());
    auto *overdue = overview->findChild<QTableView *>(ObjectNames::grdOverdue);
    const auto alive = [this](int pid) {
        return m_other->scalar(u"SELECT count(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid}).toInt() == 1;
    };
    // Each installment the other user adds reads the overview again, on
    // the connection the first reading made.
    PayPlanStore(*m_other).add({0, u"B"_s, QDate(2026, 2, 1), 500, {}});
    QTRY_COMPARE(overdue->model()->rowCount(), 1);
    const int pid = overview->reader().keptBackendPid();
    QVERIFY(pid != 0);
    QVERIFY(pid != DataModule::instance().bookDb().server()->backendPid());
    PayPlanStore(*m_other).add({0, u"A"_s, QDate(2026, 2, 10), 300, {}});
    QTRY_COMPARE(overdue->model()->rowCount(), 2);
    QCOMPARE(overview->reader().keptBackendPid(), pid);
    QVERIFY(alive(pid));

    // A book opened in its place: the connection goes with the old one.
    DataModule::instance().announceOpened(DataModule::instance().bookDb().path());
    QCOMPARE(overview->reader().keptBackendPid(), 0);
    QTRY_VERIFY(!alive(pid));
    QCOMPARE(m_user->shown.size(), 0);
}

QTEST_MAIN(TestMainFollows)
#include "tst_mainfollows.moc"
