#include "core/groups/GroupFixture.h"
#include "app/AppState.h"
#include "groups/GroupCommands.h"
#include "groups/GroupStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using fixture::dump;
using fixture::find;
using fixture::group;
using fixture::link;

namespace {
QString row(Db &db, int id)
{
    return db.scalar(u"SELECT PID||','||ClassSort||','||Caption||','||RangeRefer FROM ClassView WHERE ID=?"_s, {id})
        .toString();
}

int groupCount(Db &db) { return db.scalar(u"SELECT count(*) FROM ClassView"_s).toInt(); }

// A model filled from the book with the commands on top, checked by the model tester.
struct Tree {
    explicit Tree(Db &db) : cmd(model, db) { fixture::fillNow(model, db); }
    GroupItemModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    GroupCommands cmd;
    QModelIndex at(const QString &text, const QString &under = QString()) const
    {
        return find(model, text, under.isEmpty() ? QModelIndex() : find(model, under));
    }
    QStringList groups() const { return dump(model, model.groupRootIndex()); }
};

std::unique_ptr<QMimeData> contractMime(const QStringList &ids)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(kContractIdsMime), ids.join(u'\n').toUtf8());
    return mime;
}
} // namespace

class TestGroupCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusals_data();
    void refusals();
    void untimedZeroStillCountsDown();
    void addGroupAfterFocused();
    void addSubGroup_data();
    void addSubGroup();
    void cancelledOrEmptyNameChangesNothing_data();
    void cancelledOrEmptyNameChangesNothing();
    void identifierAllocation();
    void deleteGroupWithHiddenSubgroups();
    void deleteRollsBackOnFailure();
    void renameRewritesGroupTexts();
    void renameToSameNameWritesNothing();
    void renameRollsBackOnFailure();
    void moveUpAndDown();
    void moveStoresTheShownOrder_data();
    void moveStoresTheShownOrder();
    void moveRenumberRollsBackOnFailure();
    void ctrlMoveAtEdgesDoesNothing();
    void rangeIsForAdministrators();
    void dropGroup_data();
    void dropGroup();
    void dropGroupOnLowerRowTarget();
    void dropContracts();
    void dropContractsRefusedAndRolledBack();
    void commandsDisabledWhileFilling();
    void readOnlyBookIsNeverChanged();
    void groupDeletedElsewhereRefusesWrites();

private:
    ScriptedPrompts *m_user = nullptr;
};

void TestGroupCommands::init()
{
    appState().currentLevel = 100;
    appState().settings.dlgCloseTime = 7;
}

void TestGroupCommands::refusals_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("node"); // empty: nothing focused
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("timed");
    const QString none = u"当前没有选中任何分组!"_s;
    QTest::newRow("add, no focus") << u"add"_s << QString() << none << true;
    QTest::newRow("add on 合同分类") << u"add"_s << u"合同分类"_s << u"系统分组不能添加子分组"_s << true;
    QTest::newRow("addSub, no focus") << u"addSub"_s << QString() << none << true;
    QTest::newRow("addSub on item group") << u"addSub"_s << u"00-收款"_s << u"系统分组不能添加子分组"_s << true;
    QTest::newRow("del, no focus") << u"del"_s << QString() << none << true;
    QTest::newRow("del system group") << u"del"_s << u"00-收款"_s << u"系统分组不能进行删除操作!"_s << true;
    QTest::newRow("del with children")
        << u"del"_s << u"收付类型"_s << u"当前分组下有子分组,请先删除子分组再进行删除操作."_s << false;
    QTest::newRow("del user group with children")
        << u"del"_s << u"A"_s << u"当前分组下有子分组,请先删除子分组再进行删除操作."_s << false;
    QTest::newRow("edit, no focus") << u"edit"_s << QString() << none << true;
    QTest::newRow("edit system group") << u"edit"_s << u"00-张三"_s << u"系统分组不能进行编辑操作"_s << true;
    QTest::newRow("up, no focus") << u"up"_s << QString() << none << true;
    QTest::newRow("up system group") << u"up"_s << u"合同提醒"_s << u"系统分组不能进行移动操作"_s << true;
    QTest::newRow("down, no focus") << u"down"_s << QString() << none << true;
    QTest::newRow("down system group") << u"down"_s << u"业务员"_s << u"系统分组不能进行移动操作"_s << true;
}

