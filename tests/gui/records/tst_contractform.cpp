#include "app/AppEnv.h"
#include "views/PaymentToolBar.h"
#include "app/AppState.h"
#include "data/Db.h"
#include "records/ContractForm.h"
#include "records/ContractStore.h"
#include "views/DateBox.h"
#include "records/MoneyBox.h"
#include "records/PaymentForm.h"
#include "records/PayPlan.h"
#include "records/PayPlanPanel.h"
#include "records/PaymentCommands.h"
#include "records/SuggestionCache.h"
#include "app/ObjectNames.h"
#include "support/FormInput.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/AccessibleComboBox.h"
#include "views/DataGrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QCompleter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
const QString kRequired = u"请输入完整的内容。输入框后带 * 的必须填写。"_s;
const QDate kToday(2024, 12, 15);

void group(Db &db, int id, const QString &caption)
{
    db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(?,0,?,?,0)"_s, {id, id, caption});
}

int count(Db &db, const QString &sql, const QVariantList &values = {}) { return db.scalar(sql, values).toInt(); }

void type(QWidget *form, const QString &name, const QString &text) { typeText(child<QLineEdit>(form, name), text); }

void click(QWidget *form, const QString &name) { QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton); }

// The six required boxes filled as a user would.
void fillRequired(QWidget *form, const QString &number)
{
    type(form, N::EdtContNumber, number);
    type(form, N::EdtContName, u"合同 "_s + number);
    type(form, N::EdtContAName, u"甲方"_s);
    type(form, N::EdtContBName, u"乙方"_s);
    child<QComboBox>(form, N::cboxContType)->setEditText(u"付款"_s);
}

// Runs `f` on the modal dialog that the next step opens.
} // namespace

class TestContractForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void newModeDefaults();
    void requiredInput_data();
    void requiredInput();
    void saveAndNewThreeTimesWithPresetGroup();
    void closeWithoutSavingLeavesNoLinks();
    void presetGroupDeletedMeanwhile();
    void editModeShowsAndSavesEveryValue();
    void editModeOnDeletedContract();
    void contractDeletedWhileOpen();
    void failedSaveKeepsForm_data();
    void failedSaveKeepsForm();
    void amountThatIsNoNumber();
    void datesMayBeEmpty();
    void saveBeforePayment();
    void saveBeforePaymentFails();
    void suggestionsAndChoices();
    void suggestionsPopUpWhileTyping_data();
    void suggestionsPopUpWhileTyping();
    void formOpensWhileSuggestionsAreRead();
    void planTabShowsWhatIsOwed();
    void planTabFollowsChangedPayment_data();
    void planTabFollowsChangedPayment();
    void boxesSaveWhatTheyShow_data();
    void boxesSaveWhatTheyShow();
    void tabLeavesDateBox_data();
    void tabLeavesDateBox();
    void dateSectionsByArrowKeys();
    void dropDownsNamedByTheirLabels();
    void closingWithUnsavedChanges_data();
    void closingWithUnsavedChanges();
    void ctrlSSavesAndCloses();
    void sizeStaysAcrossOpenings();
    void keysOfTheFormsLists();
};

void TestContractForm::init()
{
    AppEnv::setToday(kToday);
    appState().settings.dlgCloseTime = 7;
}

void TestContractForm::newModeDefaults()
{
    TestBook book;
    group(book.db, 5, u"工程"_s);
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew({u"工程"_s, 5});
    QCOMPARE(form.objectName(), N::TfContractInfo);
    QCOMPARE(form.windowTitle(), u"合同信息"_s);
    QCOMPARE(form.mode(), int(RecordForm::NewMode));
    QCOMPARE(form.contractId().size(), 36);
    QCOMPARE(child<QComboBox>(&form, N::cboxContType)->currentText(), u"收款"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContState)->currentText(), u"未开始"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContCash)->currentText(), QString());
    QCOMPARE(child<MoneyBox>(&form, N::CedtContTotal)->text(), u"￥0.00"_s);
    QCOMPARE(child<DateBox>(&form, N::DedtRegDate)->value(), kToday);
    QCOMPARE(child<DateBox>(&form, N::DedtContSignDate)->value(), kToday);
    QCOMPARE(child<DateBox>(&form, N::DedtContBegin)->value(), kToday);
    QCOMPARE(child<DateBox>(&form, N::DedtContEnd)->value(), QDate(2025, 1, 14)); // across the year's end
    QCOMPARE(child<QLineEdit>(&form, N::EdtOperator)->text(), u"admin"_s);
    QCOMPARE(child<QLineEdit>(&form, N::btnEdtClassView)->text(), u"工程"_s);
    QCOMPARE(form.pendingGroups(), QList<int>{5});
    // Nothing reaches the book before the save.
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord"_s), 0);
    QVERIFY(form.paymentToolBar()->insertCommand()->isEnabled());
    QVERIFY(!form.paymentToolBar()->editCommand()->isEnabled());
    // 添加 saves the new contract first; the others wait for an attachment.
    QVERIFY(form.attachmentAddAction()->isEnabled());
    for (QAction *a : {form.attachmentRemoveAction(), form.attachmentOpenAction(), form.attachmentSaveAsAction()})
        QVERIFY(!a->isEnabled());
    QVERIFY(user.shown.isEmpty());
}

