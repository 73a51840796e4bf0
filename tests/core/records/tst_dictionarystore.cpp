/*
 * Tests DictionaryStore on a TestBook whose seeded DICT table holds one area with seven categories
 * and their items. The cases read areas, categories and contents, add items, change and remove
 * them by id, and check that a category disappears once it is empty. They also check that a delete
 * refused for one row leaves every row in place.
 */
#include "records/DictionaryStore.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDictionaryStore : public QObject {
    Q_OBJECT
private slots:
    void seededAreasAndCategories();
    void itemsInTaxisOrderNullFirst();
    void addChangeRemove();
    void failureReported();
};

void TestDictionaryStore::seededAreasAndCategories()
{
    TestBook book;
    const QList<DictionaryStore::Area> areas = DictionaryStore(book.db).areas();
    QCOMPARE(areas.size(), 1);
    QCOMPARE(areas.first().name, u"合同页面"_s);
    QCOMPARE(areas.first().categories, (QStringList{u"执行情况"_s, u"收付类型"_s, u"币种"_s, u"支付方式"_s,
                                                    u"责任部门"_s, u"业务员"_s, u"合同审核人"_s}));
    QCOMPARE(DictionaryStore(book.db).contents(DictionaryStore::formArea(), u"收付类型"_s),
             (QStringList{u"收款"_s, u"付款"_s, u"其它"_s}));
}

void TestDictionaryStore::itemsInTaxisOrderNullFirst()
{
    TestBook book;
    DictionaryStore store(book.db);
    // A raw row with Taxis 5 goes after the seeded items.
    book.db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content,Taxis) VALUES('合同页面','业务员','末位',5)"_s);
    store.add(u"合同页面"_s, u"业务员"_s, u"王五"_s);
    store.add(u"合同页面"_s, u"业务员"_s, u"赵六"_s);
    // Added items have a NULL Taxis, so they sort first in the order added, ahead of the seeded
    // items; the item with Taxis 5 comes last.
    QCOMPARE(store.contents(u"合同页面"_s, u"业务员"_s),
             (QStringList{u"王五"_s, u"赵六"_s, u"张三"_s, u"李四"_s, u"末位"_s}));
    QVERIFY(book.db.scalar(u"SELECT Taxis FROM DICT WHERE Content='王五'"_s).isNull());
}

void TestDictionaryStore::addChangeRemove()
{
    TestBook book;
    DictionaryStore store(book.db);
    const qint64 a = store.add(u"合同页面"_s, u"币种"_s, u"it's 50%"_s);
    const qint64 b = store.add(u"合同页面"_s, u"币种"_s, u"it's 50%"_s); // duplicates allowed
    QVERIFY(a != b);
    QVERIFY(store.change(a, u"日元"_s));
    // change returns false for an id with no row.
    QVERIFY(!store.change(12345, u"x"_s));
    QCOMPARE(store.contents(u"合同页面"_s, u"币种"_s).mid(0, 2), (QStringList{u"日元"_s, u"it's 50%"_s}));
    store.remove({a, b, 8}); // 8: 人民币
    QCOMPARE(store.contents(u"合同页面"_s, u"币种"_s), (QStringList{u"美元"_s, u"欧元"_s, u"港币"_s}));
    // A category emptied of every item is gone.
    QList<qint64> ids;
    for (const DictionaryStore::Item &i : store.items(u"合同页面"_s, u"合同审核人"_s))
        ids << i.id;
    store.remove(ids);
    QVERIFY(!store.areas().first().categories.contains(u"合同审核人"_s));
}

void TestDictionaryStore::failureReported()
{
    TestBook book;
    DictionaryStore store(book.db);
    book.refuseWrites(u"noDelete"_s, u"DELETE ON DICT"_s, u"row 2 is held"_s, u"old.ID = 2"_s);
    // The trigger refuses only row 2, yet row 1 must stay too: the count remains at the seeded 28.
    QVERIFY_THROWS_EXCEPTION(DbError, store.remove({1, 2}));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM DICT"_s).toInt(), 28);
}

QTEST_GUILESS_MAIN(TestDictionaryStore)
#include "tst_dictionarystore.moc"