void TestGroupCommands::refusals()
{
    QFETCH(QString, command);
    QFETCH(QString, node);
    QFETCH(QString, text);
    QFETCH(bool, timed);
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"A1"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    const QModelIndex i = node.isEmpty() ? QModelIndex() : t.at(node);
    QVERIFY(node.isEmpty() || i.isValid());
    const QStringList before = dump(t.model);
    if (command == u"add"_s)
        t.cmd.addGroup(i);
    else if (command == u"addSub"_s)
        t.cmd.addSubGroup(i);
    else if (command == u"del"_s)
        t.cmd.deleteGroup(i);
    else if (command == u"edit"_s)
        t.cmd.editGroup(i);
    else if (command == u"up"_s)
        t.cmd.moveUp(i);
    else
        t.cmd.moveDown(i);
    QCOMPARE(user.texts(), QStringList{text});
    QCOMPARE(user.last()->kind, u"message"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Warning);
    QCOMPARE(user.last()->caption, timed ? u"提示"_s : QString());
    QCOMPARE(user.last()->timedSeconds, timed ? 7 : 0);
    QCOMPARE(dump(t.model), before);
    QCOMPARE(groupCount(book.db), 2);
}

void TestGroupCommands::untimedZeroStillCountsDown()
{
    appState().settings.dlgCloseTime = 0;
    TestBook book;
    Tree t(book.db);
    ScriptedPrompts user;
    t.cmd.addGroup(QModelIndex());
    QCOMPARE(user.last()->timedSeconds, 10);
}

void TestGroupCommands::addGroupAfterFocused()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    group(book.db, 5, 1, u"A1"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"O'Neil"_s);
    const QModelIndex a1 = t.at(u"A1"_s);
    t.cmd.selectNode(a1);
    t.cmd.addGroup(a1);
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(user.last()->kind, u"input"_s);
    QCOMPARE(user.last()->caption, u"添加新分组输入窗口"_s);
    QCOMPARE(user.last()->text, u"请输入新的分组名称"_s);
    // next sibling of the focused node; ClassSort = ID; level 0; apostrophes stored as typed
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"  A1"_s, u"  O'Neil"_s, u"B"_s}));
    QCOMPARE(row(book.db, 6), u"1,6,O'Neil,0"_s);
    QCOMPARE(book.db.scalar(u"SELECT RCount IS NULL AND ImageIndex IS NULL FROM ClassView WHERE ID=6"_s).toInt(), 1);
    const GroupNode *n = t.model.node(t.at(u"O'Neil"_s));
    QCOMPARE(n->data.id, 6);
    QCOMPARE(n->data.image, TreeImage::UserGroup);
    QCOMPARE(n->data.count, 0);
    QVERIFY(!n->data.isSystem);
    QCOMPARE(n->data.kind, GroupKind::UserGroup);
    QCOMPARE(t.model.focusedIndex(), t.at(u"A1"_s)); // the focus did not move
    // the next refresh orders it by its ClassSort, the largest
    group(book.db, 7, 1, u"A0"_s, 0, 0);
    fixture::fillNow(t.model, book.db);
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"  A0"_s, u"  A1"_s, u"  O'Neil"_s, u"B"_s}));
}

void TestGroupCommands::addSubGroup_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("below 合同分类") << u"合同分类"_s << 0 << QStringList{u"A"_s, u"  A1"_s, u"新分组"_s};
    QTest::newRow("below a collapsed group") << u"A"_s << 1 << QStringList{u"A"_s, u"  A1"_s, u"  新分组"_s};
}

