/*
 * Checks how GroupTreeFill builds the group tree from a book and how GroupItemModel shows it.
 * GroupTreeFill::fill reads the dictionary and ClassView into a GroupTreeFillResult with five top
 * nodes, and adoptFill hands that result to the model. The model gets it either directly through
 * fixture::fillNow or through startFill, which reads the book from its path on a worker and
 * reports back through fillingChanged, fillFinished and expandRequested. A generation counter lets
 * the model drop a fill that a later startFill has overtaken. The other slots cover node texts
 * with counts, the focus image and the model's edit calls.
 */
#include "GroupFixture.h"
#include "groups/GroupTreeFill.h"
#include "groups/GroupItemModel.h"
#include "support/TestBook.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;
using fixture::dump;
using fixture::group;

class TestGroupTreeFill : public QObject {
    Q_OBJECT
private slots:
    void newBookLayout();
    void nodeRecords();
    void hierarchy_data();
    void hierarchy();
    void deepAndWide();
    void dictionaryOrderAndEmptyCategory();
    void countText();
    void focusedNodeShowsImageTwo();
    void failedStatementKeepsWhatWasBuilt();
    void workerFillsOffThread();
    void refreshDisabledWhileFilling();
    void staleFillIsDiscarded();
    void unreadableBookStillEndsTheFill();
    void modelTester();
};

void TestGroupTreeFill::newBookLayout()
{
    TestBook book;
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    // A new book has four dictionary categories, each with numbered item groups, and the user
    // group root comes last. Item captions carry a two-digit index prefix that starts at 00.
    QCOMPARE(dump(m), (QStringList{u"收付类型"_s, u"  00-收款"_s, u"  01-付款"_s, u"  02-其它"_s,
                                   u"执行情况"_s, u"  00-未开始"_s, u"  01-执行中"_s, u"  02-中止"_s, u"  03-完成"_s,
                                   u"业务员"_s, u"  00-张三"_s, u"  01-李四"_s,
                                   u"合同提醒"_s, u"  00-收款"_s, u"  01-付款"_s, u"  02-其它"_s,
                                   u"合同分类"_s}));
    // A new book has no ClassView rows, so the group root has no children.
    QVERIFY(!m.hasChildren(m.groupRootIndex()));
}

void TestGroupTreeFill::nodeRecords()
{
    TestBook book;
    group(book.db, 3, 0, u"销售"_s, 0, QVariant(), 7);
    GroupItemModel m;
    fixture::fillNow(m, book.db);

    struct Expect { int row; GroupKind kind; TreeImage image; };
    const Expect top[] = {{0, GroupKind::CashType, TreeImage::System}, {1, GroupKind::State, TreeImage::System}, {2, GroupKind::Employee, TreeImage::System},
                          {3, GroupKind::Remind, TreeImage::System}, {4, GroupKind::GroupRoot, TreeImage::GroupRoot}};
    // Every one of the five top nodes is a system node with ID 0 and count 0. The group root has
    // its own image; the other four share TreeImage::System.
    for (const Expect &e : top) {
        const GroupNodeData &d = m.node(m.index(e.row, 0))->data;
        QCOMPARE(d.kind, e.kind);
        QCOMPARE(d.image, e.image);
        QCOMPARE(d.id, 0);
        QCOMPARE(d.count, 0);
        QVERIFY(d.isSystem);
    }
    // item groups: DICT.ID + 100, the parent's kind, picture 18
    const GroupNodeData &pay = m.node(m.index(1, 0, m.topIndex(GroupTreeFill::rowRemind)))->data;
    // The reminder category's item 付款 takes its ID from the 收付类型 dictionary row, so the reminder
    // items reuse the cash-type dictionary entries.
    QCOMPARE(pay.id, book.db.scalar(u"SELECT ID FROM DICT WHERE SortSmName='收付类型' AND Content='付款'"_s).toInt() + 100);
    QCOMPARE(pay.kind, GroupKind::Remind);
    QCOMPARE(pay.image, TreeImage::Item);
    QVERIFY(pay.isSystem);
    // a user group starts with its stored RCount
    const GroupNodeData &sales = m.node(m.index(0, 0, m.groupRootIndex()))->data;
    QCOMPARE(sales.id, 3);
    QCOMPARE(sales.count, 7);
    QCOMPARE(sales.kind, GroupKind::UserGroup);
    QCOMPARE(sales.image, TreeImage::UserGroup);
    QVERIFY(!sales.isSystem);
}

