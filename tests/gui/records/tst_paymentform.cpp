/*
 * Drives the payment dialog (PaymentForm) through its own buttons and keys, then checks the Trade
 * rows it leaves in a fresh TestBook database. Each test pins today to kToday so date defaults are
 * known. A ScriptedPrompts object records every message shown and hands out prepared answers in
 * order. New entries open with openNew on a contract ID and existing ones with openEdit on a Trade
 * ID. The same dialog is also reached from a contract form's payment toolbar, where the onModal
 * handler must be queued before the command that opens the dialog.
 */
#include "app/AppEnv.h"
#include "views/PaymentToolBar.h"
#include "data/Db.h"
#include "records/ContractForm.h"
#include "views/DateBox.h"
#include "records/MoneyBox.h"
#include "records/PaymentCommands.h"
#include "records/PaymentForm.h"
#include "records/PaymentStore.h"
#include "app/ObjectNames.h"
#include "support/FormInput.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// Fixed day that the new payment form uses for every date it fills in by default.
const QDate kToday(2024, 6, 30);

// One 收款 contract in 美元 with operator "old", so the contract fields copied into a new payment are
// easy to tell apart from the payment's own operator.
QString contract(TestBook &book)
{
    return book.addContract({{u"ContNumber"_s, u"HT-1"_s},
                             {u"ContType"_s, u"收款"_s},
                             {u"ContMoneyType"_s, u"美元"_s},
                             {u"ContOperator"_s, u"old"_s}});
}

// Display texts of one field down the grid's rows, in the grid's current order.
QStringList column(DataGrid *grid, const QString &field)
{
    GridModel *m = grid->gridModel();
    const int c = m->columnOfField(field);
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->displayText(r, c);
    return out;
}

} // namespace

class TestPaymentForm : public QObject {
    Q_OBJECT
private slots:
    void init() { AppEnv::setToday(kToday); }
    void newPaymentDefaults();
    void editKeepsRegDate();
    void copyButton();
    void failedSaveKeepsForm();
    void deletedPaymentOrContract();
    void paymentCommandsInTheContractForm();
    void closingWithUnsavedChanges_data();
    void closingWithUnsavedChanges();
};

void TestPaymentForm::newPaymentDefaults()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = contract(book);
    PaymentForm form(book.db);
    form.openNew(c);
    form.show();
    QCOMPARE(form.objectName(), N::TfTradeInfo);
    QCOMPARE(form.windowTitle(), u"收付款信息"_s);
    // Save-and-add is hidden; this dialog offers only save-and-close.
    QVERIFY(!child<QPushButton>(&form, N::btnSaveAdd)->isVisible());
    QCOMPARE(child<QLineEdit>(&form, N::EdtContNumber)->text(), u"HT-1"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContType)->currentText(), u"收款"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxContMoneyType)->currentText(), u"美元"_s);
    QCOMPARE(child<QLineEdit>(&form, N::EdtContOperator)->text(), u"old"_s);
    // The payment's operator is filled on its own and does not copy the contract's "old".
    QCOMPARE(child<QLineEdit>(&form, N::EdtTrOperator)->text(), u"admin"_s);
    QCOMPARE(child<QComboBox>(&form, N::cboxTrCash)->count(), 6);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // SQLite's || yields NULL if any part is NULL, so this single string matches only when every
    // column holds a value. TrCash and TrRemark must therefore be stored as empty strings, and all
    // three dates default to kToday at midnight.
    QCOMPARE(book.db.scalar(u"SELECT ContID || '|' || TrDate || '|' || TrOutDate || '|' || TrRegDate || '|' || TrInvoice "
                            "|| '|' || TrFact || '|' || TrCash || '|' || TrRemark || '|' || TrOperator FROM Trade"_s)
                 .toString(),
             c + u"|2024-06-30 00:00:00|2024-06-30 00:00:00|2024-06-30 00:00:00|0.0|0.0|||admin"_s);
}

void TestPaymentForm::editKeepsRegDate()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = contract(book);
    PaymentRecord p;
    p.contractId = c;
    p.regDate = QDate(2020, 1, 2);
    p.date = QDate(2020, 1, 3);
    p.fact = 5;
    // The apostrophe, and the %, quotes and newline typed below, check that the remark round-trips
    // without breaking quoting.
    p.remark = u"it's"_s;
    const qint64 id = PaymentStore(book.db).insert(p);
    PaymentForm form(book.db);
    form.openEdit(id);
    form.show();
    QCOMPARE(form.remarkEdit()->toPlainText(), u"it's"_s);
    QCOMPARE(form.dateBox()->value(), QDate(2020, 1, 3));
    // More decimals than money is usually shown with; the stored value must keep all of them.
    typeText(form.factBox(), u"1234.56789"_s);
    form.remarkEdit()->setPlainText(u"50% 'x'\n第二行"_s);
    // A cleared date must be stored as NULL, not replaced by today.
    form.dateBox()->clear();
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QVERIFY(user.shown.isEmpty());
    const PaymentRecord back = *PaymentStore(book.db).load(id);
    QCOMPARE(back.fact, 1234.56789);
    QCOMPARE(back.remark, u"50% 'x'\n第二行"_s);
    QVERIFY(back.date.isNull());
    // Editing keeps the original registration date rather than resetting it to kToday.
    QCOMPARE(back.regDate, QDate(2020, 1, 2));
}