void TestGroupCommands::addSubGroup()
{
    QFETCH(QString, focus);
    QFETCH(int, pid);
    QFETCH(QStringList, expected);
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"A1"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"新分组"_s);
    t.cmd.addSubGroup(t.at(focus));
    QCOMPARE(user.last()->caption, u"添加新分组输入窗口"_s);
    QCOMPARE(user.last()->text, u"请输入新的子分组名称"_s);
    QCOMPARE(t.groups(), expected);
    QCOMPARE(row(book.db, 3), u"%1,3,新分组,0"_s.arg(pid));
}

void TestGroupCommands::cancelledOrEmptyNameChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("add cancelled") << u"add"_s << true;
    QTest::newRow("add empty") << u"add"_s << false;
    QTest::newRow("addSub cancelled") << u"addSub"_s << true;
    QTest::newRow("addSub empty") << u"addSub"_s << false;
    QTest::newRow("edit cancelled") << u"edit"_s << true;
    QTest::newRow("edit empty") << u"edit"_s << false;
}

void TestGroupCommands::cancelledOrEmptyNameChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(bool, cancel);
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    if (cancel)
        user.cancel();
    else
        user.answer(QString());
    const QModelIndex a = t.at(u"A"_s);
    if (command == u"add"_s)
        t.cmd.addGroup(a);
    else if (command == u"addSub"_s)
        t.cmd.addSubGroup(a);
    else
        t.cmd.editGroup(a);
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(t.groups(), QStringList{u"A"_s});
    QCOMPARE(row(book.db, 1), u"0,1,A,0"_s);
    QCOMPARE(groupCount(book.db), 1);
}

void TestGroupCommands::identifierAllocation()
{
    TestBook book;
    QCOMPARE(GroupStore::allocateId(book.db), 1);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"first"_s);
    t.cmd.addSubGroup(t.model.groupRootIndex());
    QCOMPARE(row(book.db, 1), u"0,1,first,0"_s);
    group(book.db, 5, 0, u"five"_s);
    QCOMPARE(GroupStore::allocateId(book.db), 6);
    book.db.exec(u"DELETE FROM ClassView WHERE ID=5"_s);
    QCOMPARE(GroupStore::allocateId(book.db), 2); // the largest is reused
    group(book.db, -4, 0, u"negative"_s);
    book.db.exec(u"DELETE FROM ClassView WHERE ID=1"_s);
    QCOMPARE(GroupStore::allocateId(book.db), 1); // never 0 or below
}

void TestGroupCommands::deleteGroupWithHiddenSubgroups()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"hidden"_s, 100);
    group(book.db, 3, 2, u"below hidden"_s, 0);
    group(book.db, 4, 0, u"B"_s);
    const QString cid = book.addContract({{u"ContName"_s, u"x"_s}, {u"ContClassView"_s, u"A"_s}});
    link(book.db, 1, cid);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(false);
    t.cmd.deleteGroup(t.at(u"A"_s));
    QCOMPARE(user.last()->kind, u"askYesNo"_s);
    QCOMPARE(user.last()->text, u"你确认要删除 A"_s);
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Question);
    QCOMPARE(groupCount(book.db), 4);

    user.answer(true);
    t.cmd.deleteGroup(t.at(u"A"_s));
    QCOMPARE(t.groups(), QStringList{u"B"_s});
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ID) FROM ClassView"_s).toString(), u"4"_s);
    // links and group texts stay
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassRecord"_s).toInt(), 1);
    QCOMPARE(book.db.scalar(u"SELECT ContClassView FROM Contract"_s).toString(), u"A"_s);
}

