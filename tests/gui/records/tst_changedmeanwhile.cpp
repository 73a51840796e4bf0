#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentStore.h"
#include "data/Db.h"
#include "records/ChangedMeanwhileDialog.h"
#include "records/ContractForm.h"
#include "records/ContractStore.h"
#include "records/MoneyBox.h"
#include "records/PayPlanPanel.h"
#include "records/PaymentForm.h"
#include "records/PaymentStore.h"
#include "support/FormInput.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
const QString kContractRefused = u"合同没有保存：在您打开之后，其他用户已经修改了这份合同。"_s;
const QString kPaymentRefused = u"收付款记录没有保存：在您打开之后，其他用户已经修改了这条记录。"_s;

// Another user, on a connection of their own to the book, changes the record and saves it.
template <class Store> auto savedByAnotherUser(const QString &book, const auto &key, auto edit)
{
    Db other;
    other.open(book);
    auto theirs = *Store(other).load(key);
    edit(theirs);
    if (!Store(other).update(theirs))
        qFatal("the other user's save found no row");
    return theirs;
}

void clickSave(QWidget *form) { QTest::mouseClick(child<QPushButton>(form, N::btnSaveClose), Qt::LeftButton); }

// Clicks 保存并关闭 where the save must open no window; returns how many it
// opened (each closed again, so that a fault fails the test instead of
// leaving it waiting).
int windowsOpenedBySave(QWidget *form)
{
    int opened = 0;
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            ++opened;
            w->close();
        }
    });
    guard.start();
    clickSave(form);
    return opened;
}

// What the refusal dialog showed; read before it is closed, checked after.
struct ShownDialog {
    QString name;
    QString text;
    QStringList headers;
    QStringList rows; // "栏目|您输入的|其他用户保存的"
    QStringList unnamed; // controls a screen reader could not name
};

// Reads the dialog the next save opens, chooses in every row which value
// stays (`keepStored`: the other user's), then closes it with 确定.
void readOnModal(ShownDialog &shown, bool keepStored)
{
    onModal([&shown, keepStored](QWidget *dlg) {
        shown.name = dlg->objectName();
        if (auto *label = dlg->findChild<QLabel *>(N::lblChangedMeanwhile))
            shown.text = label->text();
        if (auto *table = dlg->findChild<QTableWidget *>(N::grdChangedMeanwhile)) {
            for (int c = 0; c < table->columnCount(); ++c)
                shown.headers << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 3; ++c)
                    cells << table->item(r, c)->text();
                shown.rows << cells.join(u'|');
                auto *choice = qobject_cast<QComboBox *>(table->cellWidget(r, 3));
                QVERIFY(choice);
                QCOMPARE(choice->currentText(), u"您输入的"_s);
                if (keepStored) {
                    // Chosen from the keyboard, as a screen-reader user would.
                    choice->setFocus();
                    QTest::keyClick(choice, Qt::Key_Down);
                    QCOMPARE(choice->currentText(), u"其他用户保存的"_s);
                }
            }
        }
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            if (w->focusPolicy() == Qt::NoFocus || !w->isVisible())
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            if (!iface || iface->text(QAccessible::Name).isEmpty())
                shown.unnamed << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        }
        auto *buttons = dlg->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

void checkDialog(const ShownDialog &shown, const QString &message, const QStringList &rows)
{
    QCOMPARE(shown.name, N::dlgChangedMeanwhile);
    QCOMPARE(shown.text, message + u'\n' + ChangedMeanwhileDialog::conflictAdvice());
    QCOMPARE(shown.headers, (QStringList{u"栏目"_s, u"您输入的"_s, u"其他用户保存的"_s, u"保留"_s}));
    QCOMPARE(shown.rows, rows);
    QCOMPARE(shown.unnamed, QStringList());
}

// The contract of every case: B (the form) and A (another connection) both start from it.
QString addContract(TestBook &book)
{
    return book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"采购合同"_s},
                             {u"ContAName"_s, u"甲方"_s}, {u"ContBName"_s, u"乙方"_s},
                             {u"ContBUser"_s, u"老李"_s}, {u"ContType"_s, u"收款"_s},
                             {u"ContTotal"_s, 1000.0}, {u"ContRemark"_s, u""_s}});
}
} // namespace

class TestChangedMeanwhileForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contractTakesInTheOtherUsersChange();
    void contractConflictDecidedByTheUser_data();
    void contractConflictDecidedByTheUser();
    void contractChangedOutsideTheFields();
    void paymentMergedFieldByField_data();
    void paymentMergedFieldByField();
    void installmentChangedMeanwhile_data();
    void installmentChangedMeanwhile();
    void attachmentChangedMeanwhile();
};

void TestChangedMeanwhileForms::initTestCase()
{
    VESK_REQUIRE_SERVER();
    // Versions exist on server books only: every TestBook here is one.
    qputenv("VESK_TEST_DRIVER", "server");
    AppEnv::setToday(QDate(2024, 6, 30));
}

