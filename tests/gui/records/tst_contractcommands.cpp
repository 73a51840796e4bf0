#include "data/RecordLists.h"
#include "app/AppEnv.h"
#include "data/Db.h"
#include "records/ContractCommands.h"
#include "records/ContractForm.h"
#include "records/MoneyBox.h"
#include "records/PaymentForm.h"
#include "app/ObjectNames.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
const ListQuery kAll = RecordLists::allContracts(100);

void click(QWidget *w, const QString &name) { QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton); }

// Three contracts A, B, C (A with payments, an attachment and a group link),
// the main window's lists over them and the contract commands.
struct Fixture {
    TestBook book;
    QWidget window;
    std::unique_ptr<ContractLists> lists;
    std::unique_ptr<ContractCommands> commands;
    ContractForm::PresetGroup preset;

    Fixture()
    {
        AppEnv::setToday(QDate(2024, 5, 5));
        book.db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(5,0,1,'工程',0)"_s);
        for (const char *id : {"A", "B", "C"})
            book.addContract({{u"ID"_s, QString::fromLatin1(id)},
                              {u"ContName"_s, u"合同"_s + QLatin1String(id)},
                              {u"ContNumber"_s, QString::fromLatin1(id)},
                              {u"ContAName"_s, u"甲"_s},
                              {u"ContBName"_s, u"乙"_s},
                              {u"ContType"_s, u"收款"_s},
                              {u"ContTotal"_s, 1.0},
                              {u"RangeEdit"_s, 0}});
        book.db.exec(u"INSERT INTO Trade(ContID, TrFact, TrDate) VALUES('A', 10, '2024-02-02'), ('A', 5, '2024-01-05'),"
                     "('B', 7, '2024-03-01')"_s);
        book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle) VALUES('A', '图纸'), ('C', '扫描件')"_s);
        book.db.exec(u"INSERT INTO ClassRecord(CLASSID, CID) VALUES(5, 'A'), (5, 'B')"_s);
        lists = std::make_unique<ContractLists>(book.db, &window);
        lists->buildColumns();
        commands = std::make_unique<ContractCommands>(book.db, *lists, [this] { return preset; }, &window);
        window.resize(900, 600);
        lists->contractGrid()->setGeometry(0, 0, 900, 300);
        lists->tradeGrid()->setGeometry(0, 300, 900, 300);
        window.show();
        lists->runContractQuery(kAll);
    }
    GridModel *cont() const { return lists->contractGrid()->gridModel(); }
    QStringList keys() const
    {
        QStringList out;
        for (int r = 0; r < cont()->rowCount(); ++r)
            out << cont()->keyOf(r);
        return out;
    }
    int count(const QString &sql) { return book.db.scalar(sql).toInt(); }
};
} // namespace

class TestContractCommands : public QObject {
    Q_OBJECT
private slots:
    void newContractEntersTheListWithoutReload();
    void editUpdatesTheRow();
    void editDoubleClick();
    void deleteAsksTwiceAndTakesEverything();
    void deleteAnsweredNoOrCancel();
    void deleteOnEmptyListAsksNothing();
    void deleteFailureRollsBack();
    void menuRefreshIsTheListsRefresh();
    void paymentsOfTheMainWindow();
    void attachmentsChangedInTheFormShowAfterClosing();
    void keysOfTheContractList_data();
    void keysOfTheContractList();
};

