#include "data/Db.h"
#include "records/ContractStore.h"
#include "records/PaymentStore.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Two users of one server book: A on the book's own connection, B on a
// second one opened on its address.
struct TwoUsers {
    TestBook book;
    Db &a = book.db;
    Db b;
    TwoUsers() { b.open(book.path); }
};

ContractRecord contract(const QString &id)
{
    ContractRecord r;
    r.id = id;
    r.name = u"采购合同"_s;
    r.total = 100.0;
    return r;
}

PaymentRecord payment(const QString &contractId)
{
    PaymentRecord p;
    p.contractId = contractId;
    p.fact = 10;
    return p;
}

int links(Db &db, const QString &contractId)
{
    return db.scalar(u"SELECT count(*) FROM ClassRecord WHERE CID = ?"_s, {contractId}).toInt();
}

// A and B read the same row and B saves a change. A's save (`saveMine`) is
// refused with B's values and the row's new version, and writes nothing
// (`unwritten` checks more of that). Saved again with that version, A's
// values replace B's on purpose; B, still holding the version before, is
// refused in turn.
template <class Store>
void refusedThenSavedOnPurpose(TwoUsers &users, const auto &key, const QString &message, auto editMine,
                               auto editTheirs, auto saveMine, auto unwritten)
{
    Store a(users.a);
    Store b(users.b);
    auto mine = *a.load(key);
    auto theirs = *b.load(key);
    using Record = decltype(mine);
    QVERIFY(!mine.version.isEmpty());
    QCOMPARE(theirs.version.text, mine.version.text);
    editTheirs(theirs);
    QVERIFY(b.update(theirs));
    const QString theirVersion = b.load(key)->version.text;
    QVERIFY(theirVersion != mine.version.text);

    editMine(mine);
    try {
        saveMine(a, mine);
        QFAIL("saved over another user's change");
    } catch (const ChangedMeanwhileError<Record> &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.current(), theirs);
        QCOMPARE(e.current().version.text, theirVersion);
        mine.version = e.current().version;
    }
    QCOMPARE(*b.load(key), theirs);
    QCOMPARE(b.load(key)->version.text, theirVersion);
    unwritten();

    QVERIFY(saveMine(a, mine));
    QCOMPARE(*b.load(key), mine);
    QVERIFY_THROWS_EXCEPTION(ChangedMeanwhileError<Record>, b.update(theirs));
    QCOMPARE(*a.load(key), mine);
}
} // namespace

class TestChangedMeanwhile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void versionReadWithTheRow();
    void contractChangedMeanwhile();
    void paymentChangedMeanwhile();
    void recordWithoutVersionIsWritten();
    void rowDeletedMeanwhile();
};

void TestChangedMeanwhile::initTestCase()
{
    VESK_REQUIRE_SERVER();
    // Versions exist on server books only: every TestBook here is one.
    qputenv("VESK_TEST_DRIVER", "server");
}

void TestChangedMeanwhile::versionReadWithTheRow()
{
    TwoUsers users;
    ContractStore contracts(users.a);
    const RowVersion inserted = contracts.insert(contract(u"C1"_s));
    QVERIFY(!inserted.isEmpty());
    QCOMPARE(contracts.load(u"C1"_s)->version.text, inserted.text);
    PaymentStore payments(users.a);
    const qint64 id = payments.insert(payment(u"C1"_s));
    const QString version = payments.load(id)->version.text;
    QVERIFY(!version.isEmpty());
    QCOMPARE(payments.payments(u"C1"_s).value(0).version.text, version);
    // Each save of the row gives it a new version.
    QVERIFY(contracts.update(*contracts.load(u"C1"_s)));
    QVERIFY(contracts.load(u"C1"_s)->version.text != inserted.text);
}

void TestChangedMeanwhile::contractChangedMeanwhile()
{
    TwoUsers users;
    users.a.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(5,0,5,?,0)"_s, {u"工程"_s});
    ContractStore(users.a).insert(contract(u"C1"_s));
    // A's save links the contract to a group too: refused, the link is not written either.
    refusedThenSavedOnPurpose<ContractStore>(
        users, u"C1"_s, u"合同没有保存：在您打开之后，其他用户已经修改了这份合同。"_s,
        [](ContractRecord &r) {
            r.name = u"甲改的名称"_s;
            r.remark = u"甲的备注"_s;
        },
        [](ContractRecord &r) {
            r.name = u"乙改的名称"_s;
            r.total = 200.0;
            r.end = QDate(2025, 1, 1);
        },
        [](ContractStore &store, const ContractRecord &r) { return store.update(r, QList<int>{5}); },
        [&users] { QCOMPARE(links(users.b, u"C1"_s), 0); });
    QCOMPARE(links(users.b, u"C1"_s), 1);
}

void TestChangedMeanwhile::paymentChangedMeanwhile()
{
    TwoUsers users;
    ContractStore(users.a).insert(contract(u"C1"_s));
    const qint64 id = PaymentStore(users.a).insert(payment(u"C1"_s));
    refusedThenSavedOnPurpose<PaymentStore>(
        users, id, u"收付款记录没有保存：在您打开之后，其他用户已经修改了这条记录。"_s,
        [](PaymentRecord &p) {
            p.fact = 77.5;
            p.employee = u"甲"_s;
        },
        [](PaymentRecord &p) {
            p.fact = 88;
            p.outDate = QDate(2024, 5, 1);
        },
        [](PaymentStore &store, const PaymentRecord &p) { return store.update(p); },
        [&users] { QCOMPARE(users.b.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 1); });
}

void TestChangedMeanwhile::recordWithoutVersionIsWritten()
{
    // A record not read from the book (an import's row) is written as before.
    TwoUsers users;
    ContractStore(users.a).insert(contract(u"C1"_s));
    ContractRecord theirs = *ContractStore(users.b).load(u"C1"_s);
    theirs.name = u"乙改的名称"_s;
    QVERIFY(ContractStore(users.b).update(theirs));
    ContractRecord typed = contract(u"C1"_s);
    typed.remark = u"导入"_s;
    QVERIFY(ContractStore(users.a).update(typed));
    QCOMPARE(*ContractStore(users.b).load(u"C1"_s), typed);
}

void TestChangedMeanwhile::rowDeletedMeanwhile()
{
    // As before: not saved, no refusal of this kind; the forms say the record is gone.
    TwoUsers users;
    ContractStore(users.a).insert(contract(u"C1"_s));
    const qint64 id = PaymentStore(users.a).insert(payment(u"C1"_s));
    const PaymentRecord p = *PaymentStore(users.a).load(id);
    const ContractRecord c = *ContractStore(users.a).load(u"C1"_s);
    PaymentStore(users.b).remove({id});
    QVERIFY(!PaymentStore(users.a).update(p));
    ContractStore(users.b).remove({u"C1"_s});
    QVERIFY(!ContractStore(users.a).update(c));
    QCOMPARE(users.a.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 0);
    QCOMPARE(users.a.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestChangedMeanwhile)
#include "tst_changedmeanwhile.moc"
