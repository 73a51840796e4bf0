// The composed main window: a book given on the command line comes up with
// the group tree filled, and the tree, the quick search and the current
// contract drive the lists as one.

#include "app/AppState.h"
#include "app/MainComposer.h"
#include "app/MainWindow.h"
#include "app/ObjectNames.h"
#include "core/data/ScriptedBookDialogs.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "support/ItemClicks.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "support/TreeNodes.h"
#include "records/ContractCommands.h"
#include "records/ContractForm.h"
#include "records/OverviewWindow.h"
#include "records/PayPlan.h"
#include <QTableView>
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLineEdit>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include "views/FilterBinding.h"
#include "views/GridFooter.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include "app/AppEnv.h"
#include "support/LocalHttpServer.h"
#include <QtTest>

using namespace Qt::StringLiterals;

// Each slot builds its own TestBook and window and waits for the group tree before acting, so
// slots do not depend on one another's order.
class TestMainComposer : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each slot starts without a window and with default
    // global state.
    void init();
    void placesAndWiresThePanels();
    void groupSelectionFillsTheList_data();
    void groupSelectionFillsTheList();
    void quickSearchReplacesTheList();
    void currentContractDrivesTheLowerLists();
    void newContractPresetFromFocusedGroup_data();
    void newContractPresetFromFocusedGroup();
    void activeFilterShowsItself();
    void updateTimerSendsTheRequest();
    void newContractBeforeAnyGroupIsListed();
    void groupCountsFollowAnAdd();
    void failedCountKeepsTheOldCount();
    void toolbarsCarryNames();
    void overviewOpensContractsAndFollowsTheForm();

private:
    // A book: groups 销售 (1) > 销售二组 (2), and 财务 (3); five contracts.
    void makeBook(TestBook &book);
    // Precondition: makeBook has already filled the book. The path is passed as a one-element
    // argument list, as if given on the command line.
    void startWindow(TestBook &book);
    // Only makes the node current; the list reload it starts is awaited by the callers with QTRY,
    // never here.
    void select(const QString &caption);

    std::unique_ptr<MainWindow> m_window;
    MainComposer *m_composer = nullptr;
    // Handed to the window as a raw pointer when the window is built, so it is replaced in
    // startWindow before the new window is made.
    std::unique_ptr<ScriptedBookDialogs> m_dialogs;
    // Filled by makeBook: m_ids[i] is the contract named names[i], so m_ids[0] is 办公桌采购合同, the one
    // with two payments.
    QString m_ids[5];
};

void TestMainComposer::init()
{
    // appState() is shared by the whole process; resetting it keeps a current file or flag left by
    // an earlier slot from changing this one.
    appState() = AppState();
    // The previous slot's window stays alive until this reset, because the member outlives each
    // test function.
    m_window.reset();
    // tmrUp fires in any test that runs long enough: never towards the internet.
    AppEnv::setUpdateServer(u"http://127.0.0.1:9/"_s);
}

void TestMainComposer::makeBook(TestBook &book)
{
    // PID 0 puts a group at the top level; PID 1 makes 销售二组 a child of 销售, which is why selecting
    // 销售 also lists its subgroup's contract.
    book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES"
                 "(1,0,1,'销售',0),(2,1,1,'销售二组',0),(3,0,2,'财务',0)"_s);
    const char *names[5] = {"办公桌采购合同", "服务器维护合同", "广告投放合同", "办公椅采购合同", "审计服务合同"};
    // For i = 0 the date is "2026-01-01" and the total 1000; contracts 0–2 are 收款 and 3–4 are 付款,
    // which gives the 付款 dictionary node its 2 rows.
    for (int i = 0; i < 5; ++i)
        m_ids[i] = book.addContract({{u"ContName"_s, QString::fromUtf8(names[i])},
                                     {u"ContRegDate"_s, u"2026-01-0%1"_s.arg(i + 1)},
                                     {u"ContType"_s, i < 3 ? u"收款"_s : u"付款"_s},
                                     {u"ContTotal"_s, 1000.0 * (i + 1)},
                                     {u"RangeEdit"_s, 0}});
    // 0 and 1 in 销售, 2 in 销售二组, 3 in 财务; 4 in none
    const int links[4][2] = {{1, 0}, {1, 1}, {2, 2}, {3, 3}};
    // l[0] is the ClassView ID and l[1] an index into m_ids; contract 4 gets no row, so only the
    // root node lists it.
    for (const auto &l : links)
        book.db.exec(u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(?,?)"_s, {l[0], m_ids[l[1]]});
    // Two payments, 10 and 20, both on contract 0: the trade list shows 2 rows for it, and the
    // overview test counts 30 as paid.
    book.db.exec(u"INSERT INTO Trade(ContID,TrRegDate,TrFact) VALUES(?,?,?),(?,?,?)"_s,
                 {m_ids[0], u"2026-02-01"_s, 10.0, m_ids[0], u"2026-02-02"_s, 20.0});
    // Marks ContName as a search field; the quick-search test matches names containing 采购 through
    // it.
    book.db.exec(u"UPDATE VIEWCFG SET IsSeach=1, SeachTaxis=1 WHERE TableName='Contract' AND OldFieldName='ContName'"_s);
}

