// Many users writing one server book at the same moment, each on a
// connection of its own: no save lost, no row left without its contract,
// no two groups drawing one identifier, imports side by side.

#include "attachments/AttachmentStore.h"
#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "groups/GroupStore.h"
#include "records/ContractImport.h"
#include "records/ContractStore.h"
#include "records/PayPlan.h"
#include "records/PaymentStore.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QFile>
#include <QSet>
#include <QtTest>
#include <atomic>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Saves per writer in manyWritersLoseNoSave: 20 writers on four contracts,
// kept small enough for a sanitized build on two cores.
constexpr int kWriters = 20;
constexpr int kSavesPerWriter = 40;
constexpr int kContracts = 4;

ContractRecord contract(const QString &id)
{
    ContractRecord r;
    r.id = id;
    r.number = id;
    r.name = u"采购合同"_s;
    r.total = 0.0;
    return r;
}

// Whether the connection's server process waits for a lock another holds.
bool waitsForLock(Db &observer, Db &waiting)
{
    return observer
               .scalar(u"SELECT count(*) FROM pg_locks WHERE (pid = ?) AND NOT granted"_s,
                       {qint64(waiting.server()->backendPid())})
               .toInt()
        > 0;
}

// What is written for a contract, and where it is kept.
enum class Child { Payment, Installment, Attachment };

QString childTable(Child kind)
{
    switch (kind) {
    case Child::Payment: return u"Trade"_s;
    case Child::Installment: return PayPlanStore::tableName();
    case Child::Attachment: return u"Attachment"_s;
    }
    return {};
}

