#include "data/Db.h"
#include "records/SuggestionCache.h"
#include "support/TestBook.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
ContractStore::Suggestions names(const QStringList &list) { return {list, {}, {}, {}, {}}; }

// Holds the book's write lock from a second connection: a reader waits
// until it is let go.
class WriterHold {
public:
    explicit WriterHold(const QString &path)
    {
        m_db.open(path);
        m_db.exec(u"BEGIN EXCLUSIVE"_s);
    }
    void release() { m_db.exec(u"COMMIT"_s); }

private:
    Db m_db;
};
} // namespace

class TestSuggestionCache : public QObject {
    Q_OBJECT
private slots:
    void readOnceInTheBackground();
    void savedTextsJoinInOrder_data();
    void savedTextsJoinInOrder();
    void textsSavedWhileReadingAreKept();
    void bookOpenedAgainIsReadAgain();
    void unreadableBookOffersNothing();
};

void TestSuggestionCache::readOnceInTheBackground()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"采购合同"_s}, {u"ContAName"_s, u"甲"_s}, {u"ContBUser"_s, u"吴"_s}});
    book.addContract({{u"ContName"_s, u"安装工程"_s}});
    SuggestionCache *cache = SuggestionCache::of(book.db);
    QTRY_VERIFY(cache->isReady());
    QCOMPARE(cache->lists().names, (QStringList{u"安装工程"_s, u"采购合同"_s}));
    QCOMPARE(cache->lists().aNames, QStringList{u"甲"_s});
    QCOMPARE(cache->lists().bUsers, QStringList{u"吴"_s});
    // Kept: a contract written behind the cache's back is not read again.
    book.addContract({{u"ContName"_s, u"北京"_s}});
    QCOMPARE(SuggestionCache::of(book.db), cache);
    QCOMPARE(cache->lists().names.size(), 2);
}

void TestSuggestionCache::savedTextsJoinInOrder_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("pinyin order") << QStringList{u"安装"_s, u"采购"_s} << QStringList{u"北京"_s}
                                  << QStringList{u"安装"_s, u"北京"_s, u"采购"_s};
    QTest::newRow("first and last") << QStringList{u"北京"_s} << QStringList{u"周"_s, u"艾"_s}
                                    << QStringList{u"艾"_s, u"北京"_s, u"周"_s};
    QTest::newRow("once") << QStringList{u"北京"_s} << QStringList{u"北京"_s, u"北京"_s} << QStringList{u"北京"_s};
    QTest::newRow("case kept apart") << QStringList{u"Acme"_s} << QStringList{u"ACME"_s, u"acme"_s}
                                     << QStringList{u"acme"_s, u"Acme"_s, u"ACME"_s};
    QTest::newRow("empty left out") << QStringList{u"北京"_s} << QStringList{QString()} << QStringList{u"北京"_s};
    QTest::newRow("into an empty book") << QStringList{} << QStringList{u"北京"_s} << QStringList{u"北京"_s};
}

void TestSuggestionCache::savedTextsJoinInOrder()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, offered);
    TestBook book;
    for (const QString &n : stored)
        book.addContract({{u"ContName"_s, n}});
    SuggestionCache *cache = SuggestionCache::of(book.db);
    QTRY_VERIFY(cache->isReady());
    cache->add(names(saved));
    QCOMPARE(cache->lists().names, offered);
    // What a fresh read of the same rows gives.
    for (const QString &n : saved)
        book.addContract({{u"ContName"_s, n}});
    QCOMPARE(ContractStore(book.db).suggestions().names, offered);
}

void TestSuggestionCache::textsSavedWhileReadingAreKept()
{
    VESK_FILE_BOOK_ONLY(); // holds the file's write lock
    TestBook book;
    book.addContract({{u"ContName"_s, u"采购"_s}});
    WriterHold lock(book.path);
    SuggestionCache *cache = SuggestionCache::of(book.db);
    QSignalSpy ready(cache, &SuggestionCache::ready);
    QVERIFY(!cache->isReady());
    QVERIFY(cache->lists().names.isEmpty());
    cache->add(names({u"安装"_s, u"采购"_s}));
    QVERIFY(cache->lists().names.isEmpty());
    lock.release();
    QVERIFY(ready.wait());
    QVERIFY(cache->isReady());
    QCOMPARE(cache->lists().names, (QStringList{u"安装"_s, u"采购"_s}));
}

void TestSuggestionCache::bookOpenedAgainIsReadAgain()
{
    VESK_FILE_BOOK_ONLY(); // holds the file's write lock
    TestBook book;
    book.addContract({{u"ContName"_s, u"采购"_s}});
    QPointer<SuggestionCache> first = SuggestionCache::of(book.db);
    QTRY_VERIFY(first->isReady());
    book.addContract({{u"ContName"_s, u"安装"_s}});
    book.db.close();
    QVERIFY(!SuggestionCache::existing(book.db));
    book.db.open(book.path);
    SuggestionCache *second = SuggestionCache::of(book.db);
    QVERIFY(first.isNull()); // one book at a time
    QTRY_VERIFY(second->isReady());
    QCOMPARE(second->lists().names, (QStringList{u"安装"_s, u"采购"_s}));

    // Another book replaces it while it is still reading; nothing waits long.
    TestBook other(u"other.vsk"_s);
    WriterHold lock(book.path);
    book.db.close();
    book.db.open(book.path);
    QPointer<SuggestionCache> reading = SuggestionCache::of(book.db);
    QVERIFY(!reading->isReady());
    SuggestionCache *next = SuggestionCache::of(other.db);
    QVERIFY(reading.isNull());
    QTRY_VERIFY(next->isReady());
    QVERIFY(next->lists().names.isEmpty());
}

void TestSuggestionCache::unreadableBookOffersNothing()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"采购"_s}});
    book.db.exec(u"DROP TABLE Contract"_s);
    SuggestionCache *cache = SuggestionCache::of(book.db);
    QTRY_VERIFY(cache->isReady());
    QVERIFY(cache->lists().names.isEmpty());
}

QTEST_GUILESS_MAIN(TestSuggestionCache)
#include "tst_suggestioncache.moc"
