#include "data/Db.h"
#include "records/ContractStore.h"
#include "records/ImportCommand.h"
#include "records/PayPlan.h"
#include "records/PaymentStore.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QBuffer>
#include <QtTest>
#include <thread>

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
    void installmentChangedMeanwhile();
    void installmentRemovedAfterAChange();
    void importUpdateAfterAChange();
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

void TestChangedMeanwhile::installmentChangedMeanwhile()
{
    TwoUsers users;
    ContractStore(users.a).insert(contract(u"C1"_s));
    const qint64 id = PayPlanStore(users.a).add({0, u"C1"_s, QDate(2024, 7, 1), 500, u"首期"_s, {}});
    QVERIFY(!PayPlanStore(users.a).installments(u"C1"_s).value(0).version.isEmpty());
    refusedThenSavedOnPurpose<PayPlanStore>(
        users, id, u"收付款计划没有保存：在您打开之后，其他用户已经修改了这一期计划。"_s,
        [](PlanInstallment &p) { p.remark = u"甲的备注"_s; },
        [](PlanInstallment &p) {
            p.amount = 800;
            p.date = QDate(2024, 8, 1);
        },
        [](PayPlanStore &store, const PlanInstallment &p) { return store.update(p); }, [] {});
}

void TestChangedMeanwhile::installmentRemovedAfterAChange()
{
    TwoUsers users;
    ContractStore(users.a).insert(contract(u"C1"_s));
    PayPlanStore(users.a).add({0, u"C1"_s, QDate(2024, 7, 1), 500, QString(), {}});
    PlanInstallment mine = PayPlanStore(users.a).installments(u"C1"_s).value(0);
    PlanInstallment theirs = *PayPlanStore(users.b).load(mine.id);
    theirs.amount = 800;
    QVERIFY(PayPlanStore(users.b).update(theirs));
    try {
        PayPlanStore(users.a).remove(mine);
        QFAIL("removed what another user changed");
    } catch (const ChangedMeanwhileError<PlanInstallment> &e) {
        QCOMPARE(e.message(), u"收付款计划没有删除：在您打开之后，其他用户已经修改了这一期计划。"_s);
        QCOMPARE(e.current().amount, 800.0);
        mine = e.current();
    }
    QCOMPARE(PayPlanStore(users.b).installments(u"C1"_s).size(), 1);
    // Removed on purpose, over the version seen; a second removal finds nothing and says nothing.
    PayPlanStore(users.a).remove(mine);
    QCOMPARE(PayPlanStore(users.b).installments(u"C1"_s).size(), 0);
    PayPlanStore(users.b).remove(theirs);
}

void TestChangedMeanwhile::importUpdateAfterAChange()
{
    // B changes the contract in a transaction still open; A's import with
    // --existing update reads the row as committed before and waits for B's
    // lock. Once B commits, the import must not write over B's change.
    TwoUsers users;
    ContractRecord c = contract(u"C1"_s);
    c.number = u"HT-1"_s;
    c.aName = u"甲方"_s;
    c.bName = u"乙方"_s;
    c.type = u"收款"_s;
    ContractStore(users.a).insert(c);
    const QString csv = users.book.filePath(u"list.csv"_s);
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("合同编号,合同名称\nHT-1,导入的名称\n");
    file.close();

    std::optional<Transaction> b(std::in_place, users.b);
    users.b.exec(u"UPDATE Contract SET ContRemark = ? WHERE ID = ?"_s, {u"乙的备注"_s, u"C1"_s});
    int code = -1;
    QString out;
    QString err;
    std::thread import([&] {
        QBuffer in;
        in.open(QIODevice::ReadOnly);
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        code = runImport({users.book.path, csv, u"--existing"_s, u"update"_s}, in, outStream, errStream);
    });
    // The import's UPDATE waits for B's row lock.
    const auto waiting = [&] {
        return users.a.scalar(u"SELECT count(*) FROM pg_locks WHERE NOT granted AND locktype IN ('transactionid', 'tuple')"_s)
                   .toInt() > 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(waiting(), 20000);
    b->commit();
    b.reset();
    import.join();

    QCOMPARE(code, 1);
    QCOMPARE(err, u"第 2 行：在读取之后，其他用户已经修改了这个合同，这一行没有更新\n"
                  "合同没有导入：有 1 行不能导入。加 --skip-refused 可以跳过这些行，导入其余的行。\n"_s);
    QCOMPARE(out, u"有 1 行不能导入，没有写入任何合同。其余的行可新增 0 个合同，更新 0 个，跳过 0 个已有合同。\n"_s);
    const ContractRecord stored = *ContractStore(users.a).load(u"C1"_s);
    QCOMPARE(stored.remark, u"乙的备注"_s);
    QCOMPARE(stored.name, u"采购合同"_s);

    // Run again, the import reads B's version and writes over it.
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    QString out2;
    QString err2;
    QTextStream outStream(&out2);
    QTextStream errStream(&err2);
    QCOMPARE(runImport({users.book.path, csv, u"--existing"_s, u"update"_s}, in, outStream, errStream), 0);
    outStream.flush();
    QCOMPARE(out2, u"新增 0 个合同，更新 1 个，跳过 0 个已有合同，拒绝 0 行。\n"_s);
    const ContractRecord updated = *ContractStore(users.a).load(u"C1"_s);
    QCOMPARE(updated.name, u"导入的名称"_s);
    QCOMPARE(updated.remark, u"乙的备注"_s);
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
