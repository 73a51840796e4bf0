#include "app/AppEnv.h"
#include "i18n/ComponentTexts.h"
#include "support/TestBook.h"
#include "views/FilterBinding.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using O = FilterOperator;

struct Fixture {
    TestBook book;
    GridModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    FilterBinding *binding = FilterBinding::of(&model);

    Fixture()
    {
        const struct {
            const char16_t *name;
            double total;
            const char16_t *end;
        } rows[] = {
            {u"采购钢材", 6000, u"2014-09-30"},
            {u"采购水泥", 300, u"2014-08-15"},
            {u"销售钢材", 12000.5, u"2015-01-10"},
            {u"服务", 7000, nullptr},
        };
        for (const auto &r : rows)
            book.addContract({{u"ContName"_s, QString::fromUtf16(r.name)}, {u"ContTotal"_s, r.total},
                {u"ContEnd"_s, r.end ? QVariant(QString::fromUtf16(r.end)) : QVariant()}, {u"RangeEdit"_s, 0}});
        model.setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
        model.setTableName(u"Contract"_s);
        model.open(book.db, {u"SELECT CI.* FROM Contract AS CI"_s, {}, u"ContName"_s});
    }

    QStringList shownNames() const
    {
        QStringList out;
        const int c = model.columnOfField(u"ContName"_s);
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.displayText(r, c);
        return out;
    }
    FilterCondition greaterThan(double total) const
    {
        return FilterCondition(FilterNode::condition(u"ContTotal"_s, O::Greater, {QString::number(total)}));
    }
};

} // namespace

class TestFilterBinding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { localizeComponentTexts(); }
    void offeredColumnsAndKinds();
    void applyFiltersLoadedRowsAndFooter();
    void stayOverReloadOfOtherFields();
    void rebuildingColumnsDropsFilter();
    void invalidFilterChangesNothing();
    void emptyFilterClears();
    void dateOperatorsUseAppToday();
};

void TestFilterBinding::offeredColumnsAndKinds()
{
    Fixture f;
    const QList<FilterColumn> cols = f.binding->columns();
    QCOMPARE(cols.size(), 28); // every seed column of Contract; not the hidden key
    auto find = [&](const QString &field) {
        for (const FilterColumn &c : cols)
            if (c.field == field)
                return c;
        return FilterColumn{};
    };
    QCOMPARE(find(u"ContName"_s).caption, u"合同名称"_s);
    QCOMPARE(find(u"ContName"_s).kind, FilterValueKind::Text);
    QCOMPARE(find(u"ContTotal"_s).kind, FilterValueKind::Number);
    QCOMPARE(find(u"ContEnd"_s).kind, FilterValueKind::Date); // plain editor, DATE column
    QCOMPARE(find(u"ContEnd"_s).source, f.model.rows().fieldIndex(u"ContEnd"_s));
    QVERIFY(find(u"ID"_s).field.isEmpty());
}

void TestFilterBinding::applyFiltersLoadedRowsAndFooter()
{
    Fixture f;
    QSignalSpy changed(f.binding, &FilterBinding::changed);
    const FilterCondition filter(FilterNode::group(FilterBool::And,
        {FilterNode::condition(u"ContName"_s, O::Contains, {u"钢材"_s}),
            FilterNode::condition(u"ContTotal"_s, O::Greater, {u"5000"_s})}));
    QString error;
    QVERIFY2(f.binding->apply(filter, &error), qPrintable(error));
    QCOMPARE(changed.size(), 1);
    QVERIFY(f.binding->isActive());
    QCOMPARE(f.shownNames(), (QStringList{u"采购钢材"_s, u"销售钢材"_s}));
    QCOMPARE(f.model.sourceRowCount(), 4);
    // the footer counts and sums only what passes
    QCOMPARE(f.model.footerText(f.model.columnOfField(u"ContName"_s)), u"2"_s);
    QCOMPARE(f.model.footerText(f.model.columnOfField(u"ContTotal"_s)), u"￥18,000.50"_s);
    QCOMPARE(f.binding->displayText(), u"(合同名称 包含 '钢材') 与 (合同总价 大于 5000)"_s);
    // sorting keeps the filter
    f.model.sort(f.model.columnOfField(u"ContTotal"_s), Qt::DescendingOrder);
    QCOMPARE(f.shownNames(), (QStringList{u"销售钢材"_s, u"采购钢材"_s}));
}

