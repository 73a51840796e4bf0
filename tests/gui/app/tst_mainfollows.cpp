// The composed main window on a server book follows what another user
// writes: the contract list (keeping its current row), the payments of the
// current contract, the group tree (its counts and new groups) and the
// overview, without 刷新.

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "core/data/ScriptedBookDialogs.h"
#include "data/server/BookChanges.h"
#include "data/DataModule.h"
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

} // namespace

class TestMainFollows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsAnotherUser();

private:
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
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
    DataModule::instance().bookDb().close();
    AppEnv::setToday({});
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

QTEST_MAIN(TestMainFollows)
#include "tst_mainfollows.moc"