void TestContractForm::requiredInput_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::newRow("number") << N::EdtContNumber;
    QTest::newRow("name") << N::EdtContName;
    QTest::newRow("party A") << N::EdtContAName;
    QTest::newRow("party B") << N::EdtContBName;
    QTest::newRow("amount erased") << N::CedtContTotal;
    QTest::newRow("type") << N::cboxContType;
    QTest::newRow("none: amount 0 passes") << QString();
}

void TestContractForm::requiredInput()
{
    QFETCH(QString, emptied);
    TestBook book;
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew();
    form.show();
    fillRequired(&form, u"HT-1"_s);
    if (emptied == N::cboxContType)
        child<QComboBox>(&form, emptied)->setEditText(QString());
    else if (!emptied.isEmpty())
        child<QLineEdit>(&form, emptied)->clear();
    click(&form, N::btnSaveClose);
    if (emptied.isEmpty()) {
        QVERIFY(user.shown.isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(book.db.scalar(u"SELECT ContTotal FROM Contract"_s).toDouble(), 0.0);
        return;
    }
    QCOMPARE(user.texts(), QStringList{kRequired});
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    QCOMPARE(user.last()->timedSeconds, 7);
    QVERIFY(form.isVisible());
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
}

void TestContractForm::saveAndNewThreeTimesWithPresetGroup()
{
    TestBook book;
    group(book.db, 5, u"工程"_s);
    ScriptedPrompts user;
    ContractForm form(book.db);
    QSignalSpy saved(&form, &ContractForm::contractSaved);
    form.openNew({u"工程"_s, 5});
    form.show();
    QStringList ids;
    for (int i = 1; i <= 3; ++i) {
        ids << form.contractId();
        fillRequired(&form, u"HT-%1"_s.arg(i));
        click(&form, N::btnSaveAdd);
        QCOMPARE(form.mode(), int(RecordForm::NewMode));
        QVERIFY(form.isVisible());
        // A fresh record with the preset group again.
        QVERIFY(child<QLineEdit>(&form, N::EdtContNumber)->text().isEmpty());
        QCOMPARE(child<QLineEdit>(&form, N::btnEdtClassView)->text(), u"工程"_s);
    }
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(ids.size(), 3);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    QVERIFY(!ids.contains(form.contractId()));
    QCOMPARE(saved.count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(saved.at(i).at(0).toString(), ids.at(i));
        QCOMPARE(saved.at(i).at(1).toBool(), true);
        QCOMPARE(book.db.scalar(u"SELECT ContNumber || '|' || ContClassView || '|' || RangeEdit FROM Contract WHERE ID=?"_s,
                                {ids.at(i)})
                     .toString(),
                 u"HT-%1|工程|0"_s.arg(i + 1));
        QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord WHERE CID=? AND CLASSID=5"_s, {ids.at(i)}), 1);
    }
    // The fourth, unsaved one leaves nothing behind.
    click(&form, N::btnClose);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 3);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord"_s), 3);
}

void TestContractForm::closeWithoutSavingLeavesNoLinks()
{
    TestBook book;
    group(book.db, 5, u"工程"_s);
    group(book.db, 6, u"采购"_s);
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew({u"工程"_s, 5});
    form.show();
    // Tick 采购 as well in the group dialog and confirm.
    onModal([](QWidget *dlg) {
        auto *tree = dlg->findChild<QTreeWidget *>(u"CheckTree"_s);
        tree->findItems(u"采购"_s, Qt::MatchExactly | Qt::MatchRecursive).first()->setCheckState(0, Qt::Checked);
        QTest::mouseClick(dlg->findChild<QPushButton *>(u"BtnYes"_s), Qt::LeftButton);
    });
    QTest::mouseClick(child<QWidget>(&form, N::btnClassView), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>(&form, N::btnEdtClassView)->text(), u"工程/采购"_s);
    QCOMPARE(form.pendingGroups(), (QList<int>{5, 6}));
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord"_s), 0);
    fillRequired(&form, u"HT-9"_s);
    user.answerYesNoCancel(PromptAnswer::No);
    click(&form, N::btnClose);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord"_s), 0);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
    QCOMPARE(user.texts(), QStringList{u"数据已修改，是否保存？"_s});
}

void TestContractForm::presetGroupDeletedMeanwhile()
{
    TestBook book;
    group(book.db, 5, u"工程"_s);
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew({u"工程"_s, 5});
    form.show();
    fillRequired(&form, u"HT-1"_s);
    book.db.exec(u"DELETE FROM ClassView"_s);
    click(&form, N::btnSaveClose);
    QCOMPARE(user.texts(), QStringList{u"保存合同失败。\n"_s + ContractStore::missingGroupMessage()});
    QVERIFY(form.isVisible());
    QCOMPARE(form.mode(), int(RecordForm::NewMode));
    QCOMPARE(child<QLineEdit>(&form, N::EdtContNumber)->text(), u"HT-1"_s);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord"_s), 0);
}