void TestPaymentForm::copyButton()
{
    TestBook book;
    ScriptedPrompts user;
    PaymentForm form(book.db);
    form.openNew(contract(book));
    form.show();
    typeText(form.factBox(), u"9"_s);
    // Copy sets the fact amount from the invoice box; the invoice is still empty, so the typed 9
    // becomes 0.
    QTest::mouseClick(child<QToolButton>(&form, N::btncopy), Qt::LeftButton);
    QCOMPARE(form.factBox()->amount().value.value(), 0.0);
    typeText(form.invoiceBox(), u"77.125"_s);
    QTest::mouseClick(child<QToolButton>(&form, N::btncopy), Qt::LeftButton);
    QCOMPARE(form.factBox()->amount().value.value(), 77.125);
}

void TestPaymentForm::failedSaveKeepsForm()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = contract(book);
    // Every insert into Trade aborts with this message, so a save that gets past input checks
    // fails inside the database.
    book.db.exec(u"CREATE TRIGGER full1 BEFORE INSERT ON Trade BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s);
    PaymentForm form(book.db);
    form.openNew(c);
    form.show();
    typeText(form.invoiceBox(), u"abc"_s);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    // The invalid invoice is reported before any write is tried, so this is the only message.
    QCOMPARE(user.texts(), QStringList{u"发票金额不是一个有效的数字：“abc”。请输入数字，例如 1234.56。"_s});
    typeText(form.invoiceBox(), u"12.5"_s);
    form.remarkEdit()->setPlainText(u"kept"_s);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    // The database's own message follows the form's after a line break.
    QCOMPARE(user.lastText(), u"保存收付款记录失败。\ndatabase is locked"_s);
    QVERIFY(form.isVisible());
    QCOMPARE(form.remarkEdit()->toPlainText(), u"kept"_s);
    // The form stays open with what was typed, so the user can try again.
    QCOMPARE(form.invoiceBox()->amount().value.value(), 12.5);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 0);
}

void TestPaymentForm::deletedPaymentOrContract()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = contract(book);
    PaymentForm gone(book.db);
    // No Trade row has ID 42 in a fresh book; the form reports this and disables saving.
    gone.openEdit(42);
    QCOMPARE(user.texts(), QStringList{u"这条收付款记录已不存在（可能已被删除），不能编辑。"_s});
    QVERIFY(!child<QPushButton>(&gone, N::btnSaveClose)->isEnabled());

    // Forgets the first message so the next check sees only the save failure.
    user.clear();
    PaymentForm form(book.db);
    form.openNew(c);
    form.show();
    // The contract disappears after the form was opened, so the save fails on the missing contract
    // rather than on the input.
    book.db.exec(u"DELETE FROM Contract"_s);
    QTest::mouseClick(child<QPushButton>(&form, N::btnSaveClose), Qt::LeftButton);
    QCOMPARE(user.texts(), QStringList{u"保存收付款记录失败。\n"_s + PaymentStore::missingContractMessage()});
    QVERIFY(form.isVisible());
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 0);
}

