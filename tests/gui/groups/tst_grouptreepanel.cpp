/*
 * Drives a shown GroupTreePanel over a TestBook database with real clicks, key presses, triggered
 * actions and drag events, then checks the tree, the actions' enabled state, the signals and the
 * rows written to the database. The helpers insert ClassView rows directly, flatten action lists
 * to captions, and search a model depth-first by CaptionRole. Fixture builds groups A (with child
 * A1) and B, shows the panel and waits for fillFinished after refresh, so every test starts on a
 * filled tree. ScriptedPrompts supplies the answers to prompts and records the texts shown.
 */
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "groups/GroupItemModel.h"
#include "groups/GroupCommands.h"
#include "groups/GroupTreeModel.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Sets ClassSort equal to the id, so the starting order follows the ids (A=1, A1=2, B=3); a pid of
// 0 puts the group directly under the group root, as A and B show.
void group(Db &db, int id, int pid, const QString &caption)
{
    db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(?,?,?,?,0)"_s, {id, pid, id, caption});
}

// Maps separators to "-" so that a whole toolbar or menu, separators included, compares in one
// QCOMPARE.
QStringList captions(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? u"-"_s : a->text());
    return out;
}

// Compares CaptionRole rather than display text, so a node still matches after a count suffix such
// as "A(5)" is shown; returns an invalid index when nothing matches.
QModelIndex find(const QAbstractItemModel &m, const QString &caption, const QModelIndex &parent = {})
{
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (i.data(GroupItemModel::CaptionRole).toString() == caption)
            return i;
        // Searches a row's subtree before its next sibling, so the first match in pre-order wins.
        if (const QModelIndex sub = find(m, caption, i); sub.isValid())
            return sub;
    }
    return {};
}

// A shown panel on a book with two groups A (with A1) and B, filled.
struct Fixture {
    Fixture()
    {
        group(book.db, 1, 0, u"A"_s);
        group(book.db, 2, 1, u"A1"_s);
        group(book.db, 3, 0, u"B"_s);
        // The panel must be shown and exposed so that visualRect and mouse clicks map to real
        // viewport positions.
        panel.resize(238, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The spy exists before refresh() is called, so the fillFinished emitted by this fill
        // cannot be missed.
        QSignalSpy finished(panel.model(), &GroupItemModel::fillFinished);
        panel.refresh();
        QVERIFY(finished.wait(5000));
    }
    QModelIndex at(const QString &caption) const { return find(*panel.model(), caption); }
    // Scrolls first so the node's rectangle is on screen, then clicks its centre in the viewport,
    // which selects it the way a user would.
    void click(const QModelIndex &i)
    {
        GroupTreeView *t = panel.tree();
        t->scrollTo(i);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
    }
    // Declared before panel so book.db is constructed before the panel that takes it, and the
    // panel is destroyed first.
    TestBook book;
    GroupTreePanel panel{book.db};
};
} // namespace

class TestGroupTreePanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void toolbarAndMenuInOrder();
    void fillShowsTheLayout();
    void refreshDisabledWhileFilling();
    void selectionRequestsTheListAndShowsTheCount();
    void focusedNodeShowsImageTwo();
    void keyboardFocusSelectsNothing();
    void commandsEnabledByNodeKind();
    void ctrlUpAndDown();
    void commandsThroughTheirActions();
    void deletedFocusedNodeLeavesNoFocus();
    void collapseAllAndRange();
    void contractsDroppedOnAGroup();
};

void TestGroupTreePanel::init()
{
    // Runs before each test; currentLevel and dlgCloseTime are global state, and ctrlUpAndDown
    // expects the prompt's timedSeconds to equal this 5.
    appState().currentLevel = 100;
    appState().settings.dlgCloseTime = 5;
}

