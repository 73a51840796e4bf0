// An older book stores its texts as GBK bytes. Every statement of the group
// tree must give the same answer on such a book as on a UTF-8 one.
#include "GroupFixture.h"
#include "groups/GroupFilter.h"
#include "groups/GroupStore.h"
#include "groups/GroupTreeFill.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList names(Db &db, const ListQuery &q)
{
    Stmt st(db, GroupFilter::ordered(q).fullSql());
    st.bindAll(q.values);
    int col = -1;
    for (int c = 0; c < st.columnCount(); ++c)
        if (st.columnName(c) == u"ContName"_s)
            col = c;
    QStringList out;
    while (st.step())
        out << st.text(col);
    return out;
}

// Two contracts in group 1 `group`: one due and running, one due but finished.
void fill(TestBook &book, bool gbk, const QString &group)
{
    fixture::group(book.db, 1, 0, group);
    const auto add = [&](const QString &name, const QString &state, const QString &reg) {
        const QString id = book.addContract({{u"ContName"_s, name}, {u"ContState"_s, state}, {u"ContType"_s, u"收款"_s},
                                             {u"ContEmployee"_s, u"张三"_s}, {u"ContEnd"_s, u"2014-09-20"_s},
                                             {u"ContRegDate"_s, reg}, {u"RangeEdit"_s, 0},
                                             {u"ContClassView"_s, group}});
        fixture::link(book.db, 1, id);
    };
    add(u"供货合同"_s, u"执行中"_s, u"2014-01-02"_s);
    add(u"已完成合同"_s, u"完成"_s, u"2014-01-01"_s);
    if (gbk)
        book.convertTextsToGbk();
}

GroupNodeData item(GroupKind kind, const QString &caption) { return {101, caption, TreeImage::Item, 0, true, kind}; }
} // namespace

class TestLegacyBook : public QObject {
    Q_OBJECT
private slots:
    void sameAnswers_data();
    void sameAnswers();
};

void TestLegacyBook::sameAnswers_data()
{
    QTest::addColumn<bool>("gbk");
    QTest::addColumn<QString>("group");
    QTest::newRow("UTF-8 book") << false << u"销售"_s;
    QTest::newRow("GBK book") << true << u"销售"_s;
    // Its GBK bytes D6 A7 C6 B1 are valid UTF-8 as well ("֧Ʊ").
    QTest::newRow("GBK book, UTF-8 by chance") << true << u"支票"_s;
}

void TestLegacyBook::sameAnswers()
{
    QFETCH(bool, gbk);
    QFETCH(QString, group);
    TestBook book;
    fill(book, gbk, group);
    const QDate today(2014, 9, 18);

    // The dictionary nodes get their item groups.
    const GroupTreeFillResult tree = GroupTreeFill::fill(book.db, 100);
    QVERIFY(tree.ok);
    QVERIFY(tree.topNodes[GroupTreeFill::rowCashType]->childCount() > 0);
    QVERIFY(tree.topNodes[GroupTreeFill::rowState]->childCount() > 0);
    QCOMPARE(tree.topNodes[GroupTreeFill::rowGroupRoot]->child(0)->data.caption, group);

    // Item groups compare the contracts' texts with the dictionary's.
    QCOMPARE(names(book.db, GroupFilter::forNode(item(GroupKind::CashType, u"01-收款"_s), 100, 30, today)),
             QStringList({u"供货合同"_s, u"已完成合同"_s}));
    QCOMPARE(names(book.db, GroupFilter::forNode(item(GroupKind::State, u"02-执行中"_s), 100, 30, today)),
             QStringList{u"供货合同"_s});
    QCOMPARE(names(book.db, GroupFilter::forNode(item(GroupKind::Employee, u"01-张三"_s), 100, 30, today)),
             QStringList({u"供货合同"_s, u"已完成合同"_s}));
    // A finished contract is never due.
    QCOMPARE(names(book.db, GroupFilter::dueContracts(100, 30, today)), QStringList{u"供货合同"_s});
    QCOMPARE(names(book.db, GroupFilter::forNode(item(GroupKind::Remind, u"01-收款"_s), 100, 30, today)),
             QStringList{u"供货合同"_s});

    // A rename reaches the contracts' group texts.
    GroupStore::renameGroup(book.db, 1, group, u"营销"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract WHERE ContClassView = ?"_s, {u"营销"_s}).toInt(), 2);
}

QTEST_GUILESS_MAIN(TestLegacyBook)
#include "tst_legacybook.moc"
