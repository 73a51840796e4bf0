/*
 * Checks GroupAssignment against a temporary book built with the fixture helpers. allGroups lists
 * the visible ClassView rows depth-first, each entry with a depth. linkedGroups reads a contract's
 * ClassRecord links in the order they were stored, and replaceLinks swaps a contract's whole link
 * set in one call. Each slot builds its own TestBook, so no state passes between slots. The last
 * two slots check that a failing replaceLinks leaves the earlier links as they were.
 */
#include "GroupFixture.h"
#include "groups/GroupAssignment.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using fixture::group;
using fixture::link;

class TestGroupAssignment : public QObject {
    Q_OBJECT
private slots:
    void everyGroupInTreeOrder();
    void linkedGroups();
    void replaceLinks();
    void replaceLinksRollsBack();
};

void TestGroupAssignment::everyGroupInTreeOrder()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s, 0, 1);
    group(book.db, 2, 0, u"B"_s, 0, 2);
    group(book.db, 3, 1, u"A1"_s, 0, 9);
    group(book.db, 4, 1, u"hidden"_s, 100, 3);    // no level applies here
    group(book.db, 5, 4, u"null level"_s, QVariant(), 1);
    group(book.db, 6, 6, u"self"_s);
    group(book.db, 7, 70, u"orphan"_s);
    QStringList got;
    for (const GroupAssignment::Entry &e : GroupAssignment::allGroups(book.db))
        got << u"%1%2:%3"_s.arg(QString(e.depth * 2, u' '), e.caption).arg(e.id);
    // Entries start at depth 1, so A prints with two blanks. Under A, hidden (ClassSort 3) comes
    // before A1 (ClassSort 9), and rows at level 100 or a NULL level are still listed. The
    // self-parented 6 and the orphan 7, whose parent 70 does not exist, are left out.
    QCOMPARE(got, (QStringList{u"  A:1"_s, u"    hidden:4"_s, u"      null level:5"_s, u"    A1:3"_s, u"  B:2"_s}));
}

void TestGroupAssignment::linkedGroups()
{
    TestBook book;
    link(book.db, 3, u"K"_s);
    link(book.db, 1, u"K"_s);
    link(book.db, 2, u"other"_s);
    // The result follows the order the links were stored, 3 then 1, not the group IDs; a contract
    // with no links gives an empty list.
    QCOMPARE(GroupAssignment::linkedGroups(book.db, u"K"_s), (QList<int>{3, 1}));
    QVERIFY(GroupAssignment::linkedGroups(book.db, u"none"_s).isEmpty());
}

void TestGroupAssignment::replaceLinks()
{
    TestBook book;
    for (int id : {1, 2, 3, 4})
        fixture::group(book.db, id, 0, u"G%1"_s.arg(id));
    link(book.db, 3, u"K"_s);
    link(book.db, 2, u"other"_s);
    // Duplicates in the new list are kept, so {1, 1, 4} stores two links to group 1, while the
    // link of contract "other" stays untouched.
    GroupAssignment::replaceLinks(book.db, u"K"_s, {1, 1, 4});
    QCOMPARE(GroupAssignment::linkedGroups(book.db, u"K"_s), (QList<int>{1, 1, 4}));
    QCOMPARE(GroupAssignment::linkedGroups(book.db, u"other"_s), QList<int>{2});
    GroupAssignment::replaceLinks(book.db, u"K"_s, {});
    QVERIFY(GroupAssignment::linkedGroups(book.db, u"K"_s).isEmpty());
    // groupText joins captions with '/', and an empty list gives a null QString.
    QCOMPARE(GroupAssignment::groupText({u"A"_s, u"A1"_s, u"B"_s}), u"A/A1/B"_s);
    QCOMPARE(GroupAssignment::groupText({}), QString());

    // A group deleted by another copy of the program meanwhile: nothing changes.
    book.db.exec(u"DELETE FROM ClassView WHERE ID = 4"_s);
    // Group 4 is gone, so the call throws RowGoneError. linkedGroups stays empty afterwards, so
    // group 1, which comes earlier in the list, is not linked either.
    QVERIFY_THROWS_EXCEPTION(RowGoneError, GroupAssignment::replaceLinks(book.db, u"K"_s, {1, 4}));
    QVERIFY(GroupAssignment::linkedGroups(book.db, u"K"_s).isEmpty());
}

void TestGroupAssignment::replaceLinksRollsBack()
{
    TestBook book;
    for (int id : {1, 3, 4})
        fixture::group(book.db, id, 0, u"G%1"_s.arg(id));
    link(book.db, 3, u"K"_s);
    // refuseWrites makes any ClassRecord insert with CLASSID 4 fail, so the second insert fails
    // after the first one succeeded. Link 3 is still there afterwards, which shows that both the
    // removal of the old links and the insert for group 1 were undone.
    book.refuseWrites(u"no4"_s, u"INSERT ON ClassRecord"_s, u"no"_s, u"new.CLASSID = 4"_s);
    QVERIFY_THROWS_EXCEPTION(DbError, GroupAssignment::replaceLinks(book.db, u"K"_s, {1, 4}));
    QCOMPARE(GroupAssignment::linkedGroups(book.db, u"K"_s), QList<int>{3});
}

// Runs without a GUI application; only the book and the assignment calls are used.
QTEST_GUILESS_MAIN(TestGroupAssignment)
#include "tst_groupassignment.moc"