void TestMainComposer::startWindow(TestBook &book)
{
    m_dialogs = std::make_unique<ScriptedBookDialogs>();
    m_window = std::make_unique<MainWindow>(QStringList{book.path}, m_dialogs.get());
    m_composer = new MainComposer(*m_window);
    // Startup must succeed before the composer's panels can be queried.
    QVERIFY(m_window->runStartup());
    QAction *refresh = m_composer->groups()->action(ObjectNames::actStRefresh);
    // The refresh action and the nested node are awaited separately: the tree is only usable once
    // both are there, and 销售二组 proves the children were loaded too.
    QTRY_VERIFY(refresh->isEnabled());
    QTRY_VERIFY(findNode(m_composer->groups()->tree()->model(), u"销售二组"_s).isValid());
}

void TestMainComposer::select(const QString &caption)
{
    GroupTreeView *tree = m_composer->groups()->tree();
    const QModelIndex node = findNode(tree->model(), caption);
    // The caption goes into the failure message so a missing node is named in the log.
    QVERIFY2(node.isValid(), qPrintable(caption));
    tree->setCurrentIndex(node);
}

void TestMainComposer::placesAndWiresThePanels()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    QCOMPARE(m_window->findChild<DataGrid *>(ObjectNames::grdContdb), m_composer->lists()->contractGrid());
    QVERIFY(m_window->findChild<QWidget *>(ObjectNames::VSTreeSort));
    QVERIFY(m_window->findChild<QToolBar *>(ObjectNames::bxbarSort));
    QVERIFY(m_window->findChild<QToolBar *>(ObjectNames::SpTBXToolbar3));
    QVERIFY(m_window->findChild<QToolBar *>(ObjectNames::bxbarAtt));
    // The composed window must not contain a widget of this name at all.
    QVERIFY(!m_window->findChild<QWidget *>(ObjectNames::pnlleftContent));
    QStringList bar;
    // Separators are skipped, so this checks only the order of the command texts.
    for (QAction *a : m_window->contractToolBar()->actions())
        if (!a->isSeparator())
            bar << a->text();
    QCOMPARE(bar, (QStringList{u"增加"_s, u"编辑"_s, u"删除"_s, u"刷新"_s, u"高级查询"_s, u"设置"_s, u"导出"_s,
                               u"退出"_s, u"合同概览"_s}));
    // 编辑: 刷新 (F5), then the three contract commands; 设置: 皮肤, then 字典设置.
    QStringList edit;
    // Separators are recorded as "-", so their place between commands is checked as well.
    for (QAction *a : m_window->editMenu()->actions())
        edit << (a->isSeparator() ? u"-"_s : a->objectName());
    QCOMPARE(edit, (QStringList{ObjectNames::actEditRefresh, u"-"_s, ObjectNames::actContInsert,
                                ObjectNames::actContEdit, ObjectNames::actContDelete}));
    // Checks that the first entry of the edit menu carries F5.
    QCOMPARE(m_window->editMenu()->actions().first()->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(m_window->settingsMenu()->actions().at(1)->text(), u"字典设置"_s);
    QStringList menus;
    for (QAction *a : m_window->menuBar()->actions())
        menus << a->text();
    // Only the first four top-level menus are compared; any menus after them are not checked.
    QCOMPARE(menus.mid(0, 4), (QStringList{u"文件(&F)"_s, u"编辑(&E)"_s, u"视图(&V)"_s, u"设置(&S)"_s}));
    // The columns were built from the book's VIEWCFG.
    QVERIFY(m_composer->lists()->contractGrid()->model()->columnCount() >= 28);
    // No prompt of any kind may appear while the window starts up.
    QCOMPARE(user.shown.size(), 0);
    // The footer strip is on screen under the contract rows.
    m_window->show();
    // The footer only gets a real size once the window is shown and laid out, hence the QTRY
    // below.
    m_window->resize(1000, 700);
    DataGrid *grid = m_composer->lists()->contractGrid();
    auto *footer = grid->findChild<QWidget *>(u"footer"_s);
    QVERIFY(footer);
    QTRY_VERIFY(footer->isVisible());
    QVERIFY(footer->height() > 0);
    // The footer is a child of the grid, so its geometry is in grid coordinates; containment means
    // it sits inside the grid's own rectangle.
    QVERIFY(grid->rect().contains(footer->geometry()));
}