void TestGroupCommands::deleteRollsBackOnFailure()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"hidden"_s, 100);
    group(book.db, 3, 2, u"deep"_s, 100);
    book.db.exec(u"CREATE TRIGGER no_del BEFORE DELETE ON ClassView WHEN old.ID = 3 BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(true);
    t.cmd.deleteGroup(t.at(u"A"_s));
    QCOMPARE(user.last()->kind, u"message"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QVERIFY(user.lastText().contains(u"kept"_s));
    QCOMPARE(groupCount(book.db), 3);
    QCOMPARE(t.groups(), QStringList{u"A"_s});
}

void TestGroupCommands::renameRewritesGroupTexts()
{
    TestBook book;
    Transaction tx(book.db);
    group(book.db, 1, 0, u"销售"_s);
    group(book.db, 2, 1, u"销售二组"_s);
    const QString both = book.addContract({{u"ContName"_s, u"both"_s}, {u"ContClassView"_s, u"销售/销售二组"_s}});
    const QString empty = book.addContract({{u"ContName"_s, u"empty"_s}, {u"ContClassView"_s, QVariant()}});
    const QString other = book.addContract({{u"ContName"_s, u"other"_s}, {u"ContClassView"_s, u"销售/销售二组"_s}});
    link(book.db, 1, both);
    link(book.db, 2, both);
    link(book.db, 1, empty);
    link(book.db, 1, empty); // a doubled link
    link(book.db, 2, other);
    link(book.db, 1, u"gone"_s); // its contract no longer exists
    tx.commit();
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"销售部"_s);
    t.cmd.editGroup(t.at(u"销售"_s));
    QCOMPARE(user.last()->caption, u"编辑分组"_s);
    QCOMPARE(user.last()->text, u"请输入新的分组名称"_s);
    QCOMPARE(t.groups(), (QStringList{u"销售部"_s, u"  销售二组"_s}));
    QCOMPARE(row(book.db, 1), u"0,1,销售部,0"_s);
    auto text = [&](const QString &id) {
        return book.db.scalar(u"SELECT ContClassView FROM Contract WHERE ID=?"_s, {id}).toString();
    };
    QCOMPARE(text(both), u"销售部/销售二组"_s);
    QCOMPARE(text(empty), u"销售部"_s);
    QCOMPARE(text(other), u"销售/销售二组"_s); // not linked to the renamed group
    QCOMPARE(GroupStore::renameInGroupText(u"a/b/a"_s, u"a"_s, u"c"_s), u"c/b/c"_s);
}

void TestGroupCommands::renameToSameNameWritesNothing()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    book.db.exec(u"CREATE TRIGGER no_upd BEFORE UPDATE ON ClassView BEGIN SELECT RAISE(ABORT, 'written'); END"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"A"_s);
    t.cmd.editGroup(t.at(u"A"_s));
    QCOMPARE(user.shown.size(), 1); // the input box only: no error
}

void TestGroupCommands::renameRollsBackOnFailure()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    const QString cid = book.addContract({{u"ContName"_s, u"x"_s}, {u"ContClassView"_s, u"A"_s}});
    link(book.db, 1, cid);
    book.db.exec(u"CREATE TRIGGER no_upd BEFORE UPDATE ON Contract BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(u"B"_s);
    t.cmd.editGroup(t.at(u"A"_s));
    QVERIFY(user.lastText().contains(u"locked"_s));
    QCOMPARE(row(book.db, 1), u"0,1,A,0"_s);
    QCOMPARE(t.groups(), QStringList{u"A"_s});
}

void TestGroupCommands::moveUpAndDown()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s, 0, 10);
    group(book.db, 2, 0, u"B"_s, 0, 20);
    group(book.db, 3, 0, u"C"_s, 0, 30);
    group(book.db, 4, 2, u"B1"_s, 0, 1);
    Tree t(book.db);
    ScriptedPrompts user;
    const QPersistentModelIndex b = t.at(u"B"_s);
    t.cmd.moveUp(b);
    QCOMPARE(t.groups(), (QStringList{u"B"_s, u"  B1"_s, u"A"_s, u"C"_s}));
    QCOMPARE(row(book.db, 2), u"0,10,B,0"_s);
    QCOMPARE(row(book.db, 1), u"0,20,A,0"_s);
    t.cmd.moveDown(b);
    t.cmd.moveDown(b);
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"C"_s, u"B"_s, u"  B1"_s}));
    QVERIFY(user.shown.isEmpty());
    // the order shown is the order a refresh reads back
    fixture::fillNow(t.model, book.db);
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"C"_s, u"B"_s, u"  B1"_s}));
}