void TestPaymentForm::paymentCommandsInTheContractForm()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = contract(book);
    ContractForm form(book.db);
    form.openEdit(c);
    form.show();
    DataGrid *grid = form.paymentGrid();
    // Editing is disabled while the contract has no payments.
    QVERIFY(!form.paymentToolBar()->editCommand()->isEnabled());

    // Three new payments, entered out of date order; the list shows them by TrDate.
    const struct {
        QString remark;
        QString fact;
        QDate date;
    } entries[] = {{u"二"_s, u"20"_s, QDate(2024, 2, 1)}, {u"一"_s, u"10"_s, QDate(2024, 1, 1)},
                   {u"三"_s, u"30.5"_s, QDate(2024, 3, 1)}};
    for (const auto &e : entries) {
        // The handler is queued for the next modal dialog before trigger is called, because the
        // command opens the dialog and the handler must fill it and save it.
        onModal([e](QWidget *dlg) {
            auto *f = static_cast<PaymentForm *>(dlg);
            f->remarkEdit()->setPlainText(e.remark);
            typeText(f->factBox(), e.fact);
            f->dateBox()->setValue(e.date);
            QTest::mouseClick(f->findChild<QPushButton *>(N::btnSaveClose), Qt::LeftButton);
        });
        form.paymentToolBar()->insertCommand()->trigger();
    }
    // Entered as 二, 一, 三 with February, January and March dates; sorted by TrDate, the grid shows
    // 一, 二, 三.
    QCOMPARE(column(grid, u"TrRemark"_s), (QStringList{u"一"_s, u"二"_s, u"三"_s}));
    QVERIFY(form.paymentToolBar()->editCommand()->isEnabled());
    QVERIFY(form.paymentToolBar()->deleteCommand()->isEnabled());

    // Edit the second row; the list shows the saved values.
    grid->setCurrentRow(1);
    onModal([](QWidget *dlg) {
        auto *f = static_cast<PaymentForm *>(dlg);
        QCOMPARE(f->remarkEdit()->toPlainText(), u"二"_s);
        f->remarkEdit()->setPlainText(u"二改"_s);
        QTest::mouseClick(f->findChild<QPushButton *>(N::btnSaveClose), Qt::LeftButton);
    });
    form.paymentToolBar()->editCommand()->trigger();
    QCOMPARE(column(grid, u"TrRemark"_s), (QStringList{u"一"_s, u"二改"_s, u"三"_s}));

    // No keeps everything; Yes deletes the two selected rows at once.
    grid->selectionModel()->clearSelection();
    grid->selectRow(0);
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Two scripted answers used in order: No for the first delete, Yes for the second.
    user.answer(false).answer(true);
    form.paymentToolBar()->deleteCommand()->trigger();
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 3);
    form.paymentToolBar()->deleteCommand()->trigger();
    // Each delete asks the same confirmation once, even with two rows selected.
    QCOMPARE(user.texts(), QStringList(2, u"此操作不可恢复,是否要继续?"_s));
    QCOMPARE(user.last()->icon, PromptIcon::Question);
    QCOMPARE(column(grid, u"TrRemark"_s), QStringList{u"二改"_s});
    QCOMPARE(book.db.scalar(u"SELECT group_concat(TrRemark) FROM Trade"_s).toString(), u"二改"_s);
}

void TestPaymentForm::closingWithUnsavedChanges_data()
{
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("remark"); // the stored remark afterwards ("-" for no payment)
    // Stored as ints because the data column is typed int; -1 marks the rows where no question
    // should be asked.
    const int yes = int(PromptAnswer::Yes), no = int(PromptAnswer::No), cancel = int(PromptAnswer::Cancel);
    QTest::newRow("new, untouched") << false << false << -1 << false << u"-"_s;
    QTest::newRow("edit, untouched") << true << false << -1 << false << u"旧"_s;
    QTest::newRow("new, typed, 否") << false << true << no << false << u"-"_s;
    // Cancel is the only answer that keeps the form open.
    QTest::newRow("new, typed, 取消") << false << true << cancel << true << u"-"_s;
    QTest::newRow("new, typed, 是") << false << true << yes << false << u"新备注"_s;
    QTest::newRow("edit, typed, 是") << true << true << yes << false << u"新备注"_s;
    QTest::newRow("edit, typed, 否") << true << true << no << false << u"旧"_s;
}

void TestPaymentForm::closingWithUnsavedChanges()
{
    QFETCH(bool, editMode);
    QFETCH(bool, typed);
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(QString, remark);
    TestBook book;
    const QString c = contract(book);
    ScriptedPrompts user;
    // Queued before the form exists, so the answer is ready when Escape brings up the question.
    if (answer >= 0)
        user.answerYesNoCancel(PromptAnswer(answer));
    PaymentForm form(book.db);
    if (editMode) {
        // An existing payment with remark 旧 for the edit rows.
        book.db.exec(u"INSERT INTO Trade(ContID, TrRemark, TrFact, TrDate) VALUES(?, '旧', 5, '2024-01-01')"_s, {c});
        form.openEdit(book.db.scalar(u"SELECT ID FROM Trade"_s).toLongLong());
    } else {
        form.openNew(c);
    }
    form.show();
    if (typed)
        form.remarkEdit()->setPlainText(u"新备注"_s);
    // Escape asks the form to close; the save question appears only after the remark was changed.
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(form.isVisible(), stays);
    QCOMPARE(user.texts(), answer < 0 ? QStringList() : QStringList{u"数据已修改，是否保存？"_s});
    // With no Trade row, scalar gives an invalid or null value, which maps to "-".
    const QVariant stored = book.db.scalar(u"SELECT TrRemark FROM Trade"_s);
    QCOMPARE(stored.isValid() && !stored.isNull() ? stored.toString() : u"-"_s, remark);
    QCOMPARE(user.unansweredQuestions(), 0);
}

QTEST_MAIN(TestPaymentForm)
#include "tst_paymentform.moc"