void TestMainComposer::groupSelectionFillsTheList_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("rows");
    // 3 = contracts 0 and 1 linked to 销售 directly, plus contract 2 from its subgroup 销售二组.
    QTest::newRow("group with subgroup") << u"销售"_s << 3;
    QTest::newRow("subgroup") << u"销售二组"_s << 1;
    QTest::newRow("other group") << u"财务"_s << 1;
    // The root lists all 5, including contract 4, which belongs to no group.
    QTest::newRow("all contracts") << u"合同分类"_s << 5;
    // 2 = contracts 3 and 4, the two whose ContType is 付款.
    QTest::newRow("dictionary item") << u"01-付款"_s << 2;
}

void TestMainComposer::groupSelectionFillsTheList()
{
    QFETCH(QString, node);
    QFETCH(int, rows);
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    select(node);
    DataGrid *grid = m_composer->lists()->contractGrid();
    QTRY_COMPARE(grid->model()->rowCount(), rows);
    // The count goes back into the node's caption.
    const QModelIndex n = findNode(m_composer->groups()->tree()->model(), node);
    // For 销售 the caption must end in "(3)"; the full caption is printed if it does not.
    QVERIFY2(n.data().toString().endsWith(u"(%1)"_s.arg(rows)), qPrintable(n.data().toString()));
    QCOMPARE(grid->indicatorWidth(), 12); // sized for up to ten rows
    // Newest entry first.
    if (rows > 1) {
        const ListQuery current = m_composer->groups()->currentListQuery();
        QVERIFY(!current.sql.contains(u"order by"_s, Qt::CaseInsensitive));
    }
}

void TestMainComposer::quickSearchReplacesTheList()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    // Enough contracts for two-digit row numbers.
    for (int i = 0; i < 20; ++i)
        book.addContract({{u"ContName"_s, u"采购合同%1"_s.arg(i)}, {u"RangeEdit"_s, 0}});
    select(u"合同分类"_s);
    DataGrid *grid = m_composer->lists()->contractGrid();
    // 25 = the 5 contracts from makeBook plus the 20 added here.
    QTRY_COMPARE(grid->model()->rowCount(), 25);
    QCOMPARE(grid->indicatorWidth(), 25);
    auto *box = m_window->findChild<QLineEdit *>(ObjectNames::btnEdtCont);
    auto *find = m_window->findChild<QAbstractButton *>(ObjectNames::TBXButton2);
    box->setText(u"采购"_s);
    find->click();
    // 22 = 办公桌采购合同 and 办公椅采购合同, plus the 20 采购合同N rows; the other three names do not contain 采购.
    QTRY_COMPARE(grid->model()->rowCount(), 22);
    QCOMPARE(grid->indicatorWidth(), 25);
    // The search becomes the current list statement of the tree too.
    QVERIFY(m_composer->groups()->currentListQuery().values.contains(u"采购"_s));
    // A term with a single quote must give an empty list, not an error prompt, which the check on
    // user.shown below confirms.
    box->setText(u"O'Brien"_s);
    find->click();
    QTRY_COMPARE(grid->model()->rowCount(), 0);
    QCOMPARE(user.shown.size(), 0);
}