void TestGroupCommands::moveStoresTheShownOrder_data()
{
    QTest::addColumn<QVariantList>("sorts");  // ClassSort of the top-level groups A, B, C, ... (IDs 1, 2, 3, ...)
    QTest::addColumn<QVariantList>("levels"); // their RangeRefer
    QTest::addColumn<QString>("before"); // "add": N added after A; "drop": X (under A, ClassSort 0) dropped on 合同分类
    QTest::addColumn<QString>("moved");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("shown");
    const QVariantList zeros{0, 0, 0, 0};
    QTest::newRow("in order: plain swap")
        << QVariantList{10, 20, 30} << zeros << QString() << u"C"_s << true << QStringList{u"A"_s, u"C"_s, u"B"_s};
    QTest::newRow("equal values") << QVariantList{5, 5, 5} << zeros << QString() << u"C"_s << true
                                  << QStringList{u"A"_s, u"C"_s, u"B"_s};
    QTest::newRow("NULL values") << QVariantList{QVariant(), QVariant(), 3} << zeros << QString() << u"A"_s << false
                                 << QStringList{u"B"_s, u"A"_s, u"C"_s};
    QTest::newRow("added since the refresh, moved over")
        << QVariantList{1, 2, 3} << zeros << u"add"_s << u"B"_s << true << QStringList{u"A"_s, u"B"_s, u"N"_s, u"C"_s};
    QTest::newRow("added since the refresh, moved itself")
        << QVariantList{1, 2, 3} << zeros << u"add"_s << u"N"_s << false << QStringList{u"A"_s, u"B"_s, u"N"_s, u"C"_s};
    QTest::newRow("dropped since the refresh")
        << QVariantList{1, 2, 3} << zeros << u"drop"_s << u"X"_s << true << QStringList{u"A"_s, u"B"_s, u"X"_s, u"C"_s};
    QTest::newRow("a hidden sibling between them")
        << QVariantList{1, 1, 2, 2} << QVariantList{0, 100, 0, 0} << QString() << u"D"_s << true
        << QStringList{u"A"_s, u"D"_s, u"C"_s};
}

void TestGroupCommands::moveStoresTheShownOrder()
{
    QFETCH(QVariantList, sorts);
    QFETCH(QVariantList, levels);
    QFETCH(QString, before);
    QFETCH(QString, moved);
    QFETCH(bool, up);
    QFETCH(QStringList, shown);
    TestBook book;
    for (int i = 0; i < sorts.size(); ++i) {
        group(book.db, i + 1, 0, QString(QChar(u'A' + i)), levels.at(i), sorts.at(i));
        if (!sorts.at(i).isValid())
            book.db.exec(u"UPDATE ClassView SET ClassSort = NULL WHERE ID = ?"_s, {i + 1});
    }
    group(book.db, 9, 1, u"A1"_s); // a child of A: its numbering stays
    if (before == u"drop"_s)
        group(book.db, 8, 1, u"X"_s, 0, 0);
    Tree t(book.db);
    ScriptedPrompts user;
    if (before == u"add"_s) {
        user.answer(u"N"_s);
        t.cmd.addGroup(t.at(u"A"_s));
    } else if (before == u"drop"_s) {
        user.answer(true);
        QVERIFY(t.cmd.dropGroup(t.model.node(t.at(u"X"_s)), t.model.node(t.model.groupRootIndex())));
    }
    user.clear();
    if (up)
        t.cmd.moveUp(t.at(moved));
    else
        t.cmd.moveDown(t.at(moved));
    QVERIFY(user.shown.isEmpty());
    const auto topLevel = [&t] {
        QStringList out;
        for (const QString &g : t.groups())
            if (!g.startsWith(u' '))
                out << g;
        return out;
    };
    QCOMPARE(topLevel(), shown);
    // A refresh reads back the order shown.
    fixture::fillNow(t.model, book.db);
    QCOMPARE(topLevel(), shown);
    QCOMPARE(row(book.db, 9), u"1,9,A1,0"_s);
}

