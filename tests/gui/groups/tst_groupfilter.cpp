/*
 * Tests how GroupFilter turns a group-tree node into a ListQuery, and how GroupCommands passes
 * that query on when a node is selected. Each test builds its own TestBook database of contracts
 * and groups and runs the resulting statement through run(). It then compares the listed contract
 * names, the bound values and the exact SQL text. init() sets the state the code under test reads
 * from appState() and AppEnv before every test: access level 100, a 30-day reminder horizon and a
 * fixed today. The forNode and dueContracts calls pass those same values explicitly. Further tests
 * cover node counts shown in captions, which commands each node kind enables, and a fill below the
 * default access level.
 */
#include "core/groups/GroupFixture.h"
#include "app/AppEnv.h"
#include "app/AppState.h"
#include "groups/GroupCommands.h"
#include "groups/GroupFilter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using fixture::group;
using fixture::link;

namespace {
// Names of the contracts a statement lists, in list order.
QStringList run(Db &db, const ListQuery &q)
{
    Stmt st(db, q.fullSql());
    st.bindAll(q.values);
    // The column is found by name because the statements select CI.*, so its position depends on
    // the Contract table layout.
    int col = -1;
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == u"ContName"_s)
            col = c;
    QStringList names;
    // Names are collected in row order, which makes the result order meaningful only for queries
    // passed through ordered().
    while (st.step())
        names << st.text(col);
    return names;
}

// Takes the list by value and sorts the copy; used where the statement has no ORDER BY and the row
// order is not fixed.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The fixture of the user group cases:
//   1 销售 ─ 2 销售一组 ─ 3 销售二组
//          ├ 4 hidden (level 100) ─ 5 below hidden (level 0)
//          └ 6 NULL level
//   7 其它;  8 names itself as parent
void userBook(TestBook &book)
{
    Db &db = book.db;
    Transaction tx(db);
    // group(db, id, parent, name[, level]): parent 0 makes a top-level group.
    group(db, 1, 0, u"销售"_s);
    group(db, 2, 1, u"销售一组"_s);
    group(db, 3, 2, u"销售二组"_s);
    // Level 100 is not below the current level 100, so this group and everything under it,
    // including group 5 at level 0, drops out of group 1's list.
    group(db, 4, 1, u"隐藏"_s, 100);
    group(db, 5, 4, u"隐藏下"_s, 0);
    group(db, 6, 1, u"空级别"_s, QVariant());
    group(db, 7, 0, u"其它"_s);
    // Group 8 names itself as parent; c11 is linked to it and to group 7, yet group 7 still lists
    // c11 once.
    group(db, 8, 8, u"自己"_s);
    // Creates a contract with the given name, access level (RangeEdit) and registration date, then
    // links it to each group in the list.
    auto add = [&](const QString &name, const QVariant &level, const QVariant &reg, QList<int> groups) {
        const QString id = book.addContract({{u"ContName"_s, name}, {u"RangeEdit"_s, level}, {u"ContRegDate"_s, reg}});
        for (int g : groups)
            link(db, g, id);
    };
    add(u"c1"_s, 0, u"2014-01-01"_s, {1});
    add(u"c2"_s, 0, u"2014-03-01"_s, {2});
    add(u"c3"_s, 0, u"2014-02-01"_s, {3});
    add(u"c4"_s, 0, u"2014-01-02"_s, {4});
    add(u"c5"_s, 0, u"2014-01-03"_s, {5});
    add(u"c6"_s, 0, u"2014-01-04"_s, {6});
    // c7 has a NULL registration date and is linked to both groups 1 and 2, so it tests
    // de-duplication and NULLS LAST together.
    add(u"c7"_s, 0, QVariant(), {1, 2});
    // The time of day makes c8 the newest date, so it sorts first in every list that includes
    // group 2.
    add(u"c8"_s, 0, u"2014-05-01 10:00"_s, {4, 2});
    // Level 150 and the NULL level of c10 are both excluded at level 100, although each sits
    // directly in group 1.
    add(u"c9"_s, 150, u"2014-01-05"_s, {1});
    add(u"c10"_s, QVariant(), u"2014-01-06"_s, {1});
    add(u"c11"_s, 0, u"2014-01-07"_s, {7, 8});
    add(u"c12"_s, 99, u"2014-01-08"_s, {8});
    tx.commit();
}
} // namespace