void TestMainComposer::currentContractDrivesTheLowerLists()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    ContractLists *lists = m_composer->lists();
    // No contract is current yet, so no payment can be added.
    QVERIFY(!lists->action(ObjectNames::actTrdInset)->isEnabled());
    select(u"销售"_s);
    QTRY_COMPARE(lists->contractGrid()->model()->rowCount(), 3);
    // Find the row of the contract with two payments.
    for (int r = 0; r < 3; ++r) {
        lists->contractGrid()->setCurrentIndex(lists->contractGrid()->model()->index(r, 1));
        if (lists->currentContractId() == m_ids[0])
            break;
    }
    QCOMPARE(lists->currentContractId(), m_ids[0]);
    // The two payments made in makeBook.
    QTRY_COMPARE(lists->tradeGrid()->model()->rowCount(), 2);
    QVERIFY(lists->action(ObjectNames::actTrdInset)->isEnabled());
    QVERIFY(lists->action(ObjectNames::actTrdDelete)->isEnabled());
    // 财务 holds only contract 3, which has no payments: the trade list empties and delete is
    // disabled again.
    select(u"财务"_s);
    QTRY_COMPARE(lists->contractGrid()->model()->rowCount(), 1);
    QTRY_COMPARE(lists->tradeGrid()->model()->rowCount(), 0);
    QVERIFY(!lists->action(ObjectNames::actTrdDelete)->isEnabled());
}

void TestMainComposer::newContractPresetFromFocusedGroup_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("groupText");
    QTest::addColumn<QList<int>>("groups");
    QTest::newRow("user group") << u"销售二组"_s << u"销售二组"_s << QList<int>{2};
    QTest::newRow("system root") << u"合同分类"_s << QString() << QList<int>();
    // An empty node skips select, so the insert runs with no group focused.
    QTest::newRow("nothing focused yet") << QString() << QString() << QList<int>();
}

void TestMainComposer::newContractPresetFromFocusedGroup()
{
    QFETCH(QString, node);
    QFETCH(QString, groupText);
    QFETCH(QList<int>, groups);
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    if (!node.isEmpty())
        select(node);
    QString shown;
    QList<int> pending;
    // The hook reads the form before the user could change it, then closes it with reject through
    // a zero timer, so the close is queued rather than done inside the hook.
    m_composer->contractCommands()->setFormHook([&](ContractForm &form) {
        shown = form.groupEdit()->text();
        pending = form.pendingGroups();
        QTimer::singleShot(0, &form, &QDialog::reject);
    });
    m_composer->contractCommands()->insertAction()->trigger();
    QCOMPARE(shown, groupText);
    QCOMPARE(pending, groups);
    // Still the 4 links from makeBook: cancelling the form writes none of its pending groups.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassRecord"_s).toInt(), 4);
}