void TestContractForm::editModeShowsAndSavesEveryValue()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"it's 100%"_s},
                                         {u"ContName"_s, u"第一行\n第二行"_s},
                                         {u"ContType"_s, u"自定义类型"_s},
                                         {u"ContTotal"_s, 1234.56789},
                                         {u"ContEnd"_s, u"2024-03-01 00:00:00"_s},
                                         {u"ContRemark"_s, u"a'b\"c"_s}});
    // An older book's text in GBK bytes.
    Stmt gbk(book.db, u"UPDATE Contract SET ContAName = CAST(? AS TEXT)"_s);
    gbk.bind(1, QByteArray("\xba\xcf\xcd\xac", 4));
    gbk.exec();
    ContractForm form(book.db);
    QSignalSpy saved(&form, &ContractForm::contractSaved);
    form.openEdit(id);
    form.show();
    QCOMPARE(form.mode(), int(RecordForm::EditMode));
    QCOMPARE(child<QLineEdit>(&form, N::EdtContNumber)->text(), u"it's 100%"_s);
    QCOMPARE(child<QLineEdit>(&form, N::EdtContName)->text(), u"第一行\n第二行"_s);
    QCOMPARE(child<QLineEdit>(&form, N::EdtContAName)->text(), u"合同"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContType)->currentText(), u"自定义类型"_s);
    QCOMPARE(child<MoneyBox>(&form, N::CedtContTotal)->text(), u"￥1,234.57"_s);
    QCOMPARE(child<DateBox>(&form, N::DedtContEnd)->value(), QDate(2024, 3, 1));
    QVERIFY(child<DateBox>(&form, N::DedtContBegin)->isEmpty());
    QCOMPARE(child<QPlainTextEdit>(&form, N::MemoContRemark)->toPlainText(), u"a'b\"c"_s);

    type(&form, N::EdtContBName, u"乙方 50%"_s);
    click(&form, N::btnSaveClose);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(1).toBool(), false);
    const ContractRecord r = *ContractStore(book.db).load(id);
    QCOMPARE(r.bName, u"乙方 50%"_s);
    QCOMPARE(r.number, u"it's 100%"_s);
    QCOMPARE(*r.total, 1234.56789); // every digit kept, not the shown two decimals
    QCOMPARE(r.aName, u"合同"_s);
    QCOMPARE(book.db.scalar(u"SELECT hex(ContAName) FROM Contract"_s).toString(), u"E59088E5908C"_s);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 1);
}

void TestContractForm::editModeOnDeletedContract()
{
    TestBook book;
    const QString other = book.addContract({{u"ContName"_s, u"别的"_s}});
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openEdit(u"gone"_s);
    QCOMPARE(user.texts(), QStringList{u"这份合同已不存在（可能已被删除），不能编辑。"_s});
    QVERIFY(!child<QPushButton>(&form, N::btnSaveClose)->isEnabled());
    QVERIFY(!child<QPushButton>(&form, N::btnSaveAdd)->isEnabled());
    QVERIFY(!form.paymentToolBar()->insertCommand()->isEnabled());
    form.save(RecordForm::AfterSave::Close);
    QCOMPARE(ContractStore(book.db).load(other)->name, u"别的"_s);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 1);
}

void TestContractForm::contractDeletedWhileOpen()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"N"_s}, {u"ContName"_s, u"n"_s}, {u"ContAName"_s, u"a"_s},
                                         {u"ContBName"_s, u"b"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 1.0}});
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();
    ContractStore(book.db).remove({id});
    click(&form, N::btnSaveClose);
    QCOMPARE(user.texts(), QStringList{u"这份合同已不存在（可能已被删除），不能再保存。"_s});
    QVERIFY(form.isVisible());
    QVERIFY(!child<QPushButton>(&form, N::btnSaveClose)->isEnabled());
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
}

void TestContractForm::failedSaveKeepsForm_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("button");
    QTest::newRow("new, save and close") << false << N::btnSaveClose;
    QTest::newRow("new, save and new") << false << N::btnSaveAdd;
    QTest::newRow("edit, save and close") << true << N::btnSaveClose;
}

void TestContractForm::failedSaveKeepsForm()
{
    QFETCH(bool, editMode);
    QFETCH(QString, button);
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContName"_s, u"old"_s}, {u"ContTotal"_s, 3.0}});
    book.db.exec(u"CREATE TRIGGER full1 BEFORE INSERT ON Contract BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
    book.db.exec(u"CREATE TRIGGER full2 BEFORE UPDATE ON Contract BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
    ContractForm form(book.db);
    if (editMode)
        form.openEdit(id);
    else
        form.openNew();
    form.show();
    const QString newId = form.contractId();
    fillRequired(&form, u"HT-'x'"_s);
    click(&form, button);
    QCOMPARE(user.texts(), QStringList{u"保存合同失败。\ndatabase or disk is full"_s});
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QVERIFY(form.isVisible());
    QCOMPARE(form.mode(), int(editMode ? RecordForm::EditMode : RecordForm::NewMode));
    QCOMPARE(form.contractId(), newId);
    QCOMPARE(child<QLineEdit>(&form, N::EdtContNumber)->text(), u"HT-'x'"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContType)->currentText(), u"付款"_s);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ContName) FROM Contract"_s).toString(), u"old"_s);
}

void TestContractForm::amountThatIsNoNumber()
{
    TestBook book;
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew();
    form.show();
    fillRequired(&form, u"HT-1"_s);
    type(&form, N::CedtContTotal, u"12元"_s);
    child<QLineEdit>(&form, N::EdtContNumber)->setFocus();
    click(&form, N::btnSaveClose);
    QCOMPARE(user.texts(), QStringList{u"合同金额不是一个有效的数字：“12元”。请输入数字，例如 1234.56。"_s});
    QVERIFY(form.isVisible());
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
    // Typed with a comma locale's separator or a point, the digits are all kept.
    QLocale::setDefault(QLocale(u"de_DE"_s));
    type(&form, N::CedtContTotal, u"0,125"_s);
    type(&form, N::cedtContGMoney, u"7.5"_s);
    click(&form, N::btnSaveClose);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(book.db.scalar(u"SELECT ContTotal || '|' || ContGMoney FROM Contract"_s).toString(), u"0.125|7.5"_s);
}

