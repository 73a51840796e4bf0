#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "records/ContractForm.h"
#include "records/ContractStore.h"
#include "records/MoneyBox.h"
#include "records/PaymentForm.h"
#include "records/PaymentStore.h"
#include "support/FormInput.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QAccessible>
#include <QApplication>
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

// Reads the dialog the next save opens, then closes it with 确定.
void readOnModal(ShownDialog &shown)
{
    onModal([&shown](QWidget *dlg) {
        shown.name = dlg->objectName();
        if (auto *label = dlg->findChild<QLabel *>(N::lblChangedMeanwhile))
            shown.text = label->text();
        if (auto *table = dlg->findChild<QTableWidget *>(N::grdChangedMeanwhile)) {
            for (int c = 0; c < table->columnCount(); ++c)
                shown.headers << table->horizontalHeaderItem(c)->text();
            for (int r = 0; r < table->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->columnCount(); ++c)
                    cells << table->item(r, c)->text();
                shown.rows << cells.join(u'|');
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
    QVERIFY2(shown.text.startsWith(message), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(u"再次点击“保存”将保存您输入的内容"_s), qPrintable(shown.text));
    QCOMPARE(shown.headers, (QStringList{u"栏目"_s, u"您输入的"_s, u"其他用户保存的"_s}));
    QCOMPARE(shown.rows, rows);
    QCOMPARE(shown.unnamed, QStringList());
}
} // namespace

class TestChangedMeanwhileForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void contractFormShowsBothAndSavesOnPurpose();
    void contractChangedOutsideTheFields();
    void paymentFormShowsBothAndSavesOnPurpose();
};

void TestChangedMeanwhileForms::initTestCase()
{
    VESK_REQUIRE_SERVER();
    // Versions exist on server books only: every TestBook here is one.
    qputenv("VESK_TEST_DRIVER", "server");
    AppEnv::setToday(QDate(2024, 6, 30));
}

void TestChangedMeanwhileForms::contractFormShowsBothAndSavesOnPurpose()
{
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"采购合同"_s},
                                         {u"ContAName"_s, u"甲方"_s}, {u"ContBName"_s, u"乙方"_s},
                                         {u"ContBUser"_s, u"老李"_s}, {u"ContType"_s, u"收款"_s},
                                         {u"ContTotal"_s, 100.0}, {u"ContRemark"_s, u""_s}});
    ContractForm form(book.db);
    form.openEdit(id);
    form.show();

    // Another user saves a change while the form is open.
    const ContractRecord theirs = savedByAnotherUser<ContractStore>(book.path, id, [](ContractRecord &r) {
        r.name = u"乙改的名称"_s;
        r.total = 200.0;
        r.bUser = u"小王"_s;
    });

    typeText(child<QLineEdit>(&form, N::EdtContName), u"甲改的名称"_s);
    child<QPlainTextEdit>(&form, N::MemoContRemark)->setPlainText(u"甲的备注"_s);
    ShownDialog shown;
    readOnModal(shown);
    clickSave(&form);
    checkDialog(shown, kContractRefused,
                {u"合同名称|甲改的名称|乙改的名称"_s, u"合同金额|￥100.00|￥200.00"_s, u"乙方责任人|老李|小王"_s,
                 u"备注|甲的备注|（空）"_s});
    QVERIFY(user.shown.isEmpty());
    // Nothing written; the typed values stay.
    QCOMPARE(*ContractStore(book.db).load(id), theirs);
    QVERIFY(form.isVisible());
    QCOMPARE(form.mode(), int(RecordForm::EditMode));
    QCOMPARE(child<QLineEdit>(&form, N::EdtContName)->text(), u"甲改的名称"_s);
    QCOMPARE(form.totalBox()->text(), u"￥100.00"_s);
    QVERIFY(form.hasUnsavedChanges());

    // Saved again, what was typed replaces the other user's change.
    QCOMPARE(windowsOpenedBySave(&form), 0);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const ContractRecord back = *ContractStore(book.db).load(id);
    QCOMPARE(back.name, u"甲改的名称"_s);
    QCOMPARE(back.remark, u"甲的备注"_s);
    QCOMPARE(*back.total, 100.0);
    QCOMPARE(back.bUser, u"老李"_s);
}

void TestChangedMeanwhileForms::contractChangedOutsideTheFields()
{
    // Nothing the form shows differs: the message alone says it.
    TestBook book;
    ScriptedPrompts user;
    const QString id = book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"采购合同"_s},
                                         {u"ContAName"_s, u"甲方"_s}, {u"ContBName"_s, u"乙方"_s},
                                         {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 100.0}});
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

void TestChangedMeanwhileForms::paymentFormShowsBothAndSavesOnPurpose()
{
    TestBook book;
    ScriptedPrompts user;
    const QString c = book.addContract({{u"ContNumber"_s, u"HT-1"_s}});
    PaymentRecord p;
    p.contractId = c;
    p.remark = u"首付"_s;
    p.operatorName = appState().currentUser;
    p.fact = 10;
    const qint64 id = PaymentStore(book.db).insert(p);
    PaymentForm form(book.db);
    form.openEdit(id);
    form.show();

    const PaymentRecord theirs = savedByAnotherUser<PaymentStore>(book.path, id, [](PaymentRecord &p) {
        p.fact = 88;
        p.remark = u"乙的备注"_s;
    });

    typeText(form.factBox(), u"77.5"_s);
    ShownDialog shown;
    readOnModal(shown);
    clickSave(&form);
    checkDialog(shown, kPaymentRefused, {u"实收(付)金额|￥77.50|￥88.00"_s, u"备注|首付|乙的备注"_s});
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(*PaymentStore(book.db).load(id), theirs);
    QVERIFY(form.isVisible());

    QCOMPARE(windowsOpenedBySave(&form), 0);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const PaymentRecord back = *PaymentStore(book.db).load(id);
    QCOMPARE(back.fact, 77.5);
    QCOMPARE(back.remark, u"首付"_s);
}

QTEST_MAIN(TestChangedMeanwhileForms)
#include "tst_changedmeanwhile.moc"