void TestGroupTreeFill::hierarchy_data()
{
    // rows "ID,PID,Caption,level,sort" ("-" = NULL); expected nodes below 合同分类
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("expected");
    // Siblings sort by ClassSort: B (1) comes before A (2), and A2 (4) before A1 (5). A11 follows
    // its parent A1 because the walk is depth-first.
    QTest::newRow("depth first, siblings by ClassSort")
        << QStringList{u"1,0,A,0,2"_s, u"2,0,B,0,1"_s, u"3,1,A1,0,5"_s, u"4,3,A11,0,1"_s, u"5,1,A2,0,4"_s}
        << QStringList{u"B"_s, u"A"_s, u"  A2"_s, u"  A1"_s, u"    A11"_s};
    // When ClassSort is equal, ID decides, so Y (4) comes before X (9). Z's NULL sort places it
    // ahead of both.
    QTest::newRow("equal ClassSort by ID, NULL first")
        << QStringList{u"9,0,X,0,1"_s, u"4,0,Y,0,1"_s, u"6,0,Z,0,-"_s}
        << QStringList{u"Z"_s, u"Y"_s, u"X"_s};
    // Only levels below the fill level of 100 show. A at 100 hides itself and A1. B at 99 shows,
    // while B1 at 150 is hidden and takes B11 with it.
    QTest::newRow("hidden level hides its subtree")
        << QStringList{u"1,0,A,100,1"_s, u"2,1,A1,0,1"_s, u"3,0,B,99,2"_s, u"4,3,B1,150,1"_s, u"5,4,B11,0,1"_s}
        << QStringList{u"B"_s};
    QTest::newRow("NULL level is hidden")
        << QStringList{u"1,0,A,-,1"_s, u"2,1,A1,0,1"_s, u"3,0,B,0,2"_s}
        << QStringList{u"B"_s};
    // Only rows reachable from PID 0 appear. ID 0 is skipped even though its parent A exists, and
    // the self-parented, orphan and NULL-parent rows never reach the root.
    QTest::newRow("self-parent, orphan, NULL parent, ID 0 never shown")
        << QStringList{u"1,0,A,0,1"_s, u"2,2,Self,0,1"_s, u"3,77,Orphan,0,1"_s, u"4,-,NoParent,0,1"_s,
                       u"0,1,Zero,0,1"_s, u"5,1,A1,0,1"_s}
        << QStringList{u"A"_s, u"  A1"_s};
    // P and Q point at each other, so neither is reached from PID 0, and only R shows.
    QTest::newRow("cycle off the root")
        << QStringList{u"1,2,P,0,1"_s, u"2,1,Q,0,1"_s, u"3,0,R,0,1"_s}
        << QStringList{u"R"_s};
    // A quote in a caption comes through unchanged into the node text.
    QTest::newRow("apostrophe in a caption") << QStringList{u"1,0,O'Neil,0,1"_s} << QStringList{u"O'Neil"_s};
}

void TestGroupTreeFill::hierarchy()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, expected);
    TestBook book;
    auto val = [](const QString &s) { return s == u"-"_s ? QVariant() : QVariant(s.toInt()); };
    for (const QString &r : rows) {
        const QStringList f = r.split(u',');
        // A "-" sort is passed as a NULL of type Int rather than an invalid QVariant, because
        // fixture::group replaces an invalid sort with the row's ID.
        group(book.db, f[0].toInt(), val(f[1]), f[2], val(f[3]), f[4] == u"-"_s ? QVariant(QMetaType(QMetaType::Int)) : val(f[4]));
    }
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    // The dump starts below the group root, so top-level groups have no indent.
    QCOMPARE(dump(m, m.groupRootIndex()), expected);
}

void TestGroupTreeFill::deepAndWide()
{
    TestBook book;
    // The 2,300 inserts run inside one transaction, committed before the fill reads the book.
    Transaction tx(book.db);
    for (int i = 1; i <= 300; ++i) // a chain 300 deep
        group(book.db, i, i - 1, u"d%1"_s.arg(i));
    for (int i = 1001; i <= 3000; ++i) // 2,000 siblings below d1
        group(book.db, i, 1, u"w%1"_s.arg(i));
    tx.commit();
    GroupItemModel m;
    GroupTreeFillResult r = GroupTreeFill::fill(book.db, 100);
    // groupCount counts the user group nodes: 300 in the chain plus 2,000 siblings gives 2300.
    QCOMPARE(r.groupCount, 2300);
    m.adoptFill(std::move(r));
    QModelIndex i = m.groupRootIndex();
    // Row 0 at each depth is the next link of the chain. The sort defaults to the ID, so under d1,
    // d2 (ClassSort 2) comes before w1001 to w3000.
    for (int depth = 1; depth <= 300; ++depth) {
        i = m.index(0, 0, i);
        QCOMPARE(i.data().toString(), u"d%1"_s.arg(depth));
    }
    QVERIFY(!m.hasChildren(i));
    const QModelIndex d1 = m.index(0, 0, m.groupRootIndex());
    // d1 holds d2 plus the 2,000 siblings, 2,001 rows in all. The last one, row 2000, is w3000,
    // and its parent index maps back to d1.
    QCOMPARE(m.rowCount(d1), 2001);
    QCOMPARE(m.index(2000, 0, d1).data().toString(), u"w3000"_s);
    QCOMPARE(m.parent(m.index(2000, 0, d1)), d1);
}

