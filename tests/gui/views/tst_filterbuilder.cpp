#include "app/AppEnv.h"
#include "views/FilterFile.h"
#include "app/ObjectNames.h"
#include "i18n/ComponentTexts.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/FilterBinding.h"
#include "views/GridModel.h"
#include "views/FilterBuilderDialog.h"
#include "views/ViewConfig.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using O = FilterOperator;

// Typing as an input method commits it, so Chinese text reaches the edit too.
void type(QWidget *edit, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(edit, &event);
}

struct Fixture {
    TestBook book;
    ScriptedPrompts prompts;
    GridModel model;
    FilterBinding *binding = FilterBinding::of(&model);
    std::unique_ptr<FilterBuilderDialog> dialog;

    Fixture()
    {
        AppEnv::setToday(QDate(2014, 9, 18));
        const struct {
            const char16_t *name;
            double total;
            const char16_t *end;
        } rows[] = {
            {u"采购钢材", 6000, u"2014-09-30"},
            {u"采购水泥", 300, u"2014-08-15"},
            {u"销售钢材", 12000.5, u"2015-01-10"},
        };
        for (const auto &r : rows)
            book.addContract({{u"ContName"_s, QString::fromUtf16(r.name)}, {u"ContTotal"_s, r.total},
                {u"ContEnd"_s, QString::fromUtf16(r.end)}, {u"RangeEdit"_s, 0}});
        model.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
        model.setTableName(u"Contract"_s);
        model.open(book.db, {u"SELECT CI.* FROM Contract AS CI"_s, {}});
        open();
    }
    ~Fixture() { AppEnv::setToday(QDate()); }

    void open()
    {
        dialog = std::make_unique<FilterBuilderDialog>(binding);
        dialog->show();
    }
    template <typename T> T *find(const QString &name) const { return dialog->findChild<T *>(name); }
    template <typename T> QList<T *> all(const QString &name) const
    {
        QList<T *> out;
        // only the rows on show: replaced rows are deleted later
        for (T *w : dialog->findChildren<T *>(name))
            if (w->isVisibleTo(dialog.get()))
                out << w;
        return out;
    }
    void click(const QString &button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    void trigger(QToolButton *button, const QString &action)
    {
        QAction *a = button->menu()->findChild<QAction *>(action);
        QVERIFY2(a, qPrintable(action));
        a->trigger();
    }
    void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        emit box->activated(i);
    }
    // The condition row i: column and operator chosen, first value typed.
    void setCondition(int i, const QString &column, const QString &op, const QString &value = QString())
    {
        choose(all<QComboBox>(ObjectNames::cboxColumn).at(i), column);
        choose(all<QComboBox>(ObjectNames::cboxOperator).at(i), op);
        if (!value.isNull()) {
            QLineEdit *edit = all<QLineEdit>(u"edtValue1"_s).at(i);
            edit->clear();
            type(edit, value);
        }
    }
    int shown() const { return model.rowCount(); }
};

} // namespace

class TestFilterBuilder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { localizeComponentTexts(); }
    void textsFromComponentTexts();
    void applyKeepsDialogOpenOkCloses();
    void invalidValueIsReported();
    void groupsJoinsAndRemoval();
    void betweenAndListEditors();
    void dateColumnStartsToday();
    void clearAllRemovesFilter();
    void cancelKeepsAppliedFilter();
    void reopenShowsFilterInForce();
    void saveAndOpenFlt();
    void openRejectsForeignFilter_data();
    void openRejectsForeignFilter();
};

void TestFilterBuilder::textsFromComponentTexts()
{
    Fixture f;
    QCOMPARE(f.dialog->windowTitle(), u"过滤器创建器"_s);
    const QList<QPair<QString, QString>> buttons{{ObjectNames::btnOpen, u"打开..."_s}, {ObjectNames::btnSave, u"另存为..."_s},
        {ObjectNames::btnOK, u"确定"_s}, {ObjectNames::btnCancel, u"取消"_s}, {ObjectNames::btnApply, u"运用"_s},
        {ObjectNames::btnAddCondition, u"按键以增加一个新的条件"_s}};
    for (const auto &[name, text] : buttons)
        QCOMPARE(f.find<QPushButton>(name)->text(), text);
    QToolButton *root = f.find<QToolButton>(ObjectNames::btnRoot);
    QCOMPARE(root->text(), u"过滤"_s);
    QStringList items;
    for (QAction *a : root->menu()->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{u"增加条件"_s, u"增加组"_s, u"清除所有记录"_s}));
    QCOMPARE(f.find<QToolButton>(ObjectNames::btnJoin)->text(), u"与"_s);
    QStringList joins;
    for (QAction *a : f.find<QToolButton>(ObjectNames::btnJoin)->menu()->actions())
        joins << a->text();
    QCOMPARE(joins, (QStringList{u"与"_s, u"或"_s, u"非与"_s, u"非或"_s}));
    QCOMPARE(f.find<QLabel>(ObjectNames::lblGroup)->text(), u"运用于下列条件"_s);

    f.click(ObjectNames::btnAddCondition);
    QComboBox *op = f.all<QComboBox>(ObjectNames::cboxOperator).value(0);
    QVERIFY(op);
    QCOMPARE(op->itemText(0), u"等于"_s);
    QVERIFY(op->findText(u"包含"_s) >= 0);
    QCOMPARE(f.all<QLineEdit>(u"edtValue1"_s).at(0)->placeholderText(), u"<空>"_s);
}