void TestGroupCommands::moveRenumberRollsBackOnFailure()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s, 0, 1);
    group(book.db, 2, 0, u"B"_s, 0, 1);
    group(book.db, 3, 0, u"C"_s, 0, 1);
    book.db.exec(u"CREATE TRIGGER no_sort BEFORE UPDATE OF ClassSort ON ClassView WHEN old.ID = 3 "
                 "BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    t.cmd.moveDown(t.at(u"A"_s));
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QVERIFY(user.lastText().startsWith(u"分组没有移动。"_s));
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ClassSort) FROM ClassView"_s).toString(), u"1,1,1"_s);
}

void TestGroupCommands::ctrlMoveAtEdgesDoesNothing()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    t.cmd.moveUp(t.at(u"A"_s));
    t.cmd.moveDown(t.at(u"B"_s));
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(t.groups(), (QStringList{u"A"_s, u"B"_s}));
    QCOMPARE(row(book.db, 1), u"0,1,A,0"_s);
}

void TestGroupCommands::rangeIsForAdministrators()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    for (const QModelIndex &i : {QModelIndex(), t.at(u"A"_s), t.model.groupRootIndex()}) {
        user.clear();
        t.cmd.setRange(i);
        QCOMPARE(user.texts(), QStringList{u"只有管理员可以进行此操作。"_s});
        QCOMPARE(user.last()->caption, QString());
        QCOMPARE(user.last()->icon, PromptIcon::Information);
        QCOMPARE(user.last()->timedSeconds, 0);
    }
    QCOMPARE(row(book.db, 1), u"0,1,A,0"_s);
}

void TestGroupCommands::dropGroup_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QVariant>("answer"); // invalid: no question expected
    QTest::addColumn<QString>("message");  // refusal shown, if any
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<int>("pid");           // B's parent afterwards
    const QStringList unchanged{u"A"_s, u"  A1"_s, u"B"_s, u"  B1"_s};
    const QString ownSub = GroupCommands::ownDescendantRefusal();
    QTest::newRow("on itself") << u"B"_s << u"B"_s << QVariant() << QString() << unchanged << 0;
    QTest::newRow("system group dragged") << u"合同提醒"_s << u"A"_s << QVariant() << u"系统分组不能进行移动操作"_s << unchanged << 0;
    QTest::newRow("on 业务员") << u"B"_s << u"业务员"_s << QVariant() << u"不能移动到系统分组中"_s << unchanged << 0;
    QTest::newRow("on an item group") << u"B"_s << u"00-收款"_s << QVariant() << u"不能移动到系统分组中"_s << unchanged << 0;
    QTest::newRow("on its own subgroup") << u"B"_s << u"B1"_s << QVariant() << ownSub << unchanged << 0;
    QTest::newRow("answered no") << u"B"_s << u"A1"_s << QVariant(false) << QString() << unchanged << 0;
    QTest::newRow("on a group") << u"B"_s << u"A1"_s << QVariant(true) << QString()
                                << QStringList{u"A"_s, u"  A1"_s, u"    B"_s, u"      B1"_s} << 11;
    QTest::newRow("on 合同分类") << u"A1"_s << u"合同分类"_s << QVariant(true) << QString()
                                 << QStringList{u"A"_s, u"B"_s, u"  B1"_s, u"A1"_s} << 0;
}