void TestGroupTreeFill::dictionaryOrderAndEmptyCategory()
{
    TestBook book;
    book.db.exec(u"UPDATE DICT SET Taxis = 5 WHERE Content = '张三'"_s);
    book.db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content,Taxis) VALUES('合同页面','业务员','王五',NULL)"_s);
    book.db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content,Taxis) VALUES('别的页面','业务员','外人',0)"_s);
    book.db.exec(u"DELETE FROM DICT WHERE SortSmName = '执行情况'"_s);
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    // Items order by Taxis with NULL first, so 张三, moved to 5, goes last. 外人 belongs to another
    // SortName and is not listed. The prefixes are renumbered from the new positions.
    QCOMPARE(dump(m, m.topIndex(GroupTreeFill::rowEmployee)), (QStringList{u"00-王五"_s, u"01-李四"_s, u"02-张三"_s}));
    // A category with no dictionary rows stays as a top node without children.
    QVERIFY(!m.hasChildren(m.topIndex(GroupTreeFill::rowState)));
}

void TestGroupTreeFill::countText()
{
    GroupNodeData d;
    d.caption = u"销售"_s;
    QCOMPARE(GroupItemModel::nodeText(d), u"销售"_s);
    d.count = 5;
    // A nonzero count is appended in parentheses; with count 0 only the caption shows.
    QCOMPARE(GroupItemModel::nodeText(d), u"销售(5)"_s);

    TestBook book;
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    const QModelIndex i = m.topIndex(GroupTreeFill::rowRemind);
    // The spy checks that setCount announces the new text with exactly one dataChanged.
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setCount(m.node(i), 7);
    QCOMPARE(i.data().toString(), u"合同提醒(7)"_s);
    QCOMPARE(changed.count(), 1);
    m.setCount(m.node(i), 0);
    QCOMPARE(i.data().toString(), u"合同提醒"_s);
}

void TestGroupTreeFill::focusedNodeShowsImageTwo()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    GroupItemModel m;
    fixture::fillNow(m, book.db);
    const QModelIndex user = m.index(0, 0, m.groupRootIndex());
    const QModelIndex item = m.index(0, 0, m.topIndex(GroupTreeFill::rowCashType));
    m.setFocusedIndex(user);
    // The focused node shows image 2 in place of its own. An unfocused user group shows 1 and an
    // item group shows 18.
    QCOMPARE(user.data(GroupItemModel::ImageIndexRole).toInt(), 2);
    QCOMPARE(item.data(GroupItemModel::ImageIndexRole).toInt(), 18);
    m.setFocusedIndex(item);
    QCOMPARE(user.data(GroupItemModel::ImageIndexRole).toInt(), 1);
    QCOMPARE(item.data(GroupItemModel::ImageIndexRole).toInt(), 2);
    // Focus can also move to the group root; the item it left returns to its own image, 18.
    m.setFocusedIndex(m.groupRootIndex());
    QCOMPARE(m.groupRootIndex().data(GroupItemModel::ImageIndexRole).toInt(), 2);
    QCOMPARE(item.data(GroupItemModel::ImageIndexRole).toInt(), 18);
}

void TestGroupTreeFill::failedStatementKeepsWhatWasBuilt()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    book.db.exec(u"DROP TABLE DICT"_s);
    const GroupTreeFillResult r = GroupTreeFill::fill(book.db, 100);
    // Without DICT the fill reports failure, with an error that names the table. The five top
    // nodes stay, and so does the user group built from ClassView, while the cash-type category
    // stays empty.
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(u"DICT"_s, Qt::CaseInsensitive), qPrintable(r.error));
    QCOMPARE(int(r.topNodes.size()), 5);
    QCOMPARE(r.topNodes[GroupTreeFill::rowGroupRoot]->childCount(), 1);
    QCOMPARE(r.topNodes[GroupTreeFill::rowCashType]->childCount(), 0);
}

