#include "data/Db.h"
#include "records/ContractStore.h"
#include "records/PayPlan.h"
#include "data/BookTables.h"
#include "support/TestBook.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QDate kToday(2024, 6, 15);

PlanInstallment due(const char *date, double amount, qint64 id = 0)
{
    return {id, u"C"_s, QDate::fromString(QString::fromLatin1(date), u"yyyy-MM-dd"_s), amount, QString()};
}
} // namespace

class TestPayPlan : public QObject {
    Q_OBJECT
private slots:
    void settlement_data();
    void settlement();
    void contractMoney_data();
    void contractMoney();
    void tableMadeOnFirstWriteOnly();
    void readOnlyBookGetsNoTable();
    void deletedContractTakesItsPlan();
};

void TestPayPlan::settlement_data()
{
    QTest::addColumn<QList<PlanInstallment>>("plan");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QList<double>>("settled");
    QTest::addColumn<QList<bool>>("overdue");
    const QList<PlanInstallment> three{due("2024-07-01", 300, 3), due("2024-05-01", 100, 1), due("2024-06-01", 200, 2)};
    QTest::newRow("nothing paid") << three << 0.0 << QList<double>{0, 0, 0} << QList<bool>{true, true, false};
    QTest::newRow("earliest first, one partly") << three << 150.0 << QList<double>{100, 50, 0}
                                                << QList<bool>{false, true, false};
    QTest::newRow("exactly two") << three << 300.0 << QList<double>{100, 200, 0} << QList<bool>{false, false, false};
    QTest::newRow("overpaid") << three << 1000.0 << QList<double>{100, 200, 300} << QList<bool>{false, false, false};
    QTest::newRow("refunds leave less") << three << -50.0 << QList<double>{0, 0, 0} << QList<bool>{true, true, false};
    QTest::newRow("same date, entered order") << QList<PlanInstallment>{due("2024-01-01", 10, 9), due("2024-01-01", 10, 4)}
                                              << 10.0 << QList<double>{10, 0} << QList<bool>{false, true};
    QTest::newRow("undated last") << QList<PlanInstallment>{due("", 10, 1), due("2024-01-01", 10, 2)} << 10.0
                                  << QList<double>{10, 0} << QList<bool>{false, false};
    QTest::newRow("a cent short is short") << QList<PlanInstallment>{due("2024-01-01", 100.01, 1)} << 100.0
                                           << QList<double>{100} << QList<bool>{true};
    QTest::newRow("no plan") << QList<PlanInstallment>{} << 50.0 << QList<double>{} << QList<bool>{};
}

void TestPayPlan::settlement()
{
    QFETCH(QList<PlanInstallment>, plan);
    QFETCH(double, paid);
    QFETCH(QList<double>, settled);
    QFETCH(QList<bool>, overdue);
    const QList<SettledInstallment> out = settleInstallments(plan, paid, kToday);
    QCOMPARE(out.size(), settled.size());
    for (int i = 0; i < out.size(); ++i) {
        QCOMPARE(out[i].settled, settled[i]);
        QVERIFY(qAbs(out[i].settled + out[i].remaining - out[i].installment.amount) < 0.005);
        QCOMPARE(out[i].overdue, overdue[i]);
    }
}

void TestPayPlan::contractMoney_data()
{
    QTest::addColumn<QList<PlanInstallment>>("plan");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<double>("unpaid");
    QTest::addColumn<double>("overdue");
    const QList<PlanInstallment> plan{due("2024-05-01", 400, 1), due("2024-07-01", 600, 2)};
    QTest::newRow("plan, part overdue") << plan << 100.0 << QDate(2025, 1, 1) << 900.0 << 300.0;
    QTest::newRow("plan, nothing overdue") << plan << 400.0 << QDate(2024, 1, 1) << 600.0 << 0.0;
    QTest::newRow("overpaid") << plan << 1200.0 << QDate(2024, 1, 1) << 0.0 << 0.0;
    QTest::newRow("no plan, still running") << QList<PlanInstallment>{} << 100.0 << QDate(2025, 1, 1) << 900.0 << 0.0;
    QTest::newRow("no plan, ended") << QList<PlanInstallment>{} << 100.0 << QDate(2024, 6, 14) << 900.0 << 900.0;
    QTest::newRow("no plan, no end") << QList<PlanInstallment>{} << 0.0 << QDate() << 1000.0 << 0.0;
}

void TestPayPlan::contractMoney()
{
    QFETCH(QList<PlanInstallment>, plan);
    QFETCH(double, paid);
    QFETCH(QDate, end);
    QFETCH(double, unpaid);
    QFETCH(double, overdue);
    const ContractMoney m = ::contractMoney(1000, paid, settleInstallments(plan, paid, kToday), end, kToday);
    QCOMPARE(m.total, 1000.0);
    QCOMPARE(m.paid, paid);
    QCOMPARE(m.unpaid, unpaid);
    QCOMPARE(m.overdue, overdue);
}