// Needs no fill or show: only what the constructor builds is checked. The menu orders the entries
// differently from the toolbar and adds separators and two entries the toolbar lacks.
void TestGroupTreePanel::toolbarAndMenuInOrder()
{
    TestBook book;
    GroupTreePanel panel(book.db);
    QToolBar *bar = panel.findChild<QToolBar *>(ObjectNames::bxbarSort);
    QVERIFY(bar);
    QVERIFY(!bar->isFloatable());
    QVERIFY(!bar->isMovable());
    QCOMPARE(captions(bar->actions()), (QStringList{u"添加分组"_s, u"添加子分组"_s, u"删除分组"_s, u"编辑分组"_s,
                                                    u"刷新分组"_s, u"向下移动"_s, u"向上移动"_s}));
    QMenu *menu = panel.findChild<QMenu *>(ObjectNames::pmSort);
    QVERIFY(menu);
    QCOMPARE(captions(menu->actions()),
             (QStringList{u"刷新分组"_s, u"-"_s, u"添加子分组"_s, u"添加分组"_s, u"编辑分组"_s, u"-"_s, u"删除分组"_s,
                          u"-"_s, u"全部收起"_s, u"-"_s, u"向上移动"_s, u"向下移动"_s, u"设置权限"_s}));
    // Each of these seven actions must carry a 16x16 pixmap and a tooltip equal to its text;
    // collapse and range carry no icon.
    const QStringList withImage{ObjectNames::actStAdd, ObjectNames::actStAddSub, ObjectNames::actStDel, ObjectNames::actStEdit,
                                ObjectNames::actStDown, ObjectNames::actStUp, ObjectNames::actStRefresh};
    for (const QString &name : withImage) {
        QAction *a = panel.action(name);
        QVERIFY2(a, qPrintable(name));
        QVERIFY(!a->icon().pixmap(16, 16).isNull());
        QCOMPARE(a->toolTip(), a->text());
    }
    QVERIFY(panel.action(u"actStCollapse"_s)->icon().isNull());
    QVERIFY(panel.action(u"actStRange"_s)->icon().isNull());
    QCOMPARE(panel.tree()->objectName(), ObjectNames::VSTreeSort);
    QVERIFY(panel.tree()->isHeaderHidden());
    // Images 1 and 2 are the ones focusedNodeShowsImageTwo compares against for unfocused and
    // focused groups.
    for (int image : {0, 1, 2, 7, 18})
        QVERIFY(!GroupTreeModel::treeImage(image).pixmap(16, 16).isNull());
}

void TestGroupTreePanel::fillShowsTheLayout()
{
    Fixture f;
    GroupTreeView *t = f.panel.tree();
    const QAbstractItemModel *m = t->model();
    QStringList top;
    for (int r = 0; r < m->rowCount(); ++r)
        top << m->index(r, 0).data().toString();
    QCOMPARE(top, (QStringList{u"收付类型"_s, u"执行情况"_s, u"业务员"_s, u"合同提醒"_s, u"合同分类"_s}));
    // Row 4 is the group root: the fill leaves it expanded while the four rows above it and the
    // group A inside it stay collapsed.
    QVERIFY(t->isExpanded(m->index(4, 0)));
    for (int r = 0; r < 4; ++r)
        QVERIFY(!t->isExpanded(m->index(r, 0)));
    QVERIFY(!t->isExpanded(f.at(u"A"_s)));
    QVERIFY(!t->currentIndex().isValid());
}

// The check runs right after trigger, before any event loop turn, so it sees the panel mid-fill
// with all seven actions disabled.
void TestGroupTreePanel::refreshDisabledWhileFilling()
{
    Fixture f;
    QSignalSpy finished(f.panel.model(), &GroupItemModel::fillFinished);
    f.panel.action(ObjectNames::actStRefresh)->trigger();
    for (const char *name : {"actStRefresh", "actStAdd", "actStAddSub", "actStDel", "actStEdit", "actStUp", "actStDown"})
        QVERIFY2(!f.panel.action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(finished.wait(5000));
    for (const char *name : {"actStRefresh", "actStAdd", "actStAddSub", "actStDel", "actStEdit", "actStUp", "actStDown"})
        QVERIFY2(f.panel.action(QString::fromLatin1(name))->isEnabled(), name);

    // also after a failed statement
    f.book.db.exec(u"DROP TABLE DICT"_s);
    f.panel.action(ObjectNames::actStRefresh)->trigger();
    QVERIFY(!f.panel.action(ObjectNames::actStRefresh)->isEnabled());
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.last().at(0).toBool(), false);
    QVERIFY(f.panel.action(ObjectNames::actStRefresh)->isEnabled());
}

void TestGroupTreePanel::selectionRequestsTheListAndShowsTheCount()
{
    Fixture f;
    QSignalSpy requested(&f.panel, &GroupTreePanel::listRequested);
    const QModelIndex a = f.at(u"A"_s);
    // One click on A emits exactly one listRequested whose query orders by ContRegDate and binds
    // A's id 1 first; the panel's currentListQuery keeps no ORDER BY in its sql.
    f.click(a);
    QCOMPARE(requested.count(), 1);
    const ListQuery q = requested.first().at(0).value<ListQuery>();
    QCOMPARE(q.orderBy, u"ContRegDate DESC NULLS LAST"_s);
    QCOMPARE(q.values.first(), QVariant(1));
    QVERIFY(!f.panel.currentListQuery().sql.contains(u"order by"_s));
    QCOMPARE(f.panel.currentGroup().id, 1);
    // The count decorates only the focused node: 5 shows "A(5)", and 0 shows B's bare caption,
    // while A keeps its earlier "A(5)".
    f.panel.setFocusedNodeCount(5);
    QCOMPARE(a.data().toString(), u"A(5)"_s);

    f.click(a); // the focused node again: nothing
    QCOMPARE(requested.count(), 1);

    // Down moves the current index from A past its collapsed child to B, which counts as a new
    // focus and emits a second request.
    QTest::keyClick(f.panel.tree(), Qt::Key_Down); // keyboard moves the focus: next node listed
    QCOMPARE(requested.count(), 2);
    QCOMPARE(f.panel.currentGroup().caption, u"B"_s);
    f.panel.setFocusedNodeCount(0);
    QCOMPARE(f.at(u"B"_s).data().toString(), u"B"_s);
    QCOMPARE(a.data().toString(), u"A(5)"_s);
}

