// A book opened read-only: it is shown and read, and no command offers to
// change it. 编辑 and a double click open the forms for reading.

#include "data/RecordLists.h"
#include "app/ObjectNames.h"
#include "views/PaymentToolBar.h"
#include "attachments/AttachmentCommands.h"
#include "attachments/AttachmentDialog.h"
#include "data/Db.h"
#include "records/ContractCommands.h"
#include "records/ContractForm.h"
#include "records/DictionaryDialog.h"
#include "records/PayPlanPanel.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QWheelEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
const ListQuery kAll = RecordLists::allContracts(100);

bool enabled(QWidget *w, const QString &name)
{
    auto *b = w->findChild<QPushButton *>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    return b->isEnabled();
}

// Contract A with a payment and an attachment, listed by the main window's
// lists over a second, read-only connection to the book.
struct Fixture {
    TestBook book;
    Db readOnly;
    QWidget window;
    std::unique_ptr<ContractLists> lists;
    std::unique_ptr<ContractCommands> commands;

    Fixture()
    {
        book.addContract(
            {{u"ID"_s, u"A"_s}, {u"ContName"_s, u"合同A"_s}, {u"ContNumber"_s, u"A-1"_s}, {u"ContAName"_s, u"甲"_s},
                {u"ContBName"_s, u"乙"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 1.0}, {u"RangeEdit"_s, 0}});
        book.db.exec(u"INSERT INTO Trade(ContID, TrFact, TrDate) VALUES('A', 10, '2024-02-02')"_s);
        book.db.exec(u"INSERT INTO Attachment(ContID, AttTitle, AttMode) VALUES('A', '图纸', 3)"_s);
        readOnly.open(book.path, Db::Mode::ReadOnly);
        lists = std::make_unique<ContractLists>(readOnly, &window);
        lists->buildColumns();
        commands = std::make_unique<ContractCommands>(
            readOnly, *lists, [] { return ContractForm::PresetGroup(); }, &window);
        window.resize(900, 600);
        lists->contractGrid()->setGeometry(0, 0, 900, 200);
        lists->tradeGrid()->setGeometry(0, 200, 900, 200);
        lists->attachGrid()->setGeometry(0, 400, 900, 200);
        window.show();
        lists->runContractQuery(kAll);
    }
    QString stored(const QString &sql) { return book.db.scalar(sql).toString(); }
};
} // namespace

class TestReadOnlyBook : public QObject {
    Q_OBJECT
private slots:
    void writeCommandsAreDisabled_data();
    void writeCommandsAreDisabled();
    void keysOfTheListsWriteNothing();
    void contractOpensForReading();
    void paymentOpensForReading();
    void formFieldsTakeNoTyping_data();
    void formFieldsTakeNoTyping();
    void attachmentOpensForReading();
    void dictionaryIsShownOnly();
};

void TestReadOnlyBook::writeCommandsAreDisabled_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("增加") << N::actContInsert << false;
    QTest::newRow("编辑 reads") << N::actContEdit << true;
    QTest::newRow("删除") << N::actContDelete << false;
    QTest::newRow("payment 增加") << N::actTrdInset << false;
    QTest::newRow("payment 编辑 reads") << N::actTrdEdit << true;
    QTest::newRow("payment 删除") << N::actTrdDelete << false;
    QTest::newRow("attachment 添加") << N::actAttAdd << false;
    QTest::newRow("attachment 删除") << N::actAttRemove << false;
    QTest::newRow("attachment 打开") << N::actAttOpen << true;
    QTest::newRow("attachment 另存为") << N::actAttSaveAs << true;
    QTest::newRow("设置查询 is stored in the book") << u"actContSetSeach"_s << false;
    QTest::newRow("payment 设置表格") << u"actTrdSetGrid"_s << false;
}

void TestReadOnlyBook::writeCommandsAreDisabled()
{
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    Fixture f;
    QVERIFY(f.readOnly.isReadOnly());
    QCOMPARE(f.lists->currentContractId(), u"A"_s);
    QAction *a = f.lists->action(action);
    for (QAction *c : {f.commands->insertAction(), f.commands->editAction(), f.commands->deleteAction()})
        if (c->objectName() == action)
            a = c;
    QVERIFY2(a, qPrintable(action));
    QCOMPARE(a->isEnabled(), enabled);
}