class TestGroupFilter : public QObject {
    Q_OBJECT
private slots:
    void init();
    void userGroup_data();
    void userGroup();
    void everyVisibleDescendantListed();
    void systemNodes_data();
    void systemNodes();
    void dueCondition_data();
    void dueCondition();
    void statementsBindEveryValue();
    void itemText_data();
    void itemText();
    void selectionListsAndCounts();
    void commandsEnabledByKind_data();
    void commandsEnabledByKind();
    void otherAccessLevel();
};

void TestGroupFilter::init()
{
    // Runs before each test function, so changes made by a test, such as remindDay in
    // dueCondition, do not carry over.
    appState().currentLevel = 100;
    appState().settings.remindDay = 30;
    AppEnv::setToday(QDate(2014, 9, 18));
}

void TestGroupFilter::userGroup_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("expected"); // in list order
    // c8 is linked to a hidden group too, and listed for its visible one;
    // c7 is linked to a group and its subgroup, and listed once; NULL dates come last
    QTest::newRow("group with subgroups") << 1 << QStringList{u"c8"_s, u"c2"_s, u"c3"_s, u"c1"_s, u"c7"_s};
    QTest::newRow("middle group") << 2 << QStringList{u"c8"_s, u"c2"_s, u"c3"_s, u"c7"_s};
    QTest::newRow("leaf: its own contracts alone") << 3 << QStringList{u"c3"_s};
    QTest::newRow("other top-level group") << 7 << QStringList{u"c11"_s};
}

void TestGroupFilter::userGroup()
{
    QFETCH(int, id);
    QFETCH(QStringList, expected);
    TestBook book;
    userBook(book);
    GroupNodeData d;
    d.id = id;
    // ordered() adds "ContRegDate DESC NULLS LAST", which fixes the expected order.
    QCOMPARE(run(book.db, GroupFilter::ordered(GroupFilter::forNode(d, 100, 30, AppEnv::today()))), expected);
}

void TestGroupFilter::everyVisibleDescendantListed()
{
    // 300 descendants, each with a contract: a capped identifier list would drop some
    TestBook book;
    Transaction tx(book.db);
    group(book.db, 1, 0, u"root"_s);
    for (int i = 2; i <= 301; ++i) {
        // Groups 2..151 hang from the root, and each of 152..301 hangs from group i-150; for
        // example group 200's parent is 50. This gives two levels with 300 descendants.
        group(book.db, i, i <= 151 ? 1 : i - 150, u"g%1"_s.arg(i));
        link(book.db, i, book.addContract({{u"ContName"_s, u"k%1"_s.arg(i)}, {u"RangeEdit"_s, 0}}));
    }
    tx.commit();
    GroupNodeData d;
    d.id = 1;
    const QStringList names = run(book.db, GroupFilter::forNode(d, 100, 30, AppEnv::today()));
    QCOMPARE(names.size(), 300);
    QVERIFY(names.contains(u"k301"_s));
}

void TestGroupFilter::systemNodes_data()
{
    QTest::addColumn<QString>("top");
    // An empty item selects the top node; otherwise the item is searched for beneath that top
    // node.
    QTest::addColumn<QString>("item"); // empty: the top node itself
    QTest::addColumn<QStringList>("expected");
    const QStringList all{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    QTest::newRow("合同分类") << u"合同分类"_s << QString() << all;
    QTest::newRow("收付类型") << u"收付类型"_s << QString() << all;
    QTest::newRow("业务员 lists all within the level") << u"业务员"_s << QString() << all;
    QTest::newRow("执行情况") << u"执行情况"_s << QString() << all;
    // The item "00-收款" filters on ContType 收款, matching a and c; "hidden" (level 100) and "null
    // level" are left out.
    QTest::newRow("00-收款") << u"收付类型"_s << u"00-收款"_s << QStringList{u"a"_s, u"c"_s};
    QTest::newRow("01-执行中") << u"执行情况"_s << u"01-执行中"_s << QStringList{u"a"_s, u"b"_s};
    // The caption comes from the DICT row inserted below, so the apostrophe has to reach the
    // database as a bound value.
    QTest::newRow("item text with apostrophe") << u"业务员"_s << u"02-O'Brien"_s << QStringList{u"d"_s};
    // Due under a 30-day horizon from 2014-09-18: a ends 2014-10-01 and b has already ended; c is
    // 完成, d ends in 2015 and e has no end date.
    QTest::newRow("合同提醒") << u"合同提醒"_s << QString() << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("01-付款 under 合同提醒") << u"合同提醒"_s << u"01-付款"_s << QStringList{u"b"_s};
}

void TestGroupFilter::systemNodes()
{
    QFETCH(QString, top);
    QFETCH(QString, item);
    QFETCH(QStringList, expected);
    TestBook book;
    Transaction tx(book.db);
    // The doubled quote escapes the apostrophe inside the SQL literal.
    book.db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content,Taxis) VALUES('合同页面','业务员','O''Brien',0)"_s);
    auto add = [&](const char *name, const char *type, const char *state, const char *employee, const QVariant &end,
                   const QVariant &level) {
        book.addContract({{u"ContName"_s, QString::fromUtf8(name)}, {u"ContType"_s, QString::fromUtf8(type)},
                          {u"ContState"_s, QString::fromUtf8(state)}, {u"ContEmployee"_s, QString::fromUtf8(employee)},
                          {u"ContEnd"_s, end}, {u"RangeEdit"_s, level}});
    };
    add("a", "收款", "执行中", "张三", u"2014-10-01"_s, 0);
    add("b", "付款", "执行中", "李四", u"2014-01-01"_s, 0);
    add("c", "收款", "完成", "张三", u"2014-01-01"_s, 0);
    add("d", "其它", "未开始", "O'Brien", u"2015-01-01"_s, 99);
    add("e", "付款", "中止", "张三", QVariant(), 0);
    add("hidden", "收款", "执行中", "张三", u"2014-01-01"_s, 100);
    add("null level", "收款", "执行中", "张三", u"2014-01-01"_s, QVariant());
    tx.commit();

    GroupItemModel m;
    fixture::fillNow(m, book.db);
    // fixture::find looks up a node by caption, under index i when one is given.
    QModelIndex i = fixture::find(m, top);
    if (!item.isEmpty())
        i = fixture::find(m, item, i);
    QVERIFY(i.isValid());
    const ListQuery q = GroupFilter::forNode(m.node(i)->data, 100, 30, AppEnv::today());
    QCOMPARE(sorted(run(book.db, q)), expected);
}