void TestFilterBuilder::applyKeepsDialogOpenOkCloses()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同名称"_s, u"包含"_s, u"钢材"_s);
    f.click(ObjectNames::btnApply);
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.shown(), 2);
    QVERIFY(f.prompts.shown.isEmpty());

    f.click(ObjectNames::btnAddCondition);
    f.setCondition(1, u"合同总价"_s, u"大于"_s, u"10000"_s);
    QCOMPARE(f.shown(), 2); // not yet applied
    f.click(ObjectNames::btnOK);
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    QCOMPARE(f.shown(), 1);
    QCOMPARE(f.binding->displayText(), u"(合同名称 包含 '钢材') 与 (合同总价 大于 10000)"_s);
}

void TestFilterBuilder::invalidValueIsReported()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同总价"_s, u"小于"_s, u"abc"_s);
    f.click(ObjectNames::btnOK);
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.lastText(), u"无效的值: abc"_s);
    QCOMPARE(f.prompts.last()->caption, u"提示"_s);
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Warning);
    QVERIFY(!f.binding->isActive());
    QCOMPARE(f.shown(), 3);
}

void TestFilterBuilder::groupsJoinsAndRemoval()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同名称"_s, u"起始于"_s, u"销售"_s);
    f.trigger(f.find<QToolButton>(ObjectNames::btnRoot), ObjectNames::actAddGroup);
    QCOMPARE(f.all<QWidget>(ObjectNames::rowGroup).size(), 2);
    // the new group came with one condition: make it 合同总价 < 1000
    f.setCondition(1, u"合同总价"_s, u"小于"_s, u"1000"_s);
    // root: 与 -> 或
    f.trigger(f.all<QToolButton>(ObjectNames::btnJoin).at(0), u"actJoinor"_s);
    QCOMPARE(f.all<QToolButton>(ObjectNames::btnJoin).at(0)->text(), u"或"_s);
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 2); // 销售钢材 and 采购水泥

    // a second condition in the subgroup, joined by 非或 there
    QToolButton *groupMenu = nullptr;
    for (QToolButton *b : f.all<QToolButton>(ObjectNames::btnRow))
        if (b->parentWidget()->objectName() == ObjectNames::rowGroup)
            groupMenu = b;
    QVERIFY(groupMenu);
    f.trigger(groupMenu, ObjectNames::actAddCondition);
    f.setCondition(2, u"合同名称"_s, u"结束于"_s, u"钢材"_s);
    f.trigger(f.all<QToolButton>(ObjectNames::btnJoin).at(1), u"actJoinnotOr"_s);
    f.click(ObjectNames::btnApply);
    // 销售% or not(total < 1000 or name ends 钢材): 销售钢材 only
    QCOMPARE(f.shown(), 1);
    const FilterNode &root = f.dialog->filter().root();
    QCOMPARE(root.join, FilterBool::Or);
    QCOMPARE(root.items.size(), size_t(2));
    QCOMPARE(root.items[1].join, FilterBool::NotOr);
    QCOMPARE(root.items[1].items.size(), size_t(2));

    // remove the subgroup with its conditions
    for (QToolButton *b : f.all<QToolButton>(ObjectNames::btnRow))
        if (b->parentWidget()->objectName() == ObjectNames::rowGroup)
            groupMenu = b;
    f.trigger(groupMenu, ObjectNames::actRemoveRow);
    QCOMPARE(f.all<QWidget>(ObjectNames::rowGroup).size(), 1);
    QCOMPARE(f.all<QWidget>(ObjectNames::rowCondition).size(), 1);
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 1);
}

void TestFilterBuilder::betweenAndListEditors()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同总价"_s, u"介于"_s);
    QCOMPARE(f.all<QLineEdit>(u"edtValue2"_s).size(), 1);
    QCOMPARE(f.find<QLabel>(ObjectNames::lblAnd)->text(), u"与"_s);
    type(f.all<QLineEdit>(u"edtValue1"_s).at(0), u"13000"_s);
    type(f.all<QLineEdit>(u"edtValue2"_s).at(0), u"5000"_s);
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 2);

    f.setCondition(0, u"合同名称"_s, u"位于"_s);
    QVERIFY(f.all<QLineEdit>(u"edtValue1"_s).isEmpty());
    type(f.all<QLineEdit>(ObjectNames::edtValues).at(0), u"采购水泥; 销售钢材；无此合同"_s);
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 2);
    QCOMPARE(f.dialog->filter().root().items[0].values, (QStringList{u"采购水泥"_s, u"销售钢材"_s, u"无此合同"_s}));

    f.setCondition(0, u"合同名称"_s, u"空"_s);
    QVERIFY(f.all<QLineEdit>(u"edtValue1"_s).isEmpty());
    QVERIFY(f.all<QLineEdit>(ObjectNames::edtValues).isEmpty());
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 0);
}