void TestContractForm::datesMayBeEmpty()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"N"_s}, {u"ContName"_s, u"n"_s}, {u"ContAName"_s, u"a"_s},
                                         {u"ContBName"_s, u"b"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 1.0},
                                         {u"ContSignDate"_s, u"一月"_s}, {u"ContBegin"_s, u"2024-01-02"_s}});
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();
    QVERIFY(child<DateBox>(&form, N::DedtContSignDate)->isEmpty()); // unreadable: empty, not 1899 nor today
    QVERIFY(child<DateBox>(&form, N::DedtRegDate)->isEmpty());      // NULL
    auto *begin = child<DateBox>(&form, N::DedtContBegin);
    begin->setFocus();
    begin->selectAll();
    QTest::keyClick(begin, Qt::Key_Delete);
    QVERIFY(begin->isEmpty());
    click(&form, N::btnSaveClose);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract WHERE ContBegin IS NULL AND ContRegDate IS NULL "
                            "AND ContSignDate IS NULL"_s),
             1);
}

void TestContractForm::saveBeforePayment()
{
    TestBook book;
    group(book.db, 5, u"工程"_s);
    ScriptedPrompts user;
    user.answer(true);
    ContractForm form(book.db);
    QSignalSpy saved(&form, &ContractForm::contractSaved);
    form.openNew({u"工程"_s, 5});
    form.show();
    const QString id = form.contractId();
    // The payment form opens on the saved contract; close it unsaved.
    QString paymentForm;
    onModal([&paymentForm](QWidget *dlg) {
        paymentForm = dlg->objectName();
        QTest::mouseClick(dlg->findChild<QPushButton *>(N::btnClose), Qt::LeftButton);
    });
    form.paymentToolBar()->insertCommand()->trigger();
    QCOMPARE(user.texts(), QStringList{u"当前合同未保存，保存后才能进行相关操作。是否要保存？"_s});
    QCOMPARE(user.last()->caption, QString());
    QCOMPARE(paymentForm, N::TfTradeInfo);
    QCOMPARE(form.mode(), int(RecordForm::EditMode));
    QCOMPARE(saved.count(), 1);
    // Saved without the required boxes; the later save updates that same row.
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract WHERE ID=? AND ContNumber=''"_s, {id}), 1);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord WHERE CID=?"_s, {id}), 1);
    fillRequired(&form, u"HT-7"_s);
    click(&form, N::btnSaveClose);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ContNumber) FROM Contract"_s).toString(), u"HT-7"_s);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM ClassRecord WHERE CID=?"_s, {id}), 1);
}

void TestContractForm::saveBeforePaymentFails()
{
    TestBook book;
    ScriptedPrompts user;
    user.answer(true);
    book.db.exec(u"CREATE TRIGGER full1 BEFORE INSERT ON Contract BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"_s);
    ContractForm form(book.db);
    form.openNew();
    form.show();
    bool opened = false;
    QTimer::singleShot(0, [&opened] { opened = QApplication::activeModalWidget() != nullptr; });
    form.paymentToolBar()->insertCommand()->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(user.texts(), (QStringList{u"当前合同未保存，保存后才能进行相关操作。是否要保存？"_s,
                                        u"保存合同失败。\ndisk I/O error"_s}));
    QVERIFY(!opened);
    QCOMPARE(form.mode(), int(RecordForm::NewMode));
    // Answering No saves nothing either.
    user.clear();
    user.answer(false);
    form.paymentToolBar()->insertCommand()->trigger();
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(form.mode(), int(RecordForm::NewMode));
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 0);
}

void TestContractForm::suggestionsAndChoices()
{
    TestBook book;
    ScriptedPrompts user;
    book.addContract({{u"ContName"_s, u"供货合同"_s}, {u"ContAUser"_s, u"王"_s}, {u"ContBUser"_s, u"赵"_s}});
    book.addContract({{u"ContName"_s, u"供水合同"_s}});
    book.db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content) VALUES('合同页面','业务员','新人')"_s);
    ContractForm form(book.db);
    form.openNew();
    QTRY_VERIFY(SuggestionCache::of(book.db)->isReady());
    auto suggestions = [&](const QString &name) {
        QStringList out;
        QAbstractItemModel *m = child<QLineEdit>(&form, name)->completer()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    };
    QCOMPARE(suggestions(N::EdtContName), (QStringList{u"供货合同"_s, u"供水合同"_s})); // pinyin: huo, shui
    QCOMPARE(suggestions(N::EdtContCName), QStringList{u"王"_s}); // party C suggests A's contacts
    QCOMPARE(suggestions(N::EdtContCUser), QStringList{u"赵"_s});
    auto *employee = child<QComboBox>(&form, N::cboxContEmployee);
    QCOMPARE(employee->itemText(0), u"新人"_s); // no Taxis: first
    QCOMPARE(employee->count(), 3);
}

void TestContractForm::suggestionsPopUpWhileTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("lower case") << u"acme"_s << QStringList{u"ACME Beijing"_s, u"Acme Shanghai"_s};
    QTest::newRow("upper case") << u"ACME S"_s << QStringList{u"Acme Shanghai"_s};
    QTest::newRow("hanzi from the input method") << u"北"_s << QStringList{u"北方公司"_s};
}