// Icons are compared by cacheKey: B shows image 1 until clicked, then image 2, and hands image 2
// to the group root when that is clicked.
void TestGroupTreePanel::focusedNodeShowsImageTwo()
{
    Fixture f;
    const QModelIndex b = f.at(u"B"_s);
    const QModelIndex root = f.panel.model()->groupRootIndex();
    const qint64 two = GroupTreeModel::treeImage(2).cacheKey();
    QCOMPARE(b.data(Qt::DecorationRole).value<QIcon>().cacheKey(), GroupTreeModel::treeImage(1).cacheKey());
    f.click(b);
    QCOMPARE(b.data(Qt::DecorationRole).value<QIcon>().cacheKey(), two);
    f.click(root);
    QCOMPARE(root.data(Qt::DecorationRole).value<QIcon>().cacheKey(), two);
    QCOMPARE(b.data(Qt::DecorationRole).value<QIcon>().cacheKey(), GroupTreeModel::treeImage(1).cacheKey());
}

// Tab focus alone must leave no current index, so focusing the tree requests no list.
void TestGroupTreePanel::keyboardFocusSelectsNothing()
{
    Fixture f;
    QSignalSpy requested(&f.panel, &GroupTreePanel::listRequested);
    f.panel.tree()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QVERIFY(!f.panel.tree()->currentIndex().isValid());
    QCOMPARE(requested.count(), 0);
}

// A system row (rowCashType) disables every editing command but leaves refresh, collapse and range
// on; the group root allows only adding a subgroup; an ordinary group enables all six.
void TestGroupTreePanel::commandsEnabledByNodeKind()
{
    Fixture f;
    auto enabled = [&f](const char *name) { return f.panel.action(QString::fromLatin1(name))->isEnabled(); };
    f.click(f.panel.model()->topIndex(GroupTreeFill::rowCashType));
    for (const char *name : {"actStDel", "actStEdit", "actStUp", "actStDown", "actStAdd", "actStAddSub"})
        QVERIFY2(!enabled(name), name);
    QVERIFY(enabled("actStRefresh"));
    QVERIFY(enabled("actStCollapse"));
    QVERIFY(enabled("actStRange"));
    f.click(f.panel.model()->groupRootIndex());
    QVERIFY(enabled("actStAddSub"));
    QVERIFY(!enabled("actStAdd"));
    f.click(f.at(u"B"_s));
    for (const char *name : {"actStDel", "actStEdit", "actStUp", "actStDown", "actStAdd", "actStAddSub"})
        QVERIFY2(enabled(name), name);
}