void TestChangedMeanwhileForms::contractTakesInTheOtherUsersChange()
{
    // B changes only 备注 and 合同乙方, A only 合同金额: nothing conflicts.
    TestBook book;
    ScriptedPrompts user;
    const QString id = addContract(book);
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();

    const ContractRecord theirs =
        savedByAnotherUser<ContractStore>(book.path, id, [](ContractRecord &r) { r.total = 3000.0; });

    typeText(child<QLineEdit>(&form, N::EdtContBName), u"乙改的乙方"_s);
    child<QPlainTextEdit>(&form, N::MemoContRemark)->setPlainText(u"乙的备注"_s);
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QCOMPARE(user.texts(), QStringList{kContractRefused + u'\n' + ChangedMeanwhileDialog::mergedAdvice()});
    QCOMPARE(user.last()->icon, PromptIcon::Warning);
    // Nothing written yet; the form holds A's amount beside B's fields.
    QCOMPARE(*ContractStore(book.db).load(id), theirs);
    QVERIFY(form.isVisible());
    QCOMPARE(form.totalBox()->amount().value, std::optional(3000.0));
    QCOMPARE(child<QLineEdit>(&form, N::EdtContBName)->text(), u"乙改的乙方"_s);
    QVERIFY(form.hasUnsavedChanges());

    // Saved again over the new version: both users' changes are kept.
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QCOMPARE(user.texts().size(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const ContractRecord back = *ContractStore(book.db).load(id);
    QCOMPARE(back.total, std::optional(3000.0));
    QCOMPARE(back.bName, u"乙改的乙方"_s);
    QCOMPARE(back.remark, u"乙的备注"_s);
    QCOMPARE(back.name, u"采购合同"_s);
}

void TestChangedMeanwhileForms::contractConflictDecidedByTheUser_data()
{
    QTest::addColumn<bool>("keepStored");
    QTest::newRow("keeps what B typed") << false;
    QTest::newRow("keeps what A saved") << true;
}

void TestChangedMeanwhileForms::contractConflictDecidedByTheUser()
{
    QFETCH(bool, keepStored);
    TestBook book;
    ScriptedPrompts user;
    const QString id = addContract(book);
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();

    savedByAnotherUser<ContractStore>(book.path, id, [](ContractRecord &r) {
        r.name = u"甲改的名称"_s;
        r.total = 3000.0;
    });

    typeText(child<QLineEdit>(&form, N::EdtContName), u"乙改的名称"_s);
    child<QPlainTextEdit>(&form, N::MemoContRemark)->setPlainText(u"乙的备注"_s);
    ShownDialog shown;
    readOnModal(shown, keepStored);
    clickSave(&form);
    // Only the field both changed is asked about.
    checkDialog(shown, kContractRefused, {u"合同名称|乙改的名称|甲改的名称"_s});
    QVERIFY(user.shown.isEmpty());
    const QString chosen = keepStored ? u"甲改的名称"_s : u"乙改的名称"_s;
    QCOMPARE(child<QLineEdit>(&form, N::EdtContName)->text(), chosen);
    QCOMPARE(form.totalBox()->amount().value, std::optional(3000.0));

    QCOMPARE(windowsOpenedBySave(&form), 0);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const ContractRecord back = *ContractStore(book.db).load(id);
    QCOMPARE(back.name, chosen);
    QCOMPARE(back.total, std::optional(3000.0));
    QCOMPARE(back.remark, u"乙的备注"_s);
}

void TestChangedMeanwhileForms::contractChangedOutsideTheFields()
{
    // Nothing the form shows differs: the message alone says it.
    TestBook book;
    ScriptedPrompts user;
    const QString id = addContract(book);
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();
    Db other;
    other.open(book.path);
    other.exec(u"UPDATE Contract SET RangeEdit = 1 WHERE ID = ?"_s, {id});
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QCOMPARE(user.texts().size(), 1);
    QVERIFY2(user.lastText().startsWith(kContractRefused + u'\n'), qPrintable(user.lastText()));
    QCOMPARE(user.last()->icon, PromptIcon::Warning);
    QVERIFY(form.isVisible());
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QCOMPARE(user.texts().size(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestChangedMeanwhileForms::paymentMergedFieldByField_data()
{
    QTest::addColumn<bool>("bothChangeFact");
    QTest::addColumn<bool>("keepStored");
    QTest::newRow("A's 发票金额 taken in") << false << false;
    QTest::newRow("实收 both changed, B's kept") << true << false;
    QTest::newRow("实收 both changed, A's kept") << true << true;
}

void TestChangedMeanwhileForms::paymentMergedFieldByField()
{
    QFETCH(bool, bothChangeFact);
    QFETCH(bool, keepStored);
    TestBook book;
    ScriptedPrompts user;
    const QString c = book.addContract({{u"ContNumber"_s, u"HT-1"_s}});
    PaymentRecord p;
    p.contractId = c;
    p.remark = u"首付"_s;
    p.operatorName = appState().currentUser;
    p.invoice = 1000;
    p.fact = 10;
    const qint64 id = PaymentStore(book.db).insert(p);
    PaymentForm form(book.db);
    form.openEdit(id);
    form.show();

    const PaymentRecord theirs = savedByAnotherUser<PaymentStore>(book.path, id, [&](PaymentRecord &p) {
        p.invoice = 3000;
        if (bothChangeFact)
            p.fact = 88;
    });

    child<QPlainTextEdit>(&form, N::MemoTrRemark)->setPlainText(u"乙的备注"_s);
    if (bothChangeFact)
        typeText(form.factBox(), u"77.5"_s);
    if (bothChangeFact) {
        ShownDialog shown;
        readOnModal(shown, keepStored);
        clickSave(&form);
        checkDialog(shown, kPaymentRefused, {u"实收(付)金额|￥77.50|￥88.00"_s});
        QVERIFY(user.shown.isEmpty());
    } else {
        QCOMPARE(windowsOpenedBySave(&form), 0);
        QCOMPARE(user.texts(), QStringList{kPaymentRefused + u'\n' + ChangedMeanwhileDialog::mergedAdvice()});
    }
    QCOMPARE(*PaymentStore(book.db).load(id), theirs);
    QVERIFY(form.isVisible());
    QCOMPARE(form.invoiceBox()->amount().value, std::optional(3000.0));

    const qsizetype told = user.texts().size();
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QCOMPARE(user.texts().size(), told);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const PaymentRecord back = *PaymentStore(book.db).load(id);
    QCOMPARE(back.invoice, 3000.0);
    QCOMPARE(back.remark, u"乙的备注"_s);
    QCOMPARE(back.fact, !bothChangeFact ? 10.0 : keepStored ? 88.0 : 77.5);
}

void TestChangedMeanwhileForms::installmentChangedMeanwhile_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("changed") << false;
    QTest::newRow("deleted") << true;
}

void TestChangedMeanwhileForms::installmentChangedMeanwhile()
{
    // A changes or deletes an installment B changed since A's list was read:
    // refused, said, and the list shows B's installment.
    QFETCH(bool, removing);
    TestBook book;
    ScriptedPrompts user;
    const QString id = addContract(book);
    const qint64 planId = PayPlanStore(book.db).add({0, id, QDate(2024, 7, 1), 500, u"首期"_s, {}});
    PayPlanPanel panel(book.db);
    panel.setContract(id, true);
    panel.show();
    savedByAnotherUser<PayPlanStore>(book.path, planId, [](PlanInstallment &p) { p.amount = 800; });

    panel.table()->setCurrentCell(0, 0);
    QString message;
    if (removing) {
        user.answer(true);
        panel.deleteCommand()->trigger();
        message = u"收付款计划没有删除：在您打开之后，其他用户已经修改了这一期计划。"_s;
    } else {
        onModal([](QWidget *dlg) {
            child<QLineEdit>(dlg, N::EdtPlanRemark)->setText(u"甲的备注"_s);
            dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        panel.editCommand()->trigger();
        message = u"收付款计划没有保存：在您打开之后，其他用户已经修改了这一期计划。"_s;
    }
    QCOMPARE(user.lastText(), message + u'\n' + PayPlanPanel::rereadAdvice());
    QCOMPARE(user.last()->icon, PromptIcon::Warning);
    const PlanInstallment stored = *PayPlanStore(book.db).load(planId);
    QCOMPARE(stored.amount, 800.0);
    QCOMPARE(stored.remark, u"首期"_s);
    QCOMPARE(panel.shown().size(), 1);
    QCOMPARE(panel.table()->item(0, 1)->text(), u"￥800.00"_s);
}

void TestChangedMeanwhileForms::attachmentChangedMeanwhile()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = addContract(book);
    const QString file = book.filePath(u"deal.doc"_s);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    qint64 attId = 0;
    QVERIFY(AttachmentStore(book.db).add({id, file, u"合同原件"_s, u""_s, AttachmentMode::InBook}, &attId).ok());
    AttachmentDialog dialog(book.db, attId);
    dialog.show();
    {
        Db other;
        other.open(book.path);
        AttachmentStore theirs(other);
        QVERIFY(theirs.updateText(attId, u"乙的标题"_s, u"乙的备注"_s, theirs.load(attId)->version).ok());
    }

    typeText(dialog.titleEdit(), u"甲的标题"_s);
    dialog.okButton()->click();
    QCOMPARE(user.texts(),
             QStringList{u"附件没有保存：在您打开之后，其他用户已经修改了这个附件。\n"_s + AttachmentDialog::rereadAdvice()});
    // Read again: the other user's title and remark are shown, nothing of A's written.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.titleEdit()->text(), u"乙的标题"_s);
    QCOMPARE(dialog.remarkEdit()->toPlainText(), u"乙的备注"_s);
    QCOMPARE(AttachmentStore(book.db).load(attId)->title, u"乙的标题"_s);

    // Typed again, saved over the version now shown.
    typeText(dialog.titleEdit(), u"甲的标题"_s);
    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(user.texts().size(), 1);
    const AttachmentRecord back = *AttachmentStore(book.db).load(attId);
    QCOMPARE(back.title, u"甲的标题"_s);
    QCOMPARE(back.remark, u"乙的备注"_s);
}

QTEST_MAIN(TestChangedMeanwhileForms)
#include "tst_changedmeanwhile.moc"