void TestContractCommands::newContractEntersTheListWithoutReload()
{
    Fixture f;
    ScriptedPrompts user;
    f.preset = {u"工程"_s, 5};
    QSignalSpy reloads(f.cont(), &GridModel::reloaded);
    QString id;
    f.commands->setFormHook([&id](ContractForm &form) {
        id = form.contractId();
        onModal([](QWidget *dlg) {
            dlg->findChild<QLineEdit *>(N::EdtContNumber)->setText(u"N-1"_s);
            dlg->findChild<QLineEdit *>(N::EdtContName)->setText(u"新合同"_s);
            dlg->findChild<QLineEdit *>(N::EdtContAName)->setText(u"甲"_s);
            dlg->findChild<QLineEdit *>(N::EdtContBName)->setText(u"乙"_s);
            click(dlg, N::btnSaveClose);
        });
    });
    f.commands->insertAction()->trigger();
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(f.keys(), (QStringList{u"A"_s, u"B"_s, u"C"_s, id}));
    QCOMPARE(f.lists->currentContractId(), id);
    QCOMPARE(f.lists->contractGrid()->currentRow(), 3);
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(f.count(u"SELECT count(*) FROM ClassRecord WHERE CLASSID = 5"_s), 3);
    // The lower lists follow the new contract: nothing yet.
    QCOMPARE(f.lists->tradeGrid()->gridModel()->rowCount(), 0);
    QVERIFY(f.lists->paymentInsertAction()->isEnabled());
}

void TestContractCommands::editUpdatesTheRow()
{
    Fixture f;
    ScriptedPrompts user;
    f.lists->contractGrid()->setCurrentRow(1);
    f.commands->setFormHook([](ContractForm &form) {
        QCOMPARE(form.contractId(), u"B"_s);
        onModal([](QWidget *dlg) {
            dlg->findChild<QLineEdit *>(N::EdtContName)->setText(u"改过的'名字'"_s);
            click(dlg, N::btnSaveClose);
        });
    });
    f.commands->editAction()->trigger();
    QVERIFY(user.shown.isEmpty());
    const int name = f.cont()->columnOfField(u"ContName"_s);
    QCOMPARE(f.cont()->displayText(1, name), u"改过的'名字'"_s);
    QCOMPARE(f.book.db.scalar(u"SELECT ContName FROM Contract WHERE ID='B'"_s).toString(), u"改过的'名字'"_s);
}

void TestContractCommands::editDoubleClick()
{
    Fixture f;
    ScriptedPrompts user;
    QString opened;
    f.commands->setFormHook([&opened](ContractForm &form) {
        opened = form.contractId();
        onModal([](QWidget *dlg) { click(dlg, N::btnClose); });
    });
    f.lists->contractGrid()->setCurrentRow(2);
    emit f.lists->contractGrid()->doubleClicked(f.cont()->index(2, 0));
    QCOMPARE(opened, u"C"_s);
}