void TestMainComposer::activeFilterShowsItself()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    m_window->show();
    m_window->resize(1000, 700);
    // Visibility checks on the strip need the window really exposed, not only shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    DataGrid *grid = m_composer->lists()->contractGrid();
    auto *strip = grid->findChild<QWidget *>(ObjectNames::pnlFilter);
    QVERIFY(strip);
    QVERIFY(m_composer->lists()->tradeGrid()->findChild<QWidget *>(ObjectNames::pnlFilter));
    select(u"销售"_s);
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    // No filter is active yet, so the strip stays hidden.
    QVERIFY(!strip->isVisible());

    // 高级查询: 合同名称 包含 采购, 运用, then 取消 (what was applied stays).
    bool built = false;
    // Queued before the trigger below: the trigger returns only after the builder dialog closes,
    // so the lambda runs while the dialog is up.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = m_window->findChild<QDialog *>(ObjectNames::TFilterBuilder);
        QVERIFY(dialog && dialog->isVisible());
        dialog->findChild<QPushButton *>(ObjectNames::btnAddCondition)->click();
        const auto choose = [dialog](const QString &name, const QString &text) {
            auto *box = dialog->findChild<QComboBox *>(name);
            const int i = box->findText(text);
            QVERIFY2(i >= 0, qPrintable(text));
            box->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which only user interaction emits, so it is
            // emitted by hand.
            emit box->activated(i);
        };
        choose(ObjectNames::cboxColumn, u"合同名称"_s);
        choose(ObjectNames::cboxOperator, u"包含"_s);
        QLineEdit *value = nullptr;
        // Several value edits can share this name; the last one visible in the dialog is taken.
        for (QLineEdit *e : dialog->findChildren<QLineEdit *>(u"edtValue1"_s))
            if (e->isVisibleTo(dialog))
                value = e;
        QVERIFY(value);
        // The text goes in as a committed input-method event, the way an IME delivers typed
        // Chinese, rather than through setText.
        QInputMethodEvent typing;
        typing.setCommitString(u"采购"_s);
        QApplication::sendEvent(value, &typing);
        dialog->findChild<QPushButton *>(ObjectNames::btnApply)->click();
        dialog->findChild<QPushButton *>(ObjectNames::btnCancel)->click();
        built = true;
    });
    m_window->findChild<QAction *>(ObjectNames::actContAdvSeach)->trigger();
    // Shows that the lambda ran before trigger returned.
    QVERIFY(built);
    // Of 销售's three contracts, only 办公桌采购合同 contains 采购.
    QCOMPARE(grid->model()->rowCount(), 1);

    // The strip under the rows says which filter hides the others.
    FilterBinding *binding = FilterBinding::of(grid->gridModel());
    QTRY_VERIFY(strip->isVisible());
    auto *text = strip->findChild<QLabel *>(ObjectNames::lblFilter);
    QCOMPARE(text->text(), binding->displayText());
    QVERIFY2(text->text().contains(u"合同名称"_s) && text->text().contains(u"采购"_s), qPrintable(text->text()));
    QVERIFY(grid->rect().contains(strip->geometry()));
    // The filter strip lies below the footer, not over it.
    QVERIFY(strip->geometry().top() >= grid->footer()->geometry().bottom());

    // It stays across group selections; a group's count is its contracts,
    // not the rows the filter lets through.
    const struct {
        const char16_t *node;
        int shown;
        int count;
    } steps[] = {{u"销售二组", 0, 1}, {u"财务", 1, 1}, {u"合同分类", 2, 5}};
    for (const auto &step : steps) {
        const QString node = QString::fromUtf16(step.node);
        select(node);
        // sourceRowCount counts rows before the filter and model()->rowCount after it; only the
        // first is waited for because the reload finishes first.
        QTRY_COMPARE(grid->gridModel()->sourceRowCount(), step.count);
        QCOMPARE(grid->model()->rowCount(), step.shown);
        QVERIFY(strip->isVisible());
        QCOMPARE(text->text(), binding->displayText());
        const QString caption = findNode(m_composer->groups()->tree()->model(), node).data().toString();
        QVERIFY2(caption.endsWith(u"(%1)"_s.arg(step.count)), qPrintable(caption));
    }

    // The button clears the filter: every row is back and the strip goes.
    auto *clear = strip->findChild<QAbstractButton *>(ObjectNames::btnFilterClear);
    QVERIFY(!clear->toolTip().isEmpty());
    // A real mouse click, so the button's event path is tested, not just its clicked signal.
    QTest::mouseClick(clear, Qt::LeftButton);
    QVERIFY(!binding->isActive());
    // 5 because 合同分类, the last node selected, lists every contract.
    QCOMPARE(grid->model()->rowCount(), 5);
    QVERIFY(!strip->isVisible());
    QVERIFY(user.shown.isEmpty());
}