void TestGroupCommands::dropGroup()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QVariant, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, tree);
    QFETCH(int, pid);
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 11, 1, u"A1"_s);
    group(book.db, 2, 0, u"B"_s);
    group(book.db, 21, 2, u"B1"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    if (answer.isValid())
        user.answer(answer);
    QSignalSpy expand(&t.model, &GroupItemModel::expandRequested);
    std::unique_ptr<QMimeData> mime(t.model.mimeData({t.at(dragged)}));
    QVERIFY(mime);
    const bool done = t.model.dropMimeData(mime.get(), Qt::MoveAction, -1, 0, t.at(target));
    QCOMPARE(done, answer.isValid() && answer.toBool());
    QCOMPARE(t.groups(), tree);
    QCOMPARE(book.db.scalar(u"SELECT PID FROM ClassView WHERE ID=2"_s).toInt(), pid);
    if (dragged == u"A1"_s && done)
        QCOMPARE(book.db.scalar(u"SELECT PID FROM ClassView WHERE ID=11"_s).toInt(), 0);
    if (!message.isEmpty()) {
        QCOMPARE(user.texts(), QStringList{message});
        QCOMPARE(user.last()->caption, u"提示"_s);
    } else if (answer.isValid()) {
        QCOMPARE(user.texts(), QStringList{u"您确认要移动目录吗？"_s});
        QCOMPARE(user.last()->kind, u"askYesNo"_s);
        QCOMPARE(user.last()->icon, PromptIcon::Question);
        QCOMPARE(user.last()->caption, u"提示"_s);
    } else {
        QVERIFY(user.shown.isEmpty());
    }
    QCOMPARE(expand.count(), done ? 1 : 0);
    if (done)
        QCOMPARE(expand.first().at(0).value<QModelIndex>(), t.at(target));
    // what the tree shows is what a refresh reads back
    const QStringList shown = t.groups();
    fixture::fillNow(t.model, book.db);
    QCOMPARE(t.groups(), shown);
}

void TestGroupCommands::dropGroupOnLowerRowTarget()
{
    // a drop between rows names the row below the pointer as the target
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    user.answer(true);
    std::unique_ptr<QMimeData> mime(t.model.mimeData({t.at(u"A"_s)}));
    QVERIFY(t.model.dropMimeData(mime.get(), Qt::MoveAction, 1, 0, t.model.groupRootIndex()));
    QCOMPARE(t.groups(), (QStringList{u"B"_s, u"  A"_s}));
    // a node path from an earlier fill is refused
    std::unique_ptr<QMimeData> stale(t.model.mimeData({t.at(u"B"_s)}));
    fixture::fillNow(t.model, book.db);
    QVERIFY(!t.model.dropMimeData(stale.get(), Qt::MoveAction, -1, 0, t.model.groupRootIndex()));
}

void TestGroupCommands::dropContracts()
{
    TestBook book;
    Transaction tx(book.db);
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B'x"_s);
    const QString c1 = book.addContract({{u"ContName"_s, u"1"_s}, {u"ContClassView"_s, u"A"_s}});
    const QString c2 = book.addContract({{u"ContName"_s, u"2"_s}});
    const QString c3 = book.addContract({{u"ContName"_s, u"3"_s}, {u"ContClassView"_s, u"A"_s}});
    link(book.db, 1, c1);
    link(book.db, 1, c3);
    tx.commit();
    Tree t(book.db);
    ScriptedPrompts user;
    QSignalSpy moved(&t.cmd, &GroupCommands::contractsMoved);
    user.answer(true);
    QVERIFY(t.model.canDropMimeData(contractMime({c1}).get(), Qt::CopyAction, -1, 0, t.at(u"B'x"_s)));
    QVERIFY(t.model.dropMimeData(contractMime({c1, c2, u""_s}).get(), Qt::CopyAction, -1, 0, t.at(u"B'x"_s)));
    QCOMPARE(user.texts(), QStringList{u"您确认要把当前选中的记录移动到此目录下吗？"_s});
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Question);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(x, ',') FROM (SELECT CLASSID||':'||(CID=?) AS x FROM ClassRecord "
                            "WHERE CID IN (?,?) ORDER BY AUTOID)"_s,
                            {c1, c1, c2}).toString(),
             u"2:1,2:0"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract WHERE ContClassView = 'B''x'"_s).toInt(), 2);
    QCOMPARE(book.db.scalar(u"SELECT CLASSID FROM ClassRecord WHERE CID=?"_s, {c3}).toInt(), 1);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).toStringList(), (QStringList{c1, c2}));
}