void TestContractForm::suggestionsPopUpWhileTyping()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    TestBook book;
    ScriptedPrompts user;
    for (const QString &name : {u"Acme Shanghai"_s, u"北方公司"_s, u"ACME Beijing"_s, u"Zeta"_s})
        book.addContract({{u"ContAName"_s, name}});
    ContractForm form(book.db);
    form.openNew();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *edit = child<QLineEdit>(&form, N::EdtContAName);
    QTRY_VERIFY(SuggestionCache::of(book.db)->isReady());
    edit->setFocus();
    if (typed.at(0).unicode() < 0x80) {
        QTest::keyClicks(edit, typed);
    } else {
        QInputMethodEvent ime;
        ime.setCommitString(typed);
        QApplication::sendEvent(edit, &ime);
    }
    QCompleter *c = edit->completer();
    QTRY_VERIFY(c->popup()->isVisible());
    QStringList shown;
    for (int r = 0; r < c->completionModel()->rowCount(); ++r)
        shown << c->completionModel()->index(r, 0).data().toString();
    QCOMPARE(shown, offered);
}

// The form does not wait for the suggestion lists: it is typed into while
// they are read, they appear when read, and a saved contract joins them.
void TestContractForm::formOpensWhileSuggestionsAreRead()
{
    TestBook book;
    ScriptedPrompts user;
    book.addContract({{u"ContAName"_s, u"Acme Shanghai"_s}});
    // A write in progress keeps the reading thread waiting.
    book.db.exec(u"BEGIN EXCLUSIVE"_s);
    ContractForm form(book.db);
    form.openNew();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *edit = child<QLineEdit>(&form, N::EdtContAName);
    edit->setFocus();
    QTest::keyClicks(edit, u"Ac"_s);
    QCOMPARE(edit->text(), u"Ac"_s);
    QCOMPARE(edit->completer()->model()->rowCount(), 0);
    book.db.exec(u"COMMIT"_s);
    QTRY_COMPARE(edit->completer()->model()->rowCount(), 1);
    QTest::keyClicks(edit, u"m"_s);
    QTRY_VERIFY(edit->completer()->popup()->isVisible());

    edit->setText(u"北方公司"_s);
    child<QLineEdit>(&form, N::EdtContNumber)->setText(u"HT-1"_s);
    child<QLineEdit>(&form, N::EdtContName)->setText(u"新合同"_s);
    child<QLineEdit>(&form, N::EdtContBName)->setText(u"乙"_s);
    form.save(RecordForm::AfterSave::StartNew);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), 2);
    QCOMPARE(edit->completer()->model()->rowCount(), 2);
    QCOMPARE(edit->completer()->model()->index(0, 0).data().toString(), u"北方公司"_s); // Hanzi before Latin
}

