/*
 * Exercises the data-dictionary dialog against a seeded test book: its category tree, adding,
 * changing and deleting items, how a new item ranks in the contract form's drop-downs, reading an
 * older book that holds GBK bytes, what happens with nothing selected or a failed write, the input
 * box on its own, and label colours under a light-text style sheet. Each test builds its own
 * TestBook and a ScriptedPrompts, and user.shown or user.texts() then show every message the code
 * put up. Where the real input box is not under test, setAskText replaces it with a callback;
 * where it is, onModal answers it through its widgets.
 */
#include "data/Db.h"
#include "records/AddDictionaryDialog.h"
#include "records/ContractForm.h"
#include "records/DictionaryDialog.h"
#include "records/DictionaryStore.h"
#include "records/PaymentForm.h"
#include "records/SuggestionCache.h"
#include "app/ObjectNames.h"
#include "support/OnModal.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// Reads each row's text in display order, so a whole list can be compared in one QCOMPARE; an
// empty list gives an empty QStringList.
QStringList texts(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Searches the whole tree for an exact match, since categories sit under an area node; making it
// current is what fills the item list and the header.
void selectCategory(DictionaryDialog &dlg, const QString &category)
{
    const auto found = dlg.tree()->findItems(category, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    dlg.tree()->setCurrentItem(found.first());
}

// Looks the button up by object name among w's descendants and clicks it, so the dialog's own
// click handler runs as it would for a user.
void click(QWidget *w, const QString &name) { QTest::mouseClick(w->findChild<QPushButton *>(name), Qt::LeftButton); }

// The real input box, answered through its widgets: type the text and press Enter.
} // namespace

// Each slot builds a fresh book, so no test sees another's rows.
class TestDictionary : public QObject {
    Q_OBJECT
private slots:
    void treeOfSeededBook();
    void addChangeDelete();
    void newItemsComeFirstInTheForms();
    void olderBookGivesTheSameChoices();
    void nothingSelected();
    void failedWriteKeepsList();
    void inputBox_data();
    void inputBox();
    void bandTextStaysDarkUnderLightSkinText();
};

void TestDictionary::treeOfSeededBook()
{
    TestBook book;
    ScriptedPrompts user;
    DictionaryDialog dlg(book.db);
    QCOMPARE(dlg.objectName(), N::TFDict);
    QCOMPARE(dlg.windowTitle(), u"数据字典"_s);
    QCOMPARE(dlg.tree()->topLevelItemCount(), 1);
    QTreeWidgetItem *area = dlg.tree()->topLevelItem(0);
    QCOMPARE(area->text(0), u"合同页面"_s);
    QStringList categories;
    for (int i = 0; i < area->childCount(); ++i)
        categories << area->child(i)->text(0);
    QCOMPARE(categories, (QStringList{u"执行情况"_s, u"收付类型"_s, u"币种"_s, u"支付方式"_s, u"责任部门"_s,
                                      u"业务员"_s, u"合同审核人"_s}));
    QVERIFY(dlg.items()->count() == 0);
    // Picking the area node rather than a category puts the area's name in the header but leaves
    // category() empty.
    dlg.tree()->setCurrentItem(area);
    QCOMPARE(dlg.header()->text(), u"合同页面"_s);
    QVERIFY(dlg.category().isEmpty());
    selectCategory(dlg, u"币种"_s);
    QCOMPARE(dlg.header()->text(), u"币种"_s);
    // The seeded currencies, in the order the dialog lists them.
    QCOMPARE(texts(dlg.items()), (QStringList{u"人民币"_s, u"美元"_s, u"欧元"_s, u"港币"_s}));
}

void TestDictionary::addChangeDelete()
{
    TestBook book;
    ScriptedPrompts user;
    DictionaryDialog dlg(book.db);
    dlg.show();
    selectCategory(dlg, u"业务员"_s);
    // 增加 through the real input box.
    onModal([](QWidget *box) {
        QCOMPARE(box->objectName(), N::TFAddDict);
        auto *edit = box->findChild<QLineEdit *>(N::edtInput);
        QVERIFY(edit->text().isEmpty());
        edit->setText(u"  王'五 50%  "_s);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // The callback is registered before the click because the box blocks inside the click until it
    // is answered.
    click(&dlg, N::btnDictAdd);
    QCOMPARE(texts(dlg.items()), (QStringList{u"张三"_s, u"李四"_s, u"王'五 50%"_s}));
    // An item added through the dialog gets no Taxis, stored as NULL; newItemsComeFirstInTheForms
    // relies on that.
    QVERIFY(book.db.scalar(u"SELECT Taxis FROM DICT WHERE Content=?"_s, {u"王'五 50%"_s}).isNull());

    // 修改 at once, without reopening.
    dlg.items()->item(2)->setSelected(true);
    QStringList asked;
    // The callback receives the selected item's current text as its initial value and returns the
    // replacement.
    dlg.setAskText([&asked](const QString &initial, QWidget *) {
        asked << initial;
        return u"王五"_s;
    });
    click(&dlg, N::btnDictEdit);
    QCOMPARE(asked, QStringList{u"王'五 50%"_s});
    QCOMPARE(texts(dlg.items()), (QStringList{u"张三"_s, u"李四"_s, u"王五"_s}));
    // A count of exactly one shows the row was updated rather than a second one inserted.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM DICT WHERE SortSmName='业务员' AND Content='王五'"_s).toInt(), 1);

    // Two selected: 修改 does nothing; 删除 removes both, without a question.
    dlg.items()->item(0)->setSelected(true);
    // Items 0 and 2 are now both selected, so change must not ask; asked stays at its one earlier
    // entry.
    click(&dlg, N::btnDictEdit);
    QCOMPARE(asked.size(), 1);
    click(&dlg, N::btnDictDelete);
    QCOMPARE(texts(dlg.items()), QStringList{u"李四"_s});
    QCOMPARE(book.db.scalar(u"SELECT group_concat(Content) FROM DICT WHERE SortSmName='业务员'"_s).toString(),
             u"李四"_s);
    // Nothing was shown through the prompts, so the two-item delete asked no confirmation.
    QVERIFY(user.shown.isEmpty());
}

void TestDictionary::newItemsComeFirstInTheForms()
{
    TestBook book;
    ScriptedPrompts user;
    {
        DictionaryDialog dlg(book.db);
        dlg.setAskText([](const QString &, QWidget *) { return u"新币"_s; });
        selectCategory(dlg, u"币种"_s);
        dlg.addItem();
        QCOMPARE(texts(dlg.items()).last(), u"新币"_s); // last in the dialog
    }
    ContractForm form(book.db);
    form.openNew();
    auto *money = form.findChild<QComboBox *>(N::cboxContMoneyType);
    QCOMPARE(money->itemText(0), u"新币"_s); // first in the form: no Taxis
    // Five is the four seeded currencies plus the one added, so the new item appears once.
    QCOMPARE(money->count(), 5);
}

namespace {
// Every list a user picks from, as the forms and the dialog show it.
QMap<QString, QStringList> choicesOf(Db &db)
{
    QMap<QString, QStringList> out;
    // Copies a drop-down's entries in order.
    auto items = [](QComboBox *box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    ContractForm contract(db);
    contract.openNew();
    // The form's suggestion boxes rely on SuggestionCache; wait up to QTest's default five
    // seconds, and on timeout only warn, so the comparisons below show what is missing.
    if (!QTest::qWaitFor([&] { return SuggestionCache::of(db)->isReady(); }))
        qWarning("the suggestion lists were not read in time");
    // Only widgets named with the "cbox" prefix count as drop-downs.
    for (QComboBox *box : contract.findChildren<QComboBox *>())
        if (box->objectName().startsWith(u"cbox"_s))
            out.insert(box->objectName(), items(box));
    for (QLineEdit *edit : contract.findChildren<QLineEdit *>()) {
        // Only "Edt" line edits that carry a completer count as suggestion boxes; their entries
        // are read from column 0 of the completer's model.
        if (!edit->objectName().startsWith(u"Edt"_s) || !edit->completer())
            continue;
        QStringList list;
        const QAbstractItemModel *m = edit->completer()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            list << m->index(r, 0).data().toString();
        out.insert(edit->objectName(), list);
    }
    PaymentForm payment(db);
    // The payment form is opened with an empty argument, and only its two drop-downs are taken.
    payment.openNew(QString());
    for (const QString &name : {N::cboxTrCash, N::cboxTrEmployee})
        out.insert(name, items(payment.findChild<QComboBox *>(name)));
    DictionaryDialog dlg(db);
    QTreeWidgetItem *area = dlg.tree()->topLevelItem(0);
    // The area check covers a tree with no top-level item; the "字典/" prefix keeps category keys
    // apart from widget names.
    for (int i = 0; area && i < area->childCount(); ++i) {
        dlg.tree()->setCurrentItem(area->child(i));
        out.insert(u"字典/"_s + area->child(i)->text(0), texts(dlg.items()));
    }
    return out;
}
} // namespace

// An older book holds its texts as GBK bytes; it offers the same choices as
// its UTF-8 twin, and an item added to it joins the rows it already has.
void TestDictionary::olderBookGivesTheSameChoices()
{
    ScriptedPrompts user;
    TestBook twin(u"twin.vsk"_s);
    TestBook older(u"older.vsk"_s);
    // Both books get the same contracts and dictionary item before one is converted, so the
    // encoding is their only difference.
    for (TestBook *book : {&twin, &older}) {
        book->addContract({{u"ContName"_s, u"北京办公楼租赁"_s}, {u"ContAName"_s, u"Beta 公司"_s},
                           {u"ContAUser"_s, u"周"_s}, {u"ContBUser"_s, u"吴"_s}});
        book->addContract({{u"ContName"_s, u"安装工程"_s}, {u"ContAName"_s, u"alpha 公司"_s}});
        book->addContract({{u"ContName"_s, u"采购合同"_s}, {u"ContBName"_s, u"乙方"_s}});
        DictionaryStore(book->db).add(u"合同页面"_s, u"业务员"_s, u"王五"_s);
    }
    // Only the older book's stored texts become GBK bytes; the twin stays UTF-8.
    older.convertTextsToGbk();
    // Written by this version into the older book: the same texts in UTF-8.
    older.addContract({{u"ContName"_s, u"采购合同"_s}, {u"ContAUser"_s, u"周"_s}});
    // The twin gets the same contract in UTF-8 as well, so both books again hold matching data.
    twin.addContract({{u"ContName"_s, u"采购合同"_s}, {u"ContAUser"_s, u"周"_s}});

    const QMap<QString, QStringList> expected = choicesOf(twin.db);
    // The added 王五 comes first, ahead of the seeded names, as no Taxis puts it.
    QCOMPARE(expected.value(N::cboxContEmployee), (QStringList{u"王五"_s, u"张三"_s, u"李四"_s}));
    QCOMPARE(expected.value(N::cboxTrCash).size(), 6);
    QCOMPARE(expected.value(u"字典/币种"_s), (QStringList{u"人民币"_s, u"美元"_s, u"欧元"_s, u"港币"_s}));
    // Each text once, in pinyin order (an, bei, cai), whatever the bytes.
    QCOMPARE(expected.value(N::EdtContName), (QStringList{u"安装工程"_s, u"北京办公楼租赁"_s, u"采购合同"_s}));
    QCOMPARE(expected.value(N::EdtContAUser), QStringList{u"周"_s});
    // 7 + 7 + 2 + 7 = 23 keys, so a missing or extra list fails here even before the item-by-item
    // comparison.
    QCOMPARE(expected.size(), 7 + 7 + 2 + 7); // drop-downs, suggestion boxes, payment drop-downs, categories
    // The older book's lists, read through the same forms and dialog, must equal the twin's key
    // for key.
    const QMap<QString, QStringList> olderChoices = choicesOf(older.db);
    // The same, short GBK texts that are valid UTF-8 as well included
    // ("支票" is D6 A7 C6 B1, "֧Ʊ" in UTF-8).
    QCOMPARE(olderChoices, expected);

    // Added through the dialog, the item stands with the older rows.
    DictionaryDialog dlg(older.db);
    dlg.setAskText([](const QString &, QWidget *) { return u"赵六"_s; });
    selectCategory(dlg, u"业务员"_s);
    dlg.addItem();
    // The new item follows the three already in the category, whatever bytes they are stored as.
    QCOMPARE(texts(dlg.items()), (QStringList{u"王五"_s, u"张三"_s, u"李四"_s, u"赵六"_s}));
    // The store reads the category as four rows, so the new row joined the older ones and no
    // second category was made.
    QCOMPARE(DictionaryStore(older.db).contents(u"合同页面"_s, u"业务员"_s).size(), 4);
    QVERIFY(user.shown.isEmpty());
}

void TestDictionary::nothingSelected()
{
    TestBook book;
    ScriptedPrompts user;
    DictionaryDialog dlg(book.db);
    int asked = 0;
    dlg.setAskText([&asked](const QString &, QWidget *) {
        ++asked;
        return u"x"_s;
    });
    // Add asks even with no category but stores nothing; change and delete, with no item selected,
    // do not ask at all.
    dlg.addItem(); // no category: asks, writes nothing
    dlg.changeItem();
    dlg.deleteItems();
    QCOMPARE(asked, 1);
    // 28 is the row count the book starts with, so nothing was written.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM DICT"_s).toInt(), 28);
}

void TestDictionary::failedWriteKeepsList()
{
    TestBook book;
    ScriptedPrompts user;
    // The triggers abort any insert and any delete of 美元 with the given message, so the dialog's
    // error text must carry the database's own text.
    book.db.exec(u"CREATE TRIGGER held BEFORE DELETE ON DICT WHEN old.Content = '美元' "
                 "BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s);
    book.db.exec(u"CREATE TRIGGER held2 BEFORE INSERT ON DICT BEGIN SELECT RAISE(ABORT, 'database is locked'); END"_s);
    DictionaryDialog dlg(book.db);
    dlg.setAskText([](const QString &, QWidget *) { return u"新"_s; });
    selectCategory(dlg, u"币种"_s);
    dlg.addItem();
    QCOMPARE(user.texts(), QStringList{u"增加数据项失败。\ndatabase is locked"_s});
    dlg.items()->item(0)->setSelected(true);
    dlg.items()->item(1)->setSelected(true);
    // 人民币 could be deleted alone but 美元 cannot; the unchanged list and row count show the delete
    // is all or nothing.
    dlg.deleteItems();
    QCOMPARE(user.lastText(), u"删除数据项失败，没有删除任何数据项。\ndatabase is locked"_s);
    QCOMPARE(texts(dlg.items()), (QStringList{u"人民币"_s, u"美元"_s, u"欧元"_s, u"港币"_s}));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM DICT"_s).toInt(), 28);
}

void TestDictionary::inputBox_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result");
    // Four cases: text is trimmed; only spaces gives an empty result; cancel gives an empty
    // result; closing the window returns the initial text unchanged.
    QTest::newRow("ok trims") << u"a"_s << u"  新 项  "_s << u"ok"_s << u"新 项"_s;
    QTest::newRow("blank gives nothing") << u"a"_s << u"   "_s << u"ok"_s << QString();
    QTest::newRow("cancel") << u"a"_s << u"b"_s << u"cancel"_s << QString();
    QTest::newRow("close box keeps initial") << u"a"_s << u"b"_s << u"close"_s << u"a"_s;
}

void TestDictionary::inputBox()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, result);
    // The initial text fills the input field before anything is typed.
    AddDictionaryDialog box(initial);
    QCOMPARE(box.windowTitle(), u"新增数据项"_s);
    QCOMPARE(box.input()->text(), initial);
    box.show();
    box.input()->setText(typed);
    // Choose OK, Cancel, or close(), which acts like the window's close button.
    if (how == u"ok"_s)
        click(&box, N::btnOk);
    else if (how == u"cancel"_s)
        click(&box, N::btnCancel);
    else
        box.close();
    QCOMPARE(box.result(), result);
}

// A dark skin writes light text everywhere; the top band is painted light regardless.
void TestDictionary::bandTextStaysDarkUnderLightSkinText()
{
    TestBook book;
    // An application-wide sheet sets white text on every widget; the two band labels must still
    // read black.
    qApp->setStyleSheet(u"QWidget { color: white; }"_s);
    // The guard clears the sheet when the test returns, also after a failed QCOMPARE, so later
    // tests are not skinned.
    const auto unskin = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    DictionaryDialog dlg(book.db);
    dlg.show();
    int seen = 0;
    for (QLabel *l : dlg.findChildren<QLabel *>()) {
        if (l->text() == u"基本数据配置窗口"_s || l->text().startsWith(u"左边为分类选择"_s)) {
            QCOMPARE(l->palette().color(QPalette::WindowText), QColor(Qt::black));
            ++seen;
        }
    }
    // Counting both labels makes the test fail if either is not found, rather than passing with no
    // label checked.
    QCOMPARE(seen, 2);
}

// Creates the application object and runs the slots in order.
QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