void TestGroupTreeFill::workerFillsOffThread()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"A1"_s);
    GroupItemModel m;
    QSignalSpy finished(&m, &GroupItemModel::fillFinished);
    QSignalSpy expand(&m, &GroupItemModel::expandRequested);
    // startFill takes the book's path, not the open Db; the worker reads the book from that path.
    m.startFill(book.path, 100);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(dump(m, m.groupRootIndex()), (QStringList{u"A"_s, u"  A1"_s}));
    // After a successful fill the model asks once for the group root to be expanded.
    QCOMPARE(expand.count(), 1);
    QCOMPARE(expand.first().at(0).value<QModelIndex>(), m.groupRootIndex());
}

void TestGroupTreeFill::refreshDisabledWhileFilling()
{
    TestBook book;
    book.db.exec(u"DROP TABLE ClassView"_s); // the fill's first statement fails
    GroupItemModel m;
    QSignalSpy filling(&m, &GroupItemModel::fillingChanged);
    QSignalSpy finished(&m, &GroupItemModel::fillFinished);
    m.startFill(book.path, 100);
    // isFilling is true as soon as startFill returns, before the worker is done.
    QVERIFY(m.isFilling());
    QVERIFY(finished.wait(5000));
    QVERIFY(!m.isFilling());
    // fillingChanged fires exactly twice, true then false, even though the fill failed.
    QCOMPARE(filling.count(), 2);
    QCOMPARE(filling.at(0).at(0).toBool(), true);
    QCOMPARE(filling.at(1).at(0).toBool(), false);
    QCOMPARE(finished.first().at(0).toBool(), false);
    QCOMPARE(m.rowCount(), 5); // the fixed nodes stay
}

void TestGroupTreeFill::staleFillIsDiscarded()
{
    TestBook a(u"a.vsk"_s);
    group(a.db, 1, 0, u"from A"_s);
    TestBook b(u"b.vsk"_s);
    group(b.db, 1, 0, u"from B"_s);
    GroupItemModel m;
    QSignalSpy finished(&m, &GroupItemModel::fillFinished);
    m.startFill(a.path, 100);
    // The second startFill raises the generation, so the result from book a arrives stale and is
    // dropped without a fillFinished. waitForWorkers and processEvents let any late result from a
    // be delivered before the count is checked.
    const quint64 first = m.generation();
    m.startFill(b.path, 100); // another book opened mid-fill
    QVERIFY(m.generation() > first);
    QVERIFY(finished.wait(5000));
    m.waitForWorkers();
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dump(m, m.groupRootIndex()), QStringList{u"from B"_s});
    QVERIFY(!m.isFilling());
}

void TestGroupTreeFill::unreadableBookStillEndsTheFill()
{
    GroupItemModel m;
    QSignalSpy finished(&m, &GroupItemModel::fillFinished);
    // A path that cannot be opened still ends with fillFinished(false) and clears isFilling.
    m.startFill(u"/nonexistent/dir/x.vsk"_s, 100);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().at(0).toBool(), false);
    QVERIFY(!m.isFilling());
}

void TestGroupTreeFill::modelTester()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 1, u"A1"_s);
    group(book.db, 3, 0, u"B"_s);
    GroupItemModel m;
    // The tester is attached before the fill, so it checks the signals of adoptFill and of every
    // edit below.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fixture::fillNow(m, book.db);
    GroupNode *root = m.node(m.groupRootIndex());
    GroupNode *a = root->child(0);
    GroupNode *b = root->child(1);
    GroupNodeData d;
    d.id = 9;
    d.caption = u"N"_s;
    // Trace: N is inserted first under A, and B moves to the end of A's children. Then N moves to
    // root row 1, A becomes AA, and A's first child A1 is removed. That leaves AA with B below it,
    // followed by N.
    m.insertNode(a, 0, d);
    m.moveNode(b, a, a->childCount());
    m.moveNode(a->child(0), root, 1);
    m.setCaption(a, u"AA"_s);
    m.removeNode(a->child(0));
    QCOMPARE(dump(m, m.groupRootIndex()), (QStringList{u"AA"_s, u"  B"_s, u"N"_s}));
    m.moveNode(a, a->child(0), 0); // into its own subtree: refused
    QCOMPARE(dump(m, m.groupRootIndex()), (QStringList{u"AA"_s, u"  B"_s, u"N"_s}));
    // clear removes the top nodes as well, so no rows remain.
    m.clear();
    QCOMPARE(m.rowCount(), 0);
}

// Runs without a GUI application; the model and its worker need only an event loop.
QTEST_GUILESS_MAIN(TestGroupTreeFill)
#include "tst_grouptreefill.moc"