// Adds one row of the kind for the contract; the refusal's text, or empty.
QString addChild(Db &db, Child kind, const QString &contractId, const QString &file)
{
    try {
        switch (kind) {
        case Child::Payment: {
            PaymentRecord p;
            p.contractId = contractId;
            p.fact = 10;
            PaymentStore(db).insert(p);
            return {};
        }
        case Child::Installment:
            PayPlanStore(db).add({0, contractId, QDate(2025, 1, 1), 100, u"首付"_s});
            return {};
        case Child::Attachment:
            return AttachmentStore(db).add({contractId, file, u"合同扫描件"_s, QString(), AttachmentMode::InBook}).error;
        }
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

QString missingContractMessage(Child kind)
{
    switch (kind) {
    case Child::Payment: return PaymentStore::missingContractMessage();
    case Child::Installment: return PayPlanStore::missingContractMessage();
    case Child::Attachment: return AttachmentStore::missingContractMessage();
    }
    return {};
}

int orphans(Db &db, Child kind)
{
    return db
        .scalar(u"SELECT count(*) FROM %1 WHERE ContID NOT IN (SELECT ID FROM Contract)"_s.arg(childTable(kind)))
        .toInt();
}

// Runs `work` for each of `count` users at the same moment, each on a thread
// and a connection of its own to the book; the failures' messages.
QStringList runUsers(int count, const QString &book, const std::function<void(Db &, int user)> &work)
{
    std::latch start(count);
    QStringList errors;
    std::mutex errorLock;
    std::vector<std::thread> users;
    for (int u = 0; u < count; ++u) {
        users.emplace_back([&, u] {
            try {
                Db db;
                db.open(book);
                start.arrive_and_wait();
                work(db, u);
            } catch (const DbError &e) {
                std::lock_guard guard(errorLock);
                errors << e.message();
            }
        });
    }
    for (std::thread &t : users)
        t.join();
    return errors;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

class TestConcurrentWrites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void childOfDeletedContract_data();
    void childOfDeletedContract();
    void manyWritersLoseNoSave();
    void manyUsersAddGroups();
    void importsSideBySide();
};

void TestConcurrentWrites::initTestCase()
{
    VESK_REQUIRE_SERVER();
    qputenv("VESK_TEST_DRIVER", "server");
}

// One user deletes a contract while another adds a payment, an installment
// or an attachment to it, in either order: the row is refused with the
// reason, or deleted with the contract, never left behind.
void TestConcurrentWrites::childOfDeletedContract_data()
{
    QTest::addColumn<int>("kindNumber");
    QTest::addColumn<bool>("deleteFirst");
    for (const auto &[name, kind] : {std::pair{"payment", Child::Payment}, std::pair{"installment", Child::Installment},
                                     std::pair{"attachment", Child::Attachment}}) {
        QTest::addRow("%s added while its contract is deleted", name) << int(kind) << true;
        QTest::addRow("contract deleted while its %s is added", name) << int(kind) << false;
    }
}

void TestConcurrentWrites::childOfDeletedContract()
{
    QFETCH(int, kindNumber);
    const Child kind = Child(kindNumber);
    QFETCH(bool, deleteFirst);
    TestBook book;
    Db deleter;
    deleter.open(book.path);
    Db adder;
    adder.open(book.path);
    {
        Transaction tx(book.db);
        PayPlanStore::ensureTable(book.db);
        tx.commit();
    }
    ContractStore(book.db).insert(contract(u"C1"_s));
    const QString file = book.filePath(u"scan.pdf"_s);
    writeFile(file, "%PDF-1.4 scan");

    // The first user's transaction stays open while the second one's runs on a thread.
    std::atomic_bool done{false};
    QString refusal;
    std::thread second;
    {
        Transaction first(deleteFirst ? deleter : adder);
        if (deleteFirst) {
            ContractStore(deleter).remove({u"C1"_s});
            second = std::thread([&] {
                refusal = addChild(adder, kind, u"C1"_s, file);
                done = true;
            });
        } else {
            QCOMPARE(addChild(adder, kind, u"C1"_s, file), QString());
            second = std::thread([&] {
                ContractStore(deleter).remove({u"C1"_s});
                done = true;
            });
        }
        Db &waiting = deleteFirst ? adder : deleter;
        const bool waited = QTest::qWaitFor([&] { return done || waitsForLock(book.db, waiting); }, 20000);
        first.commit();
        second.join();
        QVERIFY(waited);
    }
    if (deleteFirst)
        QCOMPARE(refusal, missingContractMessage(kind));
    QCOMPARE(orphans(book.db, kind), 0);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM %1"_s.arg(childTable(kind))).toInt(), 0);
}

// 20 writers, each on its own connection, add 1 to a contract's amount by
// reading it, changing it and saving it, again after a refusal: every save
// counts.
void TestConcurrentWrites::manyWritersLoseNoSave()
{
    TestBook book;
    for (int c = 0; c < kContracts; ++c)
        ContractStore(book.db).insert(contract(u"C%1"_s.arg(c)));
    std::atomic_int refusals{0};
    const QStringList errors = runUsers(kWriters, book.path, [&](Db &db, int w) {
        ContractStore store(db);
        const QString id = u"C%1"_s.arg(w % kContracts);
        for (int i = 0; i < kSavesPerWriter; ++i) {
            ContractRecord r = *store.load(id);
            for (;;) {
                r.total = *r.total + 1;
                r.remark = u"第 %1 位用户的第 %2 次保存"_s.arg(w).arg(i);
                try {
                    if (!store.update(r))
                        throw DbError(u"合同不见了"_s, 0);
                    break;
                } catch (const ChangedMeanwhileError<ContractRecord> &e) {
                    ++refusals;
                    r = e.current();
                }
            }
        }
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    qInfo("%d saves, %d refused and saved again", kWriters * kSavesPerWriter, refusals.load());
    QCOMPARE(book.db.scalar(u"SELECT sum(ContTotal) FROM Contract"_s).toDouble(), double(kWriters * kSavesPerWriter));
    for (int c = 0; c < kContracts; ++c)
        QCOMPARE(ContractStore(book.db).load(u"C%1"_s.arg(c))->total.value(),
                 double(kWriters / kContracts * kSavesPerWriter));
}

// 10 users add 50 groups each at the same moment: every group is added,
// each with an identifier of its own.
void TestConcurrentWrites::manyUsersAddGroups()
{
    constexpr int kUsers = 10;
    constexpr int kGroups = 50;
    TestBook book;
    {
        Transaction tx(book.db);
        GroupStore::insertGroup(book.db, 0, u"已有分组"_s);
        tx.commit();
    }
    const QStringList errors = runUsers(kUsers, book.path, [](Db &db, int u) {
        for (int g = 0; g < kGroups; ++g)
            GroupStore::addGroup(db, g % 2 ? 1 : 0, u"用户%1的分组%2"_s.arg(u).arg(g));
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(book.db.scalar(u"SELECT count(DISTINCT ID) FROM ClassView"_s).toInt(), kUsers * kGroups + 1);
    QCOMPARE(book.db.scalar(u"SELECT count(DISTINCT Caption) FROM ClassView"_s).toInt(), kUsers * kGroups + 1);
    QCOMPARE(book.db.scalar(u"SELECT min(ID) FROM ClassView"_s).toInt(), 1);
    // A user whose block of identifiers another holds goes on to the next
    // block: at most one block per group added beyond the book's own.
    const int largest = book.db.scalar(u"SELECT max(ID) FROM ClassView"_s).toInt();
    qInfo("largest identifier: %d", largest);
    QVERIFY(largest <= (kUsers * kGroups + 1) * int(Db::kKeyBlock));
}

// Two imports that make groups run at once on one server book: the second
// neither waits for the first nor collides with its new groups, and both
// are written.
void TestConcurrentWrites::importsSideBySide()
{
    TestBook book;
    const QByteArray header = "合同编号,合同名称,合同甲方,合同乙方,合同总价,收付类型,隶属分组\n";
    const QString first = book.filePath(u"first.csv"_s);
    const QString second = book.filePath(u"second.csv"_s);
    writeFile(first, header + "HT-A1,一,甲,乙,1,收款,华东/上海\nHT-A2,二,甲,乙,1,收款,华东/杭州\n");
    writeFile(second, header + "HT-B1,三,甲,乙,1,收款,华北/北京\nHT-B2,四,甲,乙,1,收款,华北/天津\n");
    Db other;
    other.open(book.path);

    const auto run = [](Db &db, const QString &path, const ImportProgress &progress) {
        ContractImport import(db);
        QString error;
        if (!import.open(path, &error))
            throw DbError(error, 0);
        ImportOptions options;
        options.mapping = import.matchHeader();
        return import.run(options, progress);
    };
    // The first import holds its transaction, groups made, until the second has run or waits.
    std::atomic_bool secondDone{false};
    std::atomic_bool release{false};
    std::atomic_bool holding{false};
    ImportSummary firstSummary;
    QString firstError;
    std::thread firstImport([&] {
        try {
            firstSummary = run(book.db, first, [&](qint64, qint64) {
                holding = true;
                while (!release)
                    std::this_thread::yield();
                return true;
            });
        } catch (const DbError &e) {
            firstError = e.message();
        }
    });
    QVERIFY(QTest::qWaitFor([&] { return holding.load(); }, 20000));
    ImportSummary secondSummary;
    QString secondError;
    std::thread secondImport([&] {
        try {
            secondSummary = run(other, second, {});
        } catch (const DbError &e) {
            secondError = e.message();
        }
        secondDone = true;
    });
    Db observer;
    observer.open(book.path);
    const bool ran = QTest::qWaitFor([&] { return secondDone || waitsForLock(observer, other); }, 20000);
    const bool withoutWaiting = secondDone;
    release = true;
    firstImport.join();
    secondImport.join();
    QVERIFY(ran);
    QCOMPARE(firstError, QString());
    QCOMPARE(secondError, QString());
    QVERIFY(withoutWaiting);
    QVERIFY(firstSummary.written);
    QVERIFY(secondSummary.written);
    QCOMPARE(firstSummary.groupsCreated, 3);
    QCOMPARE(secondSummary.groupsCreated, 3);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 4);
    QCOMPARE(book.db.scalar(u"SELECT count(DISTINCT ID) FROM ClassView"_s).toInt(), 6);
    // Every contract is linked to the group its row named.
    QCOMPARE(book.db
                 .scalar(u"SELECT count(*) FROM Contract AS CI, ClassRecord AS C, ClassView AS V "
                         "WHERE (C.CID = CI.ID) AND (V.ID = C.CLASSID) AND (CI.ContClassView = V.Caption)"_s)
                 .toInt(),
             4);
}

QTEST_GUILESS_MAIN(TestConcurrentWrites)
#include "tst_concurrentwrites.moc"