void TestContractCommands::deleteAsksTwiceAndTakesEverything()
{
    Fixture f;
    ScriptedPrompts user;
    DataGrid *grid = f.lists->contractGrid();
    grid->setCurrentRow(0);
    grid->selectionModel()->select(f.cont()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(f.lists->selectedContractIds(), (QStringList{u"A"_s, u"B"_s}));
    QSignalSpy reloads(f.cont(), &GridModel::reloaded);
    user.answer(true).answer(true);
    f.commands->deleteAction()->trigger();
    QCOMPARE(user.texts(), (QStringList{u"确定要进行删除操作吗，当前操作不能撤销。\n并删除相关收付款记录"_s,
                                        u"你确信要删除所有选中记录吗？此操作不可恢复!"_s}));
    QCOMPARE(user.shown.at(0).kind, u"askYesNo"_s);
    QCOMPARE(user.shown.at(1).kind, u"confirm"_s);
    QCOMPARE(f.keys(), QStringList{u"C"_s});
    QCOMPARE(reloads.count(), 0);
    QCOMPARE(f.lists->currentContractId(), u"C"_s);
    QCOMPARE(f.lists->attachGrid()->gridModel()->rowCount(), 1); // C's attachment
    QCOMPARE(f.count(u"SELECT count(*) FROM Contract"_s), 1);
    QCOMPARE(f.count(u"SELECT count(*) FROM Trade"_s), 0);
    QCOMPARE(f.count(u"SELECT count(*) FROM Attachment WHERE ContID <> 'C'"_s), 0);
    QCOMPARE(f.count(u"SELECT count(*) FROM ClassRecord"_s), 0);

    // The last one: one question of its own; then both lower lists are empty.
    user.clear();
    user.answer(true).answer(true);
    f.commands->deleteAction()->trigger();
    QCOMPARE(user.texts().at(1), u"你确信要删除记录吗？此操作不可恢复!"_s);
    QCOMPARE(f.cont()->rowCount(), 0);
    QVERIFY(f.lists->currentContractId().isEmpty());
    QVERIFY(!f.lists->paymentInsertAction()->isEnabled());
    QVERIFY(!f.lists->attachmentAddAction()->isEnabled());
}

void TestContractCommands::deleteAnsweredNoOrCancel()
{
    Fixture f;
    ScriptedPrompts user;
    f.lists->contractGrid()->setCurrentRow(0);
    user.answer(false);
    f.commands->deleteAction()->trigger();
    user.answer(true).answer(false);
    f.commands->deleteAction()->trigger();
    QCOMPARE(user.shown.size(), 3);
    QCOMPARE(f.keys(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(f.count(u"SELECT count(*) FROM Trade"_s), 3);
    QCOMPARE(f.count(u"SELECT count(*) FROM ClassRecord"_s), 2);
}

void TestContractCommands::deleteOnEmptyListAsksNothing()
{
    Fixture f;
    ScriptedPrompts user;
    f.lists->runContractQuery({u"SELECT * FROM Contract WHERE 0"_s, {}});
    f.commands->deleteAction()->trigger();
    f.commands->editAction()->trigger();
    QVERIFY(user.shown.isEmpty());
}

void TestContractCommands::deleteFailureRollsBack()
{
    Fixture f;
    ScriptedPrompts user;
    f.book.db.exec(u"CREATE TRIGGER held BEFORE DELETE ON Contract WHEN old.ID = 'B' "
                   "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s);
    DataGrid *grid = f.lists->contractGrid();
    grid->setCurrentRow(0);
    grid->selectionModel()->select(f.cont()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    user.answer(true).answer(true);
    f.commands->deleteAction()->trigger();
    QCOMPARE(user.lastText(), u"删除合同失败，没有删除任何合同。\ndatabase is locked"_s);
    QCOMPARE(f.keys(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(f.count(u"SELECT count(*) FROM Contract"_s), 3);
    QCOMPARE(f.count(u"SELECT count(*) FROM Trade"_s), 3);
    QCOMPARE(f.count(u"SELECT count(*) FROM Attachment"_s), 2);
    QCOMPARE(f.count(u"SELECT count(*) FROM ClassRecord"_s), 2);
}

void TestContractCommands::menuRefreshIsTheListsRefresh()
{
    Fixture f;
    ScriptedPrompts user;
    QCOMPARE(f.commands->menuRefreshAction()->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(f.commands->menuRefreshAction()->text(), u"刷新"_s);
    f.lists->contractGrid()->setCurrentRow(2);
    f.book.db.exec(u"UPDATE Contract SET ContName = '别处改的' WHERE ID = 'C'"_s);
    f.commands->menuRefreshAction()->trigger();
    QCOMPARE(f.cont()->displayText(2, f.cont()->columnOfField(u"ContName"_s)), u"别处改的"_s);
    QCOMPARE(f.lists->currentContractId(), u"C"_s);
}

void TestContractCommands::paymentsOfTheMainWindow()
{
    Fixture f;
    ScriptedPrompts user;
    f.lists->contractGrid()->setCurrentRow(0);
    GridModel *trade = f.lists->tradeGrid()->gridModel();
    QCOMPARE(trade->rowCount(), 2);
    onModal([](QWidget *dlg) {
        auto *form = static_cast<PaymentForm *>(dlg);
        form->factBox()->setAmount(99.5);
        click(dlg, N::btnSaveClose);
    });
    f.lists->paymentInsertAction()->trigger();
    QCOMPARE(trade->rowCount(), 3);
    QCOMPARE(f.count(u"SELECT count(*) FROM Trade WHERE ContID = 'A' AND TrFact = 99.5 AND TrDate = '2024-05-05 00:00:00'"_s), 1);
    f.lists->tradeGrid()->setCurrentRow(0);
    user.answer(true);
    f.lists->paymentDeleteAction()->trigger();
    QCOMPARE(trade->rowCount(), 2);
    QCOMPARE(f.count(u"SELECT count(*) FROM Trade WHERE ContID = 'A'"_s), 2);
}

void TestContractCommands::attachmentsChangedInTheFormShowAfterClosing()
{
    Fixture f;
    ScriptedPrompts user;
    QCOMPARE(f.lists->currentContractId(), u"A"_s);
    QCOMPARE(f.lists->attachGrid()->model()->rowCount(), 1);
    f.commands->setFormHook([](ContractForm &form) {
        onModal([&form](QWidget *) {
            form.attachmentGrid()->setCurrentRow(0);
            form.attachmentRemoveAction()->trigger();
            QCOMPARE(form.attachmentGrid()->model()->rowCount(), 0);
            click(&form, N::btnClose);
        });
    });
    user.answer(true); // 此操作不可恢复,是否要继续?
    f.commands->editAction()->trigger();
    QCOMPARE(f.count(u"SELECT count(*) FROM Attachment WHERE ContID = 'A'"_s), 0);
    QCOMPARE(f.lists->attachGrid()->model()->rowCount(), 0);
    QVERIFY(!f.lists->attachmentRemoveAction()->isEnabled());
    QCOMPARE(user.unansweredQuestions(), 0);
}

void TestContractCommands::keysOfTheContractList_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("keyText");
    QTest::newRow("Insert adds") << int(Qt::Key_Insert) << N::actContInsert << u"Ins"_s;
    QTest::newRow("Enter edits") << int(Qt::Key_Return) << N::actContEdit << u"Enter"_s;
    QTest::newRow("keypad Enter edits") << int(Qt::Key_Enter) << N::actContEdit << u"Enter"_s;
    QTest::newRow("Delete deletes") << int(Qt::Key_Delete) << N::actContDelete << u"Del"_s;
}

void TestContractCommands::keysOfTheContractList()
{
    QFETCH(int, key);
    QFETCH(QString, command);
    QFETCH(QString, keyText);
    Fixture f;
    ScriptedPrompts user;
    QAction *action = nullptr;
    for (QAction *a : {f.commands->insertAction(), f.commands->editAction(), f.commands->deleteAction()})
        if (a->objectName() == command)
            action = a;
    QVERIFY(action);
    // Menus show the key beside the command, the tool tip names it.
    QCOMPARE(action->shortcut().toString(QKeySequence::NativeText), keyText);
    QCOMPARE(action->toolTip(), action->text() + u" ("_s + keyText + u')');
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    DataGrid *grid = f.lists->contractGrid();
    grid->setCurrentRow(1);
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    int mode = 0;
    QString id;
    f.commands->setFormHook([&mode, &id](ContractForm &form) {
        mode = form.mode();
        id = form.contractId();
        onModal([&form](QWidget *) { form.reject(); });
    });
    if (command == N::actContDelete)
        user.answer(true).answer(false); // both questions; Cancel at the list's
    QTest::keyClick(grid, Qt::Key(key));
    if (command == N::actContInsert) {
        QCOMPARE(mode, int(RecordForm::NewMode));
    } else if (command == N::actContEdit) {
        QCOMPARE(mode, int(RecordForm::EditMode));
        QCOMPARE(id, u"B"_s);
    } else {
        QCOMPARE(mode, 0);
        QCOMPARE(user.texts(), (QStringList{u"确定要进行删除操作吗，当前操作不能撤销。\n并删除相关收付款记录"_s,
                                           u"你确信要删除记录吗？此操作不可恢复!"_s}));
        QCOMPARE(f.count(u"SELECT count(*) FROM Contract"_s), 3);
    }
    QCOMPARE(user.unansweredQuestions(), 0);
}

QTEST_MAIN(TestContractCommands)
#include "tst_contractcommands.moc"