void TestGroupFilter::dueCondition_data()
{
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("due");
    // 2014-09-18 plus 30 days is 2014-10-18; an end date of 10-17 falls before it and is due,
    // while 10-18 is not, so the bound is strict.
    QTest::newRow("ends in 29 days") << QVariant(u"执行中"_s) << QVariant(u"2014-10-17"_s) << 30 << true;
    QTest::newRow("ends in 30 days") << QVariant(u"执行中"_s) << QVariant(u"2014-10-18"_s) << 30 << false;
    QTest::newRow("ended long ago") << QVariant(u"执行中"_s) << QVariant(u"2014-01-01"_s) << 30 << true;
    // The time is disregarded: 10-17 18:00 counts as due, like a plain 10-17.
    QTest::newRow("end with a time of day") << QVariant(u"执行中"_s) << QVariant(u"2014-10-17 18:00"_s) << 30 << true;
    QTest::newRow("完成 never") << QVariant(u"完成"_s) << QVariant(u"2014-01-01"_s) << 30 << false;
    QTest::newRow("NULL state") << QVariant() << QVariant(u"2014-01-01"_s) << 30 << false;
    QTest::newRow("NULL end") << QVariant(u"执行中"_s) << QVariant() << 30 << false;
    QTest::newRow("horizon 0, ends in 29 days") << QVariant(u"执行中"_s) << QVariant(u"2014-10-17"_s) << 0 << false;
    // With horizon 0 the cut-off is today itself, so only an end date of yesterday or earlier
    // counts as due.
    QTest::newRow("horizon 0, ends today") << QVariant(u"执行中"_s) << QVariant(u"2014-09-18"_s) << 0 << false;
    QTest::newRow("horizon 0, ended yesterday") << QVariant(u"执行中"_s) << QVariant(u"2014-09-17"_s) << 0 << true;
    // 2014-09-24 is not before 09-18 plus 5 days (09-23), so it is not due.
    QTest::newRow("horizon 5") << QVariant(u"执行中"_s) << QVariant(u"2014-09-24"_s) << 5 << false;
}

void TestGroupFilter::dueCondition()
{
    QFETCH(QVariant, state);
    QFETCH(QVariant, end);
    QFETCH(int, days);
    QFETCH(bool, due);
    TestBook book;
    book.addContract({{u"ContName"_s, u"x"_s}, {u"ContState"_s, state}, {u"ContEnd"_s, end}, {u"RangeEdit"_s, 0},
                      {u"ContType"_s, u"收款"_s}});
    // The same expectation is checked twice: once from dueContracts directly, and once from the
    // query GroupCommands builds for the reminder row.
    QCOMPARE(run(book.db, GroupFilter::dueContracts(100, days, QDate(2014, 9, 18))).size(), due ? 1 : 0);
    // Set before selecting, so the command-built query uses this row's horizon rather than init's
    // 30.
    appState().settings.remindDay = days;
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    GroupCommands cmd(m, book.db);
    QSignalSpy requested(&cmd, &GroupCommands::listRequested);
    cmd.selectNode(m.topIndex(GroupTreeFill::rowRemind));
    // The first emission's first argument carries the ListQuery.
    QCOMPARE(run(book.db, requested.first().at(0).value<ListQuery>()).size(), due ? 1 : 0);
}