void TestMainComposer::updateTimerSendsTheRequest()
{
    ScriptedPrompts user;
    LocalHttpServer server;
    // The local server answers this path with status 200 and the given body.
    server.route("/update/u_veskcont.php", {200, "<HaveBroadcast>0"});
    AppEnv::setUpdateServer(server.base());
    TestBook book;
    makeBook(book);
    startWindow(book);
    // Both update commands sit in a menu.
    for (const QString &name : {ObjectNames::TBXItem2, ObjectNames::bxItem4}) {
        auto *a = m_window->findChild<QAction *>(name);
        // A non-empty associatedObjects list means the action has been added to some menu or
        // widget.
        QVERIFY2(a && !a->associatedObjects().isEmpty(), qPrintable(name));
    }
    auto *timer = m_window->findChild<QTimer *>(ObjectNames::tmrUp);
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    // Restarting with 0 fires the timer at once instead of after its normal interval.
    timer->start(0);
    QTRY_COMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests.first().path, QByteArray("/update/u_veskcont.php"));
    // A single-shot timer is inactive after firing, so the request is sent only once.
    QVERIFY(!timer->isActive());
}

namespace {
// Fills the six required boxes of the open contract form and saves it.
void saveNewContract(ContractForm &form, const QString &number)
{
    // number is copied into the lambda because the parameter is a reference that is gone when
    // saveNewContract returns; the form outlives the queued call because it is still open.
    QTimer::singleShot(0, &form, [&form, number] {
        form.numberEdit()->setText(number);
        form.nameEdit()->setText(u"合同 "_s + number);
        form.aNameEdit()->setText(u"甲"_s);
        form.bNameEdit()->setText(u"乙"_s);
        form.typeBox()->setEditText(u"收款"_s);
        // Closing after the save ends the form, so the insert trigger in the test returns.
        form.save(RecordForm::AfterSave::Close);
    });
}
} // namespace

void TestMainComposer::newContractBeforeAnyGroupIsListed()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    ContractLists *lists = m_composer->lists();
    // No group has been selected yet, so the contract list has never been opened.
    QVERIFY(!lists->contractGrid()->gridModel()->isOpen());
    QString id;
    m_composer->contractCommands()->setFormHook([&id](ContractForm &form) {
        id = form.contractId();
        saveNewContract(form, u"N-1"_s);
    });
    m_composer->contractCommands()->insertAction()->trigger();
    // Every contract is listed, the new one current.
    QCOMPARE(lists->contractGrid()->model()->rowCount(), 6);
    QCOMPARE(lists->currentContractId(), id);
    QCOMPARE(lists->contractGrid()->gridModel()->keyOf(lists->contractGrid()->currentRow()), id);
    // 刷新 keeps it there.
    lists->contractRefreshAction()->trigger();
    QCOMPARE(lists->contractGrid()->model()->rowCount(), 6);
    QCOMPARE(lists->currentContractId(), id);
    QCOMPARE(user.shown.size(), 0);
}

void TestMainComposer::groupCountsFollowAnAdd()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    QAbstractItemModel *tree = m_composer->groups()->tree()->model();
    select(u"合同分类"_s);
    // A node's count shows only after it has been selected, hence QTRY on each one first.
    QTRY_VERIFY(findNode(tree, u"合同分类"_s).data().toString().endsWith(u"(5)"_s));
    select(u"销售二组"_s);
    QTRY_VERIFY(findNode(tree, u"销售二组"_s).data().toString().endsWith(u"(1)"_s));
    m_composer->contractCommands()->setFormHook([](ContractForm &form) { saveNewContract(form, u"N-2"_s); });
    m_composer->contractCommands()->insertAction()->trigger();
    // The new contract is in 销售二组 (the focused group) and in every contract.
    QCOMPARE(findNode(tree, u"销售二组"_s).data().toString(), u"销售二组(2)"_s);
    QCOMPARE(findNode(tree, u"合同分类"_s).data().toString(), u"合同分类(6)"_s);
    // Deleting it counts again as well.
    user.answer(true).answer(true);
    m_composer->contractCommands()->deleteAction()->trigger();
    // Counts back to 1 and 5 show that the delete removed the new contract.
    QCOMPARE(findNode(tree, u"销售二组"_s).data().toString(), u"销售二组(1)"_s);
    QCOMPARE(findNode(tree, u"合同分类"_s).data().toString(), u"合同分类(5)"_s);
    QCOMPARE(user.unansweredQuestions(), 0);
}