void TestReadOnlyBook::keysOfTheListsWriteNothing()
{
    Fixture f;
    ScriptedPrompts user;
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    for (DataGrid *grid : {f.lists->contractGrid(), f.lists->tradeGrid(), f.lists->attachGrid()}) {
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Delete);
        QTest::keyClick(grid, Qt::Key_Insert);
    }
    QCOMPARE(user.shown.size(), 0);
    QCOMPARE(f.stored(u"SELECT count(*) FROM Contract"_s).toInt(), 1);
    QCOMPARE(f.stored(u"SELECT count(*) FROM Trade"_s).toInt(), 1);
    QCOMPARE(f.stored(u"SELECT count(*) FROM Attachment"_s).toInt(), 1);
}

void TestReadOnlyBook::contractOpensForReading()
{
    Fixture f;
    ScriptedPrompts user;
    bool checked = false;
    f.commands->setFormHook([&checked](ContractForm &form) {
        onModal([&checked, &form](QWidget *dlg) {
            QCOMPARE(dlg, &form);
            QCOMPARE(form.nameEdit()->text(), u"合同A"_s);
            QVERIFY(!enabled(dlg, N::btnSaveClose));
            QVERIFY(!enabled(dlg, N::btnSaveAdd));
            QVERIFY(!form.paymentToolBar()->insertCommand()->isEnabled());
            QVERIFY(form.paymentToolBar()->editCommand()->isEnabled());
            QVERIFY(!form.paymentToolBar()->deleteCommand()->isEnabled());
            QVERIFY(!form.attachmentAddAction()->isEnabled());
            QVERIFY(!form.attachmentRemoveAction()->isEnabled());
            QVERIFY(form.attachmentOpenAction()->isEnabled());
            QVERIFY(!dlg->findChild<QWidget *>(N::btnClassView)->isEnabled());
            // Typing changes nothing that could be saved: no question on closing.
            form.nameEdit()->setText(u"改了"_s);
            form.save(RecordForm::AfterSave::Close);
            QVERIFY(form.isVisible());
            QTest::keyClick(dlg, Qt::Key_Escape);
            QVERIFY(!form.isVisible());
            checked = true;
        });
    });
    // A double click runs 编辑 as the command does.
    const QModelIndex cell = f.lists->contractGrid()->model()->index(0, 0);
    emit f.lists->contractGrid()->doubleClicked(cell);
    QVERIFY(checked);
    QCOMPARE(user.shown.size(), 0);
    QCOMPARE(f.stored(u"SELECT ContName FROM Contract"_s), u"合同A"_s);
}

void TestReadOnlyBook::paymentOpensForReading()
{
    Fixture f;
    ScriptedPrompts user;
    bool checked = false;
    onModal([&checked](QWidget *dlg) {
        QCOMPARE(dlg->objectName(), N::TfTradeInfo);
        QVERIFY(!enabled(dlg, N::btnSaveClose));
        QTest::keyClick(dlg, Qt::Key_Escape);
        checked = true;
    });
    f.lists->paymentEditAction()->trigger();
    QVERIFY(checked);
    QCOMPARE(user.shown.size(), 0);
}

void TestReadOnlyBook::formFieldsTakeNoTyping_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("contract") << N::TfContractInfo;
    QTest::newRow("payment") << N::TfTradeInfo;
}