void TestPayPlan::tableMadeOnFirstWriteOnly()
{
    TestBook book;
    const QString id = book.addContract({{u"ContTotal"_s, 1000.0}, {u"ContEnd"_s, u"2025-01-01"_s}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 250, '2024-03-01'), (?, 50, '2024-04-01')"_s,
                 {id, id});
    PayPlanStore store(book.db);
    // Reading leaves the book as it was.
    QVERIFY(store.installments(id).isEmpty());
    QCOMPARE(store.money(id, kToday).paid, 300.0);
    QVERIFY(!store.update({1, id, kToday, 1, {}}));
    // A server book has it from the start: only its owner may make tables.
    QCOMPARE(book.db.tableExists(u"VeskPayPlan"_s), TestBook::onServer());

    const qint64 a = store.add({0, id, QDate(2024, 7, 1), 500, u"二期，含税; 尾款"_s});
    const qint64 b = store.add({0, id, QDate(2024, 5, 1), 500, QString()});
    QVERIFY(book.db.tableExists(u"VeskPayPlan"_s));
    const QString indexes = TestBook::onServer()
        ? u"SELECT count(*) FROM pg_indexes WHERE tablename = 'veskpayplan' AND indexname NOT LIKE '%pkey'"_s
        : u"SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'VeskPayPlan'"_s;
    QCOMPARE(book.db.scalar(indexes).toInt(), 1);
    QCOMPARE(book.db.scalar(u"SELECT PlanDate FROM VeskPayPlan WHERE ID = ?"_s, {a}).toString(), u"2024-07-01"_s);
    const QList<SettledInstallment> s = store.settled(id, kToday);
    QCOMPARE(s.size(), 2);
    QCOMPARE(s[0].installment.id, b);
    QCOMPARE(s[0].remaining, 200.0);
    QVERIFY(s[0].overdue);
    QCOMPARE(s[1].installment.remark, u"二期，含税; 尾款"_s);
    const ContractMoney m = store.money(id, kToday);
    QCOMPARE(m.unpaid, 700.0);
    QCOMPARE(m.overdue, 200.0);

    QVERIFY(store.update({b, id, QDate(2024, 8, 1), 300, u"改"_s}));
    QCOMPARE(store.installments(id).last().amount, 300.0);
    store.remove(*store.load(a));
    QCOMPARE(store.installments(id).size(), 1);
    // The book's own nine tables are untouched; a file book has made only
    // the plan's table (a server book has all of ours from the start).
    const QString tables = TestBook::onServer()
        ? u"SELECT count(*) FROM pg_tables WHERE schemaname = current_schema() AND tablename LIKE 'vesk%'"_s
        : u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'Vesk%'"_s;
    QCOMPARE(book.db.scalar(tables).toInt(), TestBook::onServer() ? int(ownBookTables().size()) : 1);
}

void TestPayPlan::readOnlyBookGetsNoTable()
{
    TestBook book;
    const QString id = book.addContract({});
    book.db.close();
    // A server book opened read-only: every transaction of it is.
    if (!TestBook::onServer())
        QVERIFY(QFile::setPermissions(book.path, QFile::ReadOwner));
    Db db;
    db.open(book.path, Db::Mode::ReadOnly);
    PayPlanStore store(db);
    QVERIFY(store.installments(id).isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, store.add({0, id, kToday, 1, {}}));
    QVERIFY(db.isReadOnly());
    QCOMPARE(db.tableExists(u"VeskPayPlan"_s), TestBook::onServer());
    db.close();
    if (!TestBook::onServer())
        QFile::setPermissions(book.path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestPayPlan::deletedContractTakesItsPlan()
{
    TestBook book;
    const QString gone = book.addContract({});
    const QString kept = book.addContract({});
    PayPlanStore store(book.db);
    store.add({0, gone, kToday, 1, {}});
    store.add({0, kept, kToday, 2, {}});
    ContractStore(book.db).remove({gone});
    QVERIFY(store.installments(gone).isEmpty());
    QCOMPARE(store.installments(kept).size(), 1);
    // A book without plans deletes as before.
    TestBook plain(u"plain.vsk"_s);
    const QString id = plain.addContract({});
    if (TestBook::onServer())
        plain.db.exec(u"DROP TABLE VeskPayPlan"_s);
    ContractStore(plain.db).remove({id});
    QVERIFY(!plain.db.tableExists(u"VeskPayPlan"_s));
}

QTEST_GUILESS_MAIN(TestPayPlan)
#include "tst_payplan.moc"