// The plan tab: installments added, changed and deleted through its
// commands, each settled by the recorded payments in date order, and the
// contract's money above them; a read-only book shows it without commands.
void TestContractForm::planTabShowsWhatIsOwed()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"HT-9"_s}, {u"ContName"_s, u"工程"_s},
                                         {u"ContTotal"_s, 1000.0}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 300, '2024-01-10')"_s, {id});
    ContractForm form(book.db);
    form.openEdit(id);
    PayPlanPanel *plan = form.planPanel();
    QCOMPARE(plan->table()->rowCount(), 0);
    QVERIFY(plan->insertCommand()->isEnabled());
    QVERIFY(!plan->editCommand()->isEnabled());
    auto fill = [](const QDate &date, const QString &amount, const QString &remark) {
        onModal([=](QWidget *dlg) {
            child<DateBox>(dlg, N::DedtPlanDate)->setValue(date);
            child<MoneyBox>(dlg, N::CedtPlanAmount)->setText(amount);
            child<QLineEdit>(dlg, N::EdtPlanRemark)->setText(remark);
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
    };
    fill(QDate(2024, 12, 1), u"600"_s, u"尾款"_s);
    plan->insertCommand()->trigger();
    fill(QDate(2024, 3, 1), u"400"_s, u"首期, 含税"_s);
    plan->insertCommand()->trigger();
    QCOMPARE(plan->table()->rowCount(), 2);
    // Both are due by kToday; the 300 paid settles part of the first.
    QCOMPARE(plan->table()->item(0, 0)->text(), u"2024-03-01"_s);
    QCOMPARE(plan->table()->item(0, 2)->text(), u"￥300.00"_s);
    QCOMPARE(plan->table()->item(0, 3)->text(), u"￥100.00"_s);
    QCOMPARE(plan->table()->item(1, 3)->text(), u"￥600.00"_s);
    QCOMPARE(plan->table()->item(1, 4)->text(), u"尾款"_s);
    QCOMPARE(plan->moneyLabel()->text(),
             u"合同金额：￥1,000.00　已收(付)金额：￥300.00　未收(付)金额：￥700.00　逾期金额：￥700.00"_s);

    // A payment recorded elsewhere shows after the payments are read again.
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 500, '2024-12-01')"_s, {id});
    emit form.payments()->listChanged();
    QCOMPARE(plan->table()->item(1, 3)->text(), u"￥200.00"_s);

    // Changed, then deleted.
    plan->table()->setCurrentCell(1, 0);
    fill(QDate(2025, 3, 1), u"600"_s, u"尾款"_s);
    plan->editCommand()->trigger();
    QCOMPARE(plan->table()->item(1, 0)->text(), u"2025-03-01"_s);
    QVERIFY(plan->moneyLabel()->text().endsWith(u"逾期金额：￥0.00"_s));
    plan->table()->setCurrentCell(0, 0);
    user.answer(true);
    plan->deleteCommand()->trigger();
    QCOMPARE(plan->table()->rowCount(), 1);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM VeskPayPlan"_s).toInt(), 1);

    // An amount that is no number keeps the dialog open.
    onModal([](QWidget *dlg) {
        child<MoneyBox>(dlg, N::CedtPlanAmount)->setText(u"12,34,5"_s);
        dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        QVERIFY(dlg->isVisible());
        dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    plan->insertCommand()->trigger();
    QCOMPARE(user.shown.last().icon, PromptIcon::Warning);
    QCOMPARE(plan->table()->rowCount(), 1);
}

void TestContractForm::planTabFollowsChangedPayment_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<QString>("owed");
    // 400 were due on 2024-03-01, 300 of them paid.
    QTest::newRow("实收 300 -> 450") << false << u"￥450.00"_s << u"￥0.00"_s;
    QTest::newRow("deleted") << true << u"￥0.00"_s << u"￥400.00"_s;
}

void TestContractForm::planTabFollowsChangedPayment()
{
    QFETCH(bool, remove);
    QFETCH(QString, paid);
    QFETCH(QString, owed);
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"HT-9"_s}, {u"ContName"_s, u"工程"_s},
                                         {u"ContTotal"_s, 1000.0}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 300, '2024-01-10')"_s, {id});
    PayPlanStore(book.db).add({0, id, QDate(2024, 3, 1), 400, QString()});
    ContractForm form(book.db);
    form.openEdit(id);
    PayPlanPanel *plan = form.planPanel();
    QCOMPARE(plan->table()->item(0, 2)->text(), u"￥300.00"_s);
    QCOMPARE(plan->table()->item(0, 3)->text(), u"￥100.00"_s);
    form.paymentGrid()->setCurrentRow(0);
    if (remove) {
        user.answer(true);
        form.paymentToolBar()->deleteCommand()->trigger();
    } else {
        onModal([](QWidget *dlg) {
            auto *f = qobject_cast<PaymentForm *>(dlg);
            QVERIFY(f);
            typeText(f->factBox(), u"450"_s);
            f->saveCloseButton()->click();
        });
        form.paymentToolBar()->editCommand()->trigger();
        QCOMPARE(book.db.scalar(u"SELECT TrFact FROM Trade"_s).toDouble(), 450.0);
    }
    QCOMPARE(plan->table()->item(0, 2)->text(), remove ? u"￥0.00"_s : u"￥400.00"_s);
    QCOMPARE(plan->table()->item(0, 3)->text(), owed);
    QVERIFY2(plan->moneyLabel()->text().contains(u"已收(付)金额："_s + paid), qPrintable(plan->moneyLabel()->text()));
}

// Text put into a box from outside, as assistive technologies and
// form-filling tools do through the accessibility interface, is what the
// save writes.
void TestContractForm::boxesSaveWhatTheyShow_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("amount") << N::CedtContTotal << u"5000"_s << u"ContTotal"_s << QVariant(5000.0);
    QTest::newRow("guarantee as shown") << N::cedtContGMoney << u"￥1,234.50"_s << u"ContGMoney"_s << QVariant(1234.5);
    QTest::newRow("guarantee emptied") << N::cedtContGMoney << QString() << u"ContGMoney"_s << QVariant();
    QTest::newRow("end date") << N::DedtContEnd << u"2025-03-01"_s << u"ContEnd"_s << QVariant(u"2025-03-01"_s);
    QTest::newRow("end date emptied") << N::DedtContEnd << QString() << u"ContEnd"_s << QVariant();
}

void TestContractForm::boxesSaveWhatTheyShow()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    TestBook book;
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew();
    form.show();
    fillRequired(&form, u"HT-1"_s);
    child<QLineEdit>(&form, N::EdtContNumber)->setFocus();
    QWidget *target = child<QWidget>(&form, box);
    if (auto *money = qobject_cast<MoneyBox *>(target)) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(money);
        QVERIFY(iface);
        iface->setText(QAccessible::Value, text);
        QCOMPARE(money->text(), text);
    } else {
        // A date box's own validator keeps assistive tools to whole dates;
        // its text box can still be set directly.
        auto *edit = target->findChild<QLineEdit *>();
        edit->setText(text);
        QCOMPARE(edit->text(), text);
    }
    click(&form, N::btnSaveClose);
    QCOMPARE(user.texts(), QStringList());
    // column: a fixed name from the table above
    const QVariant value = book.db.scalar(u"SELECT %1 FROM Contract"_s.arg(column));
    QCOMPARE(value.isNull(), stored.isNull());
    if (!stored.isNull())
        QCOMPARE(value.toString(), stored.toString());
}

void TestContractForm::tabLeavesDateBox_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("empty, Tab") << true << false;
    QTest::newRow("empty, Shift+Tab") << true << true;
    QTest::newRow("date, Tab") << false << false;
    QTest::newRow("date, Shift+Tab") << false << true;
}