// Ctrl+Up on a system row shows one timed prompt and moves nothing, while a plain Up only moves
// focus from rowRemind to rowEmployee. Ctrl+Down on A swaps it below B and keeps A current;
// Ctrl+Up swaps it back without any prompt.
void TestGroupTreePanel::ctrlUpAndDown()
{
    Fixture f;
    ScriptedPrompts user;
    GroupTreeView *t = f.panel.tree();
    f.click(f.panel.model()->topIndex(GroupTreeFill::rowRemind));
    QTest::keyClick(t, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(user.texts(), QStringList{u"系统分组不能进行移动操作"_s});
    QCOMPARE(user.last()->timedSeconds, 5);
    QTest::keyClick(t, Qt::Key_Up); // a plain Up just moves the focus
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(t->currentIndex(), f.panel.model()->topIndex(GroupTreeFill::rowEmployee));

    f.click(f.at(u"A"_s));
    QTest::keyClick(t, Qt::Key_Down, Qt::ControlModifier);
    const QModelIndex root = f.panel.model()->groupRootIndex();
    QCOMPARE(root.model()->index(0, 0, root).data().toString(), u"B"_s);
    QCOMPARE(root.model()->index(1, 0, root).data().toString(), u"A"_s);
    QCOMPARE(t->currentIndex().data().toString(), u"A"_s);
    // A takes ClassSort 3, the value B had, since the helper set ClassSort to the id.
    QCOMPARE(f.book.db.scalar(u"SELECT ClassSort FROM ClassView WHERE ID=1"_s).toInt(), 3);
    QTest::keyClick(t, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(root.model()->index(0, 0, root).data().toString(), u"A"_s);
    QCOMPARE(user.shown.size(), 1);
}

// Edit with nothing focused only prompts the no-selection text. With B focused, each action
// consumes one scripted answer: add makes sibling C, add-sub makes B2 under B, edit renames B to
// BB, which stays current with one child.
void TestGroupTreePanel::commandsThroughTheirActions()
{
    Fixture f;
    ScriptedPrompts user;
    f.panel.action(ObjectNames::actStEdit)->trigger(); // nothing focused yet
    QCOMPARE(user.texts(), QStringList{u"当前没有选中任何分组!"_s});

    f.click(f.at(u"B"_s));
    user.clear();
    user.answer(u"C"_s);
    f.panel.action(ObjectNames::actStAdd)->trigger();
    user.answer(u"B2"_s);
    f.panel.action(ObjectNames::actStAddSub)->trigger();
    user.answer(u"BB"_s);
    f.panel.action(ObjectNames::actStEdit)->trigger();
    QCOMPARE(user.pendingAnswers(), 0);
    const QModelIndex bb = f.at(u"BB"_s);
    QVERIFY(bb.isValid());
    QCOMPARE(f.panel.tree()->currentIndex(), bb);
    QCOMPARE(f.panel.model()->rowCount(bb), 1);
    // New rows take ids 4 and 5 after the fixture's 1 to 3, in creation order, so B2's pid 3 shows
    // it sits under the renamed B.
    QCOMPARE(f.book.db.scalar(u"SELECT group_concat(Caption||':'||PID, ',') FROM (SELECT * FROM ClassView ORDER BY ID)"_s)
                 .toString(),
             u"A:0,A1:1,BB:0,C:0,B2:3"_s);
}

void TestGroupTreePanel::deletedFocusedNodeLeavesNoFocus()
{
    Fixture f;
    ScriptedPrompts user;
    QSignalSpy requested(&f.panel, &GroupTreePanel::listRequested);
    // Expanded so A1 under A is visible and can be clicked.
    f.panel.tree()->expandAll();
    f.click(f.at(u"A1"_s));
    QCOMPARE(requested.count(), 1);
    user.answer(true);
    // The confirm prompt names the node; after a yes, A1 is gone, nothing is current, and the
    // count of list requests stays at 1.
    f.panel.action(ObjectNames::actStDel)->trigger();
    QCOMPARE(user.texts(), QStringList{u"你确认要删除 A1"_s});
    QVERIFY(!f.at(u"A1"_s).isValid());
    QVERIFY(!f.panel.tree()->currentIndex().isValid());
    QCOMPARE(requested.count(), 1);
}

void TestGroupTreePanel::collapseAllAndRange()
{
    Fixture f;
    ScriptedPrompts user;
    f.panel.tree()->expandAll();
    // Collapse all must close both the group root and A below it.
    f.panel.action(u"actStCollapse"_s)->trigger();
    QVERIFY(!f.panel.tree()->isExpanded(f.panel.model()->groupRootIndex()));
    QVERIFY(!f.panel.tree()->isExpanded(f.at(u"A"_s)));
    // With the level set in init, range still answers with the administrator-only prompt.
    f.panel.action(u"actStRange"_s)->trigger();
    QCOMPARE(user.texts(), QStringList{u"只有管理员可以进行此操作。"_s});
}

// The drag is sent event by event to the viewport at B's centre, carrying a contract id under
// kContractIdsMime. Enter and move must each be accepted; after a confirmed drop the view reports
// CopyAction, contractsMoved fires once, ClassRecord holds B's id 3 and the contract's
// ContClassView holds B's caption.
void TestGroupTreePanel::contractsDroppedOnAGroup()
{
    Fixture f;
    ScriptedPrompts user;
    const QString cid = f.book.addContract({{u"ContName"_s, u"x"_s}});
    QSignalSpy moved(&f.panel, &GroupTreePanel::contractsMoved);
    GroupTreeView *t = f.panel.tree();
    const QPoint pos = t->visualRect(f.at(u"B"_s)).center();
    QMimeData mime;
    mime.setData(QString::fromLatin1(kContractIdsMime), cid.toUtf8());
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(t->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent over(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(t->viewport(), &over);
    QVERIFY(over.isAccepted());
    user.answer(true);
    QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(t->viewport(), &drop);
    QCOMPARE(user.texts(), QStringList{u"您确认要把当前选中的记录移动到此目录下吗？"_s});
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(f.book.db.scalar(u"SELECT CLASSID FROM ClassRecord WHERE CID=?"_s, {cid}).toInt(), 3);
    QCOMPARE(f.book.db.scalar(u"SELECT ContClassView FROM Contract WHERE ID=?"_s, {cid}).toString(), u"B"_s);
}

// QTEST_MAIN creates the QApplication the widgets need.
QTEST_MAIN(TestGroupTreePanel)
#include "tst_grouptreepanel.moc"