void TestMainComposer::failedCountKeepsTheOldCount()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    QAbstractItemModel *tree = m_composer->groups()->tree()->model();
    select(u"销售"_s);
    QTRY_COMPARE(findNode(tree, u"销售"_s).data().toString(), u"销售(3)"_s);
    select(u"财务"_s);
    QTRY_COMPARE(findNode(tree, u"财务"_s).data().toString(), u"财务(1)"_s);
    // The group lists now fail: the link table is gone.
    book.db.exec(u"ALTER TABLE ClassRecord RENAME TO ClassRecordGone"_s);
    select(u"销售"_s);
    QTRY_COMPARE(user.shown.size(), 1);
    QVERIFY(user.lastText().startsWith(u"列表读取失败。\n"_s));
    // After the failure both captions keep their last good counts.
    QCOMPARE(findNode(tree, u"销售"_s).data().toString(), u"销售(3)"_s);
    QCOMPARE(findNode(tree, u"财务"_s).data().toString(), u"财务(1)"_s);
    // Counting again after a change: said once for all nodes, counts kept.
    user.clear();
    // Recounts every node on screen; all the failures together give only one message.
    m_composer->groups()->recountShownNodes();
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(user.lastText().startsWith(u"分组的合同数读取失败，显示的仍是原来的数目。\n"_s));
    QCOMPARE(findNode(tree, u"销售"_s).data().toString(), u"销售(3)"_s);
}

void TestMainComposer::toolbarsCarryNames()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    startWindow(book);
    const QList<std::pair<QString, QString>> bars = {{ObjectNames::SpTBXToolbar1, u"合同"_s},
                                                     {ObjectNames::SpTBXToolbar3, u"收付款记录"_s},
                                                     {ObjectNames::bxbarAtt, u"附件"_s}};
    // Shown before the accessible interfaces are queried.
    m_window->show();
    for (const auto &[name, text] : bars) {
        auto *bar = m_window->findChild<QToolBar *>(name);
        QVERIFY2(bar, qPrintable(name));
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(iface);
        // The bar's accessible name must match the texts in bars.
        QCOMPARE(iface->text(QAccessible::Name), text);
    }
}

void TestMainComposer::overviewOpensContractsAndFollowsTheForm()
{
    ScriptedPrompts user;
    TestBook book;
    makeBook(book);
    // Overdue is judged against this fixed day; the installment due 2026-02-01 is before it.
    AppEnv::setToday(QDate(2026, 3, 1));
    // 30 of 办公桌采购合同's 1000 are paid; its installment of 500 is overdue.
    PayPlanStore(book.db).add({0, m_ids[0], QDate(2026, 2, 1), 500, {}});
    startWindow(book);
    auto *item = m_window->findChild<QAction *>(ObjectNames::actOverview);
    QVERIFY(item);
    item->trigger();
    OverviewWindow *w = m_composer->overview();
    QVERIFY(w && w->isVisible());
    auto *overdue = w->findChild<QTableView *>(ObjectNames::grdOverdue);
    // Only contract 0's installment is overdue.
    QCOMPARE(overdue->model()->rowCount(), 1);

    // A double click opens the contract form; what the form wrote (plans are
    // written at once, saved or not) is in the overview when it closes.
    QString opened;
    m_composer->contractCommands()->setFormHook([&](ContractForm &form) {
        opened = form.contractId();
        // The hook adds an installment for contract 3 due 2026-02-20, also before the fixed day,
        // so the overdue list must grow to 2 rows once the form closes.
        PayPlanStore(book.db).add({0, m_ids[3], QDate(2026, 2, 20), 100, {}});
        QTimer::singleShot(0, &form, &QDialog::reject);
    });
    // Cells must be on screen before doubleClickCell can hit them.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    doubleClickCell(overdue, overdue->model()->index(0, 0));
    QCOMPARE(opened, m_ids[0]);
    QCOMPARE(overdue->model()->rowCount(), 2);
    // The toolbar's command shows the same window.
    m_window->findChild<QAction *>(ObjectNames::actContOverview)->trigger();
    // The second command brings back the same overview window instead of making a new one.
    QCOMPARE(m_composer->overview(), w);
    // AppEnv's day is process-wide; clearing it keeps later slots on the real date.
    AppEnv::setToday({});
}

QTEST_MAIN(TestMainComposer)
#include "tst_maincomposer.moc"