void TestGroupFilter::statementsBindEveryValue()
{
    GroupNodeData item;
    item.isSystem = true;
    item.kind = GroupKind::CashType;
    item.id = 105;
    item.caption = u"00-收款"_s;
    const ListQuery q = GroupFilter::forNode(item, 100, 30, QDate(2014, 9, 18));
    // The level and the item text are both placeholders, and the column goes through book_text
    // before the comparison.
    QCOMPARE(q.sql, u"select CI.* from Contract AS CI where ((CI.RangeEdit < ?) and (book_text(ContType) = ?))"_s);
    QCOMPARE(q.values, (QVariantList{100, u"收款"_s}));

    const ListQuery due = GroupFilter::dueContracts(100, 30, QDate(2014, 9, 18));
    QVERIFY(!due.sql.contains(u"'"_s));
    // Bound in this order: level, the excluded state 完成, the horizon as an SQLite date modifier,
    // and today.
    QCOMPARE(due.values, (QVariantList{100, u"完成"_s, u"-30 day"_s, u"2014-09-18"_s}));

    GroupNodeData user;
    user.id = 5;
    const ListQuery u = GroupFilter::forNode(user, 100, 30, QDate());
    QVERIFY(u.sql.startsWith(u"WITH RECURSIVE"_s));
    // A user-group query binds the group id, then the level twice.
    QCOMPARE(u.values, (QVariantList{5, 100, 100}));
    // ordered() leaves sql untouched and fills in orderBy; fullSql() joins the two with " ORDER BY
    // ".
    QCOMPARE(GroupFilter::ordered(u).fullSql(), u.sql + u" ORDER BY ContRegDate DESC NULLS LAST"_s);

    GroupNodeData unknown;
    unknown.isSystem = true;
    unknown.kind = GroupKind(42);
    // A system kind that forNode does not handle gives an empty query.
    QVERIFY(GroupFilter::forNode(unknown, 100, 30, QDate()).isEmpty());
}

void TestGroupFilter::itemText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"00-收款"_s << u"收款"_s;
    // Only the leading digits and the first hyphen are stripped, whatever the number of digits.
    QTest::newRow("three digits") << u"100-张三"_s << u"张三"_s;
    QTest::newRow("text with digits and hyphen") << u"01-2014-项目"_s << u"2014-项目"_s;
    // Nothing after the hyphen gives an empty string.
    QTest::newRow("empty item") << u"03-"_s << QString();
}

void TestGroupFilter::itemText()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QCOMPARE(GroupFilter::itemText(caption), text);
}

void TestGroupFilter::selectionListsAndCounts()
{
    TestBook book;
    userBook(book);
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    GroupCommands cmd(m, book.db);
    QSignalSpy requested(&cmd, &GroupCommands::listRequested);

    const QModelIndex sales = fixture::find(m, u"销售"_s);
    cmd.selectNode(sales);
    QCOMPARE(requested.count(), 1);
    const ListQuery q = requested.first().at(0).value<ListQuery>();
    QCOMPARE(q.orderBy, u"ContRegDate DESC NULLS LAST"_s);
    // The stored current query compares equal to forNode's result for the same node data and
    // settings.
    QCOMPARE(cmd.currentListQuery(), GroupFilter::forNode(m.node(sales)->data, 100, 30, AppEnv::today()));
    QCOMPARE(cmd.currentGroup().id, 1);
    QCOMPARE(cmd.currentGroup().caption, u"销售"_s);
    QVERIFY(!cmd.currentGroup().isSystem);
    QCOMPARE(sales.data(GroupItemModel::ImageIndexRole).toInt(), 2);

    const int rows = run(book.db, q).size();
    QCOMPARE(rows, 5);
    // The count is appended to the caption of the node that was selected when the list was
    // requested.
    cmd.setListedNodeCount(rows);
    QCOMPARE(sales.data().toString(), u"销售(5)"_s);

    // an empty list shows no number
    const QModelIndex other = fixture::find(m, u"其它"_s, m.groupRootIndex());
    cmd.selectNode(other);
    // Sets a count of 3 first, so the caption check below proves that a listed count of 0 replaces
    // it rather than leaving it unchanged.
    m.setCount(m.node(other), 3);
    cmd.setListedNodeCount(0);
    QCOMPARE(other.data().toString(), u"其它"_s);
    QCOMPARE(sales.data(GroupItemModel::ImageIndexRole).toInt(), 1);

    // a system node becomes the current group too
    cmd.selectNode(m.topIndex(GroupTreeFill::rowEmployee));
    QVERIFY(cmd.currentGroup().isSystem);
    QCOMPARE(cmd.currentGroup().caption, u"业务员"_s);

    // a refresh keeps the current group and statement; a count arriving for a node that is gone is dropped
    const ListQuery before = cmd.currentListQuery();
    // Refilling replaces the model's nodes, so the pending count of 9 belongs to a node that no
    // longer exists.
    fixture::fillNow(m, book.db);
    cmd.setListedNodeCount(9);
    QCOMPARE(cmd.currentListQuery(), before);
    QCOMPARE(cmd.currentGroup().caption, u"业务员"_s);
    QCOMPARE(m.topIndex(GroupTreeFill::rowEmployee).data().toString(), u"业务员"_s);

    cmd.selectNode(QModelIndex()); // no node: nothing happens
    // Three emissions in total: 销售, 其它 and 业务员; the refill and the invalid index add none.
    QCOMPARE(requested.count(), 3);
}