void TestFilterBuilder::dateColumnStartsToday()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"截止日期"_s, u"大于"_s);
    const QList<QDateEdit *> dates = f.all<QDateEdit>(u"edtValue1"_s);
    QCOMPARE(dates.size(), 1);
    QCOMPARE(dates.at(0)->date(), QDate(2014, 9, 18));
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 2);
    dates.at(0)->setDate(QDate(2014, 12, 31));
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 1);
    f.setCondition(0, u"截止日期"_s, u"是上月"_s);
    QVERIFY(f.all<QDateEdit>(u"edtValue1"_s).isEmpty());
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 1); // 采购水泥, 2014-08-15
}

void TestFilterBuilder::clearAllRemovesFilter()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同名称"_s, u"包含"_s, u"水泥"_s);
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 1);
    f.trigger(f.find<QToolButton>(ObjectNames::btnRoot), ObjectNames::actClearAll);
    QVERIFY(f.all<QWidget>(ObjectNames::rowCondition).isEmpty());
    f.click(ObjectNames::btnOK);
    QCOMPARE(f.shown(), 3);
    QVERIFY(!f.binding->isActive());
    QVERIFY(!f.model.hasRowFilter());
}

void TestFilterBuilder::cancelKeepsAppliedFilter()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同名称"_s, u"包含"_s, u"水泥"_s);
    f.click(ObjectNames::btnApply);
    f.setCondition(0, u"合同名称"_s, u"包含"_s, u"钢材"_s);
    f.click(ObjectNames::btnCancel);
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(f.shown(), 1);
    QCOMPARE(f.binding->condition().root().items[0].values, QStringList{u"水泥"_s});
}

void TestFilterBuilder::reopenShowsFilterInForce()
{
    Fixture f;
    f.binding->apply(FilterCondition(FilterNode::condition(u"ContTotal"_s, O::GreaterEqual, {u"6000"_s})));
    f.open();
    QCOMPARE(f.all<QComboBox>(ObjectNames::cboxColumn).at(0)->currentText(), u"合同总价"_s);
    QCOMPARE(f.all<QComboBox>(ObjectNames::cboxOperator).at(0)->currentText(), u"大于等于"_s);
    QCOMPARE(f.all<QLineEdit>(u"edtValue1"_s).at(0)->text(), u"6000"_s);
}

void TestFilterBuilder::saveAndOpenFlt()
{
    Fixture f;
    f.click(ObjectNames::btnAddCondition);
    f.setCondition(0, u"合同名称"_s, u"匹配"_s, u"采购%"_s);
    const FilterCondition built = f.dialog->filter();

    const QString path = f.book.filePath(u"mine"_s); // no extension typed
    f.prompts.answer(path);
    f.click(ObjectNames::btnSave);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.at(0).kind, u"saveFile"_s);
    QCOMPARE(f.prompts.shown.at(0).caption, componentText("cxSFilterControlDialogSaveDialogCaption"));
    QVERIFY(QFile::exists(path + u".flt"_s));

    f.trigger(f.find<QToolButton>(ObjectNames::btnRoot), ObjectNames::actClearAll);
    f.prompts.cancel();
    f.click(ObjectNames::btnOpen); // cancelled: nothing changes
    QVERIFY(f.dialog->filter().isEmpty());

    f.prompts.answer(path + u".flt"_s);
    f.click(ObjectNames::btnOpen);
    QVERIFY(f.dialog->filter() == built);
    QCOMPARE(f.all<QLineEdit>(u"edtValue1"_s).at(0)->text(), u"采购%"_s);
    QVERIFY(!f.binding->isActive()); // opened, not yet applied
    f.click(ObjectNames::btnApply);
    QCOMPARE(f.shown(), 2);

    // a folder that cannot take the file
    f.prompts.answer(f.book.filePath(u"no/such/dir/x.flt"_s));
    f.click(ObjectNames::btnSave);
    QVERIFY(f.prompts.lastText().startsWith(u"不能创建文件“"_s));
    QCOMPARE(f.prompts.last()->icon, PromptIcon::Error);
}

void TestFilterBuilder::openRejectsForeignFilter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("field of another list")
        << FilterFile::toFlt(FilterCondition(FilterNode::condition(u"TrFact"_s, O::Greater, {u"1"_s})));
    QTest::newRow("not a filter") << QByteArray("hello");
}

void TestFilterBuilder::openRejectsForeignFilter()
{
    QFETCH(QByteArray, content);
    Fixture f;
    const QString path = f.book.filePath(u"foreign.flt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    f.prompts.answer(path);
    f.click(ObjectNames::btnOpen);
    QCOMPARE(f.prompts.lastText(), u"不能从数据源创建过滤器"_s);
    QVERIFY(f.dialog->filter().isEmpty());
}

QTEST_MAIN(TestFilterBuilder)
#include "tst_filterbuilder.moc"