void TestContractForm::tabLeavesDateBox()
{
    QFETCH(bool, empty);
    QFETCH(bool, backwards);
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *before = new QLineEdit(&w);
    auto *box = new DateBox(&w);
    auto *after = new QLineEdit(&w);
    lay->addWidget(before);
    lay->addWidget(box);
    lay->addWidget(after);
    box->setValue(empty ? QDate() : kToday);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    if (!empty)
        box->setCurrentSection(QDateTimeEdit::YearSection);
    if (backwards)
        QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY((backwards ? before : after)->hasFocus());
    QCOMPARE(box->value(), empty ? QDate() : kToday);
}

void TestContractForm::dateSectionsByArrowKeys()
{
    QWidget w;
    auto *lay = new QVBoxLayout(&w);
    auto *box = new DateBox(&w);
    lay->addWidget(box);
    box->setValue(kToday);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    box->setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(box->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->value(), kToday.addMonths(-1));
    QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(box->currentSection(), QDateTimeEdit::DaySection);
    QTest::keyClick(box, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Left, Qt::ControlModifier);
    QCOMPARE(box->currentSection(), QDateTimeEdit::YearSection);
    QVERIFY(box->hasFocus());
}

// A screen reader names each drop-down after its label, not its text.
void TestContractForm::dropDownsNamedByTheirLabels()
{
    AccessibleComboBox::install();
    TestBook book;
    ScriptedPrompts user;
    auto check = [](QWidget *form, const QList<std::pair<QString, QString>> &labels) {
        for (const auto &[name, label] : labels) {
            auto *box = child<QComboBox>(form, name);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::ComboBox);
            QCOMPARE(iface->text(QAccessible::Name), label);
            QCOMPARE(iface->text(QAccessible::Value), box->currentText());
        }
    };
    ContractForm form(book.db);
    form.openNew();
    form.show();
    child<QComboBox>(&form, N::cboxContCash)->setCurrentIndex(1);
    check(&form, {{N::cboxContState, u"执行情况"_s},
                  {N::cboxContType, u"收付类型"_s},
                  {N::cboxContMoneyType, u"货种"_s},
                  {N::cboxContDept, u"责任部门"_s},
                  {N::cboxContCash, u"支付方式"_s},
                  {N::cboxContEmployee, u"业务员"_s},
                  {N::cboxContCheck, u"审核人"_s}});
    PaymentForm payment(book.db);
    payment.openNew(form.contractId());
    payment.show();
    check(&payment, {{N::cboxContType, u"收付类型"_s},
                     {N::cboxContMoneyType, u"货种"_s},
                     {N::cboxTrCash, u"支付方式"_s},
                     {N::cboxTrEmployee, u"业务员"_s}});
}

void TestContractForm::closingWithUnsavedChanges_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<QString>("change"); // "", "name", "incomplete", "money focus"
    QTest::addColumn<int>("how");        // 0 关闭, 1 Escape, 2 the window's close button
    QTest::addColumn<int>("answer");     // -1 no question expected, else a PromptAnswer
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("contracts");  // contracts in the book afterwards
    QTest::addColumn<QStringList>("texts");
    const QString ask = u"数据已修改，是否保存？"_s;
    const int yes = int(PromptAnswer::Yes), no = int(PromptAnswer::No), cancel = int(PromptAnswer::Cancel);
    QTest::newRow("new, nothing typed, 关闭") << false << QString() << 0 << -1 << false << 0 << QStringList();
    QTest::newRow("new, nothing typed, Escape") << false << QString() << 1 << -1 << false << 0 << QStringList();
    QTest::newRow("edit, nothing typed, Escape") << true << QString() << 1 << -1 << false << 1 << QStringList();
    QTest::newRow("edit, money box only focused") << true << u"money focus"_s << 1 << -1 << false << 1
                                                   << QStringList();
    QTest::newRow("new, typed, 否") << false << u"name"_s << 0 << no << false << 0 << QStringList{ask};
    QTest::newRow("new, typed, 取消 stays") << false << u"name"_s << 1 << cancel << true << 0 << QStringList{ask};
    QTest::newRow("new, typed, 是 saves") << false << u"name"_s << 1 << yes << false << 1 << QStringList{ask};
    QTest::newRow("new, window closed, 是 saves") << false << u"name"_s << 2 << yes << false << 1
                                                   << QStringList{ask};
    QTest::newRow("new, 是 but incomplete stays") << false << u"incomplete"_s << 0 << yes << true << 0
                                                  << QStringList{ask, kRequired};
    QTest::newRow("edit, typed, 是 saves") << true << u"name"_s << 1 << yes << false << 1 << QStringList{ask};
    QTest::newRow("edit, typed, 否 keeps the book") << true << u"name"_s << 0 << no << false << 1
                                                    << QStringList{ask};
}