void TestGroupFilter::commandsEnabledByKind_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("addSub");
    QTest::newRow("user group") << u"销售"_s << QString() << true << true;
    QTest::newRow("合同分类") << u"合同分类"_s << QString() << false << true;
    QTest::newRow("收付类型") << u"收付类型"_s << QString() << false << false;
    QTest::newRow("item group") << u"00-张三"_s << u"业务员"_s << false << false;
}

void TestGroupFilter::commandsEnabledByKind()
{
    QFETCH(QString, node);
    QFETCH(QString, parent);
    QFETCH(bool, user);
    QFETCH(bool, addSub);
    TestBook book;
    group(book.db, 1, 0, u"销售"_s);
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    GroupCommands cmd(m, book.db);
    const QModelIndex p = parent.isEmpty() ? QModelIndex() : fixture::find(m, parent);
    cmd.selectNode(fixture::find(m, node, p));
    // The add, del, edit, up and down commands are enabled only for user groups; addSub is enabled
    // for user groups and 合同分类; refresh is always enabled.
    const GroupCommands::CommandState s = cmd.commandState();
    QCOMPARE(s.add, user);
    QCOMPARE(s.del, user);
    QCOMPARE(s.edit, user);
    QCOMPARE(s.up, user);
    QCOMPARE(s.down, user);
    QCOMPARE(s.addSub, addSub);
    QVERIFY(s.refresh);
}

void TestGroupFilter::otherAccessLevel()
{
    TestBook book;
    // The fourth argument is the group's own access level, checked against the fill level 50: A1
    // at 60 is hidden and A2 at 49 is shown.
    group(book.db, 1, 0, u"A"_s, 10);
    group(book.db, 2, 1, u"A1"_s, 60);
    group(book.db, 3, 1, u"A2"_s, 49);
    link(book.db, 2, book.addContract({{u"ContName"_s, u"in A1"_s}, {u"RangeEdit"_s, 0}}));
    link(book.db, 3, book.addContract({{u"ContName"_s, u"in A2"_s}, {u"RangeEdit"_s, 0}}));
    // Level 50 is not below 50, so this contract is never listed, not even from the root.
    link(book.db, 3, book.addContract({{u"ContName"_s, u"level 50"_s}, {u"RangeEdit"_s, 50}}));
    GroupItemModel m;
    // The third argument fills the tree at access level 50 instead of the current level.
    fixture::fillNow(m, book.db, 50);
    QCOMPARE(fixture::dump(m, m.groupRootIndex()), (QStringList{u"A"_s, u"  A2"_s}));
    GroupNodeData a;
    a.id = 1;
    QCOMPARE(run(book.db, GroupFilter::forNode(a, 50, 30, AppEnv::today())), QStringList{u"in A2"_s});
    GroupNodeData root;
    root.isSystem = true;
    root.kind = GroupKind::GroupRoot;
    // The root node still lists "in A1" even though its group is hidden at this level, while group
    // A's query does not.
    QCOMPARE(sorted(run(book.db, GroupFilter::forNode(root, 50, 30, AppEnv::today()))),
             (QStringList{u"in A1"_s, u"in A2"_s}));
}

QTEST_GUILESS_MAIN(TestGroupFilter)
#include "tst_groupfilter.moc"