void TestGroupCommands::dropContractsRefusedAndRolledBack()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    const QString c1 = book.addContract({{u"ContName"_s, u"1"_s}, {u"ContClassView"_s, u"A"_s}});
    const QString c2 = book.addContract({{u"ContName"_s, u"2"_s}, {u"ContClassView"_s, u"A"_s}});
    link(book.db, 1, c1);
    link(book.db, 1, c2);
    Tree t(book.db);
    ScriptedPrompts user;

    // a system group
    QVERIFY(!t.model.dropMimeData(contractMime({c1}).get(), Qt::CopyAction, -1, 0, t.model.groupRootIndex()));
    QCOMPARE(user.texts(), QStringList{u"系统分组不能进行移动操作"_s});
    QCOMPARE(user.last()->icon, PromptIcon::Question);

    // answered no
    user.clear();
    user.answer(false);
    QVERIFY(!t.model.dropMimeData(contractMime({c1}).get(), Qt::CopyAction, -1, 0, t.at(u"B"_s)));

    // the second contract fails: the first keeps its links too
    user.clear();
    user.answer(true);
    book.db.exec(u"CREATE TRIGGER no_ins BEFORE INSERT ON ClassRecord WHEN new.CID = '%1' BEGIN SELECT RAISE(ABORT, 'no'); END"_s.arg(c2));
    QVERIFY(!t.model.dropMimeData(contractMime({c1, c2}).get(), Qt::CopyAction, -1, 0, t.at(u"B"_s)));
    QCOMPARE(user.last()->icon, PromptIcon::Error);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(CLASSID) FROM ClassRecord"_s).toString(), u"1,1"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract WHERE ContClassView = 'A'"_s).toInt(), 2);
}

void TestGroupCommands::commandsDisabledWhileFilling()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    Tree t(book.db);
    ScriptedPrompts user;
    QSignalSpy changed(&t.cmd, &GroupCommands::commandStateChanged);
    QSignalSpy finished(&t.model, &GroupItemModel::fillFinished);
    t.cmd.selectNode(t.at(u"A"_s));
    t.cmd.refresh();
    QVERIFY(t.model.isFilling());
    QCOMPARE(t.cmd.commandState(), (GroupCommands::CommandState{false, false, false, false, false, false, false}));
    QVERIFY(changed.count() >= 1);
    t.cmd.addGroup(QModelIndex());
    t.cmd.refresh(); // a second fill cannot start
    QVERIFY(user.shown.isEmpty());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(t.cmd.commandState(), GroupCommands::CommandState{});
    QVERIFY(!t.model.focusedIndex().isValid()); // nothing focused after a refresh
    QCOMPARE(t.cmd.currentGroup().caption, u"A"_s);
}

void TestGroupCommands::readOnlyBookIsNeverChanged()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    Db readOnly;
    readOnly.open(book.path, Db::Mode::ReadOnly);
    Tree t(readOnly);
    t.cmd.selectNode(t.at(u"A"_s));
    QCOMPARE(t.cmd.commandState(), (GroupCommands::CommandState{false, false, false, false, false, false, true}));
}

void TestGroupCommands::groupDeletedElsewhereRefusesWrites()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    const QString cid = book.addContract({{u"ContName"_s, u"c"_s}});
    Tree t(book.db);
    ScriptedPrompts user;
    QSignalSpy refresh(&t.cmd, &GroupCommands::refreshRequested);
    // Another copy of the program deletes A; this tree still shows it.
    Db other;
    other.open(book.path);
    other.exec(u"DELETE FROM ClassView WHERE ID = 1"_s);

    user.answer(u"子分组"_s);
    t.cmd.addSubGroup(t.at(u"A"_s));
    QCOMPARE(user.lastText(), u"分组没有添加。\n分组已不存在（可能已在另一个窗口中删除）。"_s);
    QCOMPARE(groupCount(book.db), 0);
    QCOMPARE(refresh.count(), 1);

    user.answer(true);
    auto mime = contractMime({cid});
    QVERIFY(!t.model.dropMimeData(mime.get(), Qt::MoveAction, -1, 0, t.at(u"A"_s)));
    QCOMPARE(user.lastText(), u"合同没有移动到分组。\n分组已不存在（可能已在另一个窗口中删除）。"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassRecord"_s).toInt(), 0);
    QCOMPARE(refresh.count(), 2);
}

QTEST_GUILESS_MAIN(TestGroupCommands)
#include "tst_groupcommands.moc"