void TestContractForm::closingWithUnsavedChanges()
{
    QFETCH(bool, editMode);
    QFETCH(QString, change);
    QFETCH(int, how);
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(int, contracts);
    QFETCH(QStringList, texts);
    TestBook book;
    if (editMode)
        book.addContract({{u"ID"_s, u"E"_s}, {u"ContName"_s, u"旧名"_s}, {u"ContNumber"_s, u"E-1"_s},
                          {u"ContAName"_s, u"甲"_s}, {u"ContBName"_s, u"乙"_s}, {u"ContType"_s, u"收款"_s},
                          {u"ContTotal"_s, 1234.5}, {u"RangeEdit"_s, 0}});
    ScriptedPrompts user;
    if (answer >= 0)
        user.answerYesNoCancel(PromptAnswer(answer));
    ContractForm form(book.db);
    if (editMode)
        form.openEdit(u"E"_s);
    else
        form.openNew();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (change == u"name"_s && !editMode)
        fillRequired(&form, u"HT-1"_s);
    else if (change == u"name"_s)
        type(&form, N::EdtContName, u"新名"_s);
    else if (change == u"incomplete"_s)
        type(&form, N::EdtContName, u"只有名称"_s);
    else if (change == u"money focus"_s) {
        form.activateWindow();
        child<MoneyBox>(&form, N::CedtContTotal)->setFocus();
        QTRY_VERIFY(child<MoneyBox>(&form, N::CedtContTotal)->hasFocus());
    }
    if (how == 0)
        click(&form, N::btnClose);
    else if (how == 1)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        form.close();
    QCOMPARE(form.isVisible(), stays);
    QCOMPARE(user.texts(), texts);
    if (!texts.isEmpty()) {
        QCOMPARE(user.shown.first().kind, u"askYesNoCancel"_s);
        QCOMPARE(user.shown.first().caption, u"提示"_s);
    }
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract"_s), contracts);
    if (editMode)
        QCOMPARE(book.db.scalar(u"SELECT ContName FROM Contract"_s).toString(),
                 answer == int(PromptAnswer::Yes) ? u"新名"_s : u"旧名"_s);
    QCOMPARE(user.unansweredQuestions(), 0);
}

void TestContractForm::ctrlSSavesAndCloses()
{
    TestBook book;
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openNew();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    fillRequired(&form, u"HT-5"_s);
    QLineEdit *name = child<QLineEdit>(&form, N::EdtContName);
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Contract WHERE ContNumber = 'HT-5'"_s), 1);
    QVERIFY(child<QPushButton>(&form, N::btnSaveClose)->toolTip().contains(u"Ctrl+S"_s));
    QVERIFY(user.shown.isEmpty());
}

void TestContractForm::keysOfTheFormsLists()
{
    TestBook book;
    book.addContract({{u"ID"_s, u"K"_s}, {u"ContName"_s, u"合同K"_s}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade(ContID, TrFact, TrDate) VALUES('K', 10, '2024-02-02')"_s);
    book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle, AttMode) VALUES('K', '图纸', 3)"_s);
    ScriptedPrompts user;
    ContractForm form(book.db);
    form.openEdit(u"K"_s);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The tool tips name the keys.
    QCOMPARE(form.paymentToolBar()->insertCommand()->toolTip(), u"增加 (Ins)"_s);
    QCOMPARE(form.paymentToolBar()->editCommand()->toolTip(), u"编辑 (Enter)"_s);
    QCOMPARE(form.paymentToolBar()->deleteCommand()->toolTip(), u"删除 (Del)"_s);
    QCOMPARE(form.attachmentAddAction()->toolTip(), u"添加 (Ins)"_s);
    QCOMPARE(form.attachmentRemoveAction()->toolTip(), u"删除 (Del)"_s);
    // Enter on a payment opens it; Delete asks before removing.
    DataGrid *payments = form.paymentGrid();
    payments->setFocus();
    QTRY_VERIFY(payments->hasFocus());
    QString opened;
    onModal([&opened](QWidget *dlg) {
        opened = dlg->objectName();
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    QTest::keyClick(payments, Qt::Key_Return);
    QCOMPARE(opened, N::TfTradeInfo);
    form.activateWindow();
    payments->setFocus();
    QTRY_VERIFY(payments->hasFocus());
    user.answer(false);
    QTest::keyClick(payments, Qt::Key_Delete);
    QCOMPARE(user.texts(), QStringList{u"此操作不可恢复,是否要继续?"_s});
    // Delete on the attachment list asks the attachment question.
    user.clear();
    DataGrid *attachments = form.attachmentGrid();
    attachments->setFocus();
    QTRY_VERIFY(attachments->hasFocus());
    user.answer(true);
    QTest::keyClick(attachments, Qt::Key_Delete);
    QCOMPARE(user.texts(), QStringList{u"此操作不可恢复,是否要继续?"_s});
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Attachment"_s), 0);
    QCOMPARE(count(book.db, u"SELECT count(*) FROM Trade"_s), 1);
    QCOMPARE(user.unansweredQuestions(), 0);
}

// Opening the form again and again shows it at the size it is made with,
// whatever the payments, the plan and the lists hold meanwhile.
void TestContractForm::sizeStaysAcrossOpenings()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"HT-9"_s}, {u"ContName"_s, u"工程"_s},
                                         {u"ContTotal"_s, 1000.0}, {u"RangeEdit"_s, 0}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate, TrRemark) VALUES (?, 300, '2024-01-10', ?)"_s,
                 {id, QString(40, u'备')});
    book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle, AttMode) VALUES(?, '图纸', 3)"_s, {id});
    PayPlanStore(book.db).add({0, id, QDate(2024, 3, 1), 400, QString(30, u'注')});
    double amount = 300;
    for (int i = 0; i < 5; ++i) {
        ContractForm form(book.db);
        form.openEdit(id);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::processEvents();
        QCOMPARE(form.size(), QSize(1000, 640));
        form.close();
        // The sums grow, as a user's payments do.
        amount = amount * 10 + 7;
        book.db.exec(u"UPDATE Trade SET TrFact = ?"_s, {amount});
        book.db.exec(u"UPDATE Contract SET ContTotal = ?"_s, {amount * 3});
    }
}

QTEST_MAIN(TestContractForm)
#include "tst_contractform.moc"