void TestFilterBinding::stayOverReloadOfOtherFields()
{
    Fixture f;
    QVERIFY(f.binding->apply(f.greaterThan(5000)));
    QCOMPARE(f.model.rowCount(), 3);
    f.book.addContract({{u"ContName"_s, u"新合同"_s}, {u"ContTotal"_s, 9000.0}, {u"RangeEdit"_s, 0}});
    f.model.reopen();
    QCOMPARE(f.model.rowCount(), 4);
    // rows of a statement with the fields in another order
    f.model.open(f.book.db, {u"SELECT ContTotal, ContEnd, ContName, ID FROM Contract"_s, {}, u"ContName"_s});
    QCOMPARE(f.shownNames(), (QStringList{u"新合同"_s, u"服务"_s, u"采购钢材"_s, u"销售钢材"_s}));
    QVERIFY(f.binding->isActive());
    // rows lacking the filtered field: the filter hides nothing
    f.model.open(f.book.db, {u"SELECT ID, ContName FROM Contract"_s, {}, u"ContName"_s});
    QCOMPARE(f.model.rowCount(), 5);
}

void TestFilterBinding::rebuildingColumnsDropsFilter()
{
    Fixture f;
    QVERIFY(f.binding->apply(f.greaterThan(5000)));
    QSignalSpy changed(f.binding, &FilterBinding::changed);
    f.model.setColumns(loadGridColumns(f.book.db, u"Contract"_s, u"con"_s));
    f.model.reopen();
    QCOMPARE(changed.size(), 1);
    QVERIFY(!f.binding->isActive());
    QCOMPARE(f.model.rowCount(), 4);
    QCOMPARE(f.binding->displayText(), u"无筛选"_s);
    QCOMPARE(FilterBinding::of(&f.model), f.binding);
}

void TestFilterBinding::invalidFilterChangesNothing()
{
    Fixture f;
    QVERIFY(f.binding->apply(f.greaterThan(5000)));
    QString error;
    QVERIFY(!f.binding->apply(FilterCondition(FilterNode::condition(u"ContTotal"_s, O::Less, {u"abc"_s})), &error));
    QCOMPARE(error, u"无效的值: abc"_s);
    QCOMPARE(f.model.rowCount(), 3);
    QCOMPARE(f.binding->condition(), f.greaterThan(5000));
}

void TestFilterBinding::emptyFilterClears()
{
    Fixture f;
    QVERIFY(f.binding->apply(f.greaterThan(5000)));
    QVERIFY(f.binding->apply(FilterCondition()));
    QVERIFY(!f.model.hasRowFilter());
    QCOMPARE(f.model.rowCount(), 4);
    QVERIFY(!f.binding->isActive());
}

void TestFilterBinding::dateOperatorsUseAppToday()
{
    Fixture f;
    AppEnv::setToday(QDate(2014, 9, 18));
    QVERIFY(f.binding->apply(FilterCondition(FilterNode::condition(u"ContEnd"_s, O::ThisMonth))));
    QCOMPARE(f.shownNames(), QStringList{u"采购钢材"_s});
    QVERIFY(f.binding->apply(FilterCondition(FilterNode::condition(u"ContEnd"_s, O::LastMonth))));
    QCOMPARE(f.shownNames(), QStringList{u"采购水泥"_s});
    AppEnv::setToday(QDate());
}

QTEST_GUILESS_MAIN(TestFilterBinding)
#include "tst_filterbinding.moc"