// Every field of the forms refuses keys, the wheel and pasting alike; its
// text can still be selected and copied; Escape closes without a question.
void TestReadOnlyBook::formFieldsTakeNoTyping()
{
    QFETCH(QString, form);
    Fixture f;
    ScriptedPrompts user;
    bool checked = false;
    onModal([&checked](QWidget *dlg) {
        // The fields: every box outside the lists and the plan.
        QList<QWidget *> fields;
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(dlg) || w->objectName().isEmpty())
                continue;
            bool inList = false;
            for (QWidget *p = w->parentWidget(); p && p != dlg; p = p->parentWidget())
                inList = inList || qobject_cast<QAbstractItemView *>(p) || qobject_cast<PayPlanPanel *>(p);
            if (!inList && (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
                            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)))
                fields << w;
        }
        QVERIFY(fields.size() >= 8);
        auto textOf = [](QWidget *w) {
            if (auto *c = qobject_cast<QComboBox *>(w))
                return c->currentText();
            if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
                return s->text();
            if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                return m->toPlainText();
            return qobject_cast<QLineEdit *>(w)->text();
        };
        QApplication::clipboard()->setText(u"粘贴"_s);
        for (QWidget *w : fields) {
            const QString before = textOf(w);
            w->setFocus();
            QTest::keyClicks(w, u"12-3x"_s);
            for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Space})
                QTest::keyClick(w, Qt::Key(key));
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &wheel);
            QVERIFY2(textOf(w) == before, qPrintable(w->objectName() + u": "_s + textOf(w)));
        }
        // Selected and copied as ever.
        for (QWidget *w : fields) {
            auto *edit = qobject_cast<QLineEdit *>(w);
            if (!edit || edit->text().isEmpty())
                continue;
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), edit->text());
            break;
        }
        QTest::keyClick(dlg, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        checked = true;
    });
    if (form == N::TfContractInfo)
        f.commands->editAction()->trigger();
    else
        f.lists->paymentEditAction()->trigger();
    QVERIFY(checked);
    QCOMPARE(user.shown.size(), 0);
    QCOMPARE(f.stored(u"SELECT ContName || ContNumber || ContAName FROM Contract"_s), u"合同AA-1甲"_s);
    QCOMPARE(f.stored(u"SELECT TrFact || TrDate FROM Trade"_s), u"10.02024-02-02"_s);
}

void TestReadOnlyBook::attachmentOpensForReading()
{
    Fixture f;
    ScriptedPrompts user;
    AttachmentCommands commands(
        f.readOnly, [] { return u"A"_s; }, f.lists->attachGrid(), &f.window);
    commands.editOnDoubleClick();
    bool checked = false;
    onModal([&checked](QWidget *dlg) {
        auto *d = qobject_cast<AttachmentDialog *>(dlg);
        QVERIFY(d);
        QCOMPARE(d->titleEdit()->text(), u"图纸"_s);
        QVERIFY(d->titleEdit()->isReadOnly());
        QVERIFY(d->remarkEdit()->isReadOnly());
        QVERIFY(!d->okButton()->isEnabled());
        d->reject();
        checked = true;
    });
    emit f.lists->attachGrid()->doubleClicked(f.lists->attachGrid()->model()->index(0, 0));
    QVERIFY(checked);
    // The commands themselves refuse too, should anything call them.
    commands.remove();
    QCOMPARE(user.shown.size(), 0);
    QCOMPARE(f.stored(u"SELECT count(*) FROM Attachment"_s).toInt(), 1);
}

void TestReadOnlyBook::dictionaryIsShownOnly()
{
    Fixture f;
    ScriptedPrompts user;
    DictionaryDialog dlg(f.readOnly);
    dlg.setAskText([](const QString &, QWidget *) { return u"新项"_s; });
    QVERIFY(dlg.tree()->topLevelItemCount() > 0);
    for (const QString &name : {N::btnDictAdd, N::btnDictEdit, N::btnDictDelete})
        QVERIFY2(!enabled(&dlg, name), qPrintable(name));
    QVERIFY(enabled(&dlg, N::btnDictClose));
    dlg.tree()->setCurrentItem(dlg.tree()->topLevelItem(0)->child(0));
    QVERIFY(dlg.items()->count() > 0);
    dlg.addItem();
    QCOMPARE(user.shown.size(), 0);
    QCOMPARE(f.stored(u"SELECT count(*) FROM DICT WHERE Content = '新项'"_s).toInt(), 0);
}

QTEST_MAIN(TestReadOnlyBook)
#include "tst_readonlybook.moc"
