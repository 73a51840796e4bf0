/*
 * Tests how readOverview, readDue and OverviewReader sort a contract book into overdue and
 * due-soon installments, ending and expired contracts, unpaid totals by type and twelve monthly
 * sums. Each test builds a fresh TestBook, adds contracts, plans through PayPlanStore and raw
 * Trade rows, then reads with level 100 and a 30-day horizon at a fixed date. Some checks run only
 * when TestBook::onServer() is true, where the reader's kept connection has a server backend pid.
 */
#include "data/Db.h"
#include "records/ContractOverview.h"
#include "records/OverviewReader.h"
#include "records/PayPlan.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A fixed today keeps every date comparison stable: with the 30-day horizon, due-soon and ending
// cover 2024-06-15 to 2024-07-15.
const QDate kToday(2024, 6, 15);
}

class TestContractOverview : public QObject {
    Q_OBJECT
private slots:
    void sectionsOfAFixtureBook();
    void bookWithoutPlans();
    void endedContractsApartFromEnding_data();
    void endedContractsApartFromEnding();
    void readerKeepsItsConnection();
};

// 甲 (收款, 1000): plan 300 on 05-01, 300 on 06-20, 400 on 09-01; 450 paid:
// the first settled, the second lacks 150 and is due within the horizon.
// 乙 (付款, 500): plan 500 on 06-01, nothing paid: overdue; it ends on
// 06-30, within 30 days. 丙 is finished, 丁 hidden.
void TestContractOverview::sectionsOfAFixtureBook()
{
    TestBook book;
    const QString a = book.addContract({{u"ContNumber"_s, u"A-1"_s}, {u"ContName"_s, u"甲"_s}, {u"ContType"_s, u"收款"_s},
                                        {u"ContTotal"_s, 1000.0}, {u"ContEnd"_s, u"2025-01-01"_s}, {u"RangeEdit"_s, 0}});
    const QString b = book.addContract({{u"ContNumber"_s, u"B-1"_s}, {u"ContName"_s, u"乙"_s}, {u"ContType"_s, u"付款"_s},
                                        {u"ContTotal"_s, 500.0}, {u"ContEnd"_s, u"2024-06-30"_s},
                                        {u"ContState"_s, u"执行中"_s}, {u"RangeEdit"_s, 0}});
    book.addContract({{u"ContNumber"_s, u"C-1"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 50.0},
                      {u"ContEnd"_s, u"2024-06-20"_s}, {u"ContState"_s, u"完成"_s}, {u"RangeEdit"_s, 0}});
    const QString hidden = book.addContract({{u"ContNumber"_s, u"D-1"_s}, {u"ContType"_s, u"收款"_s},
                                             {u"ContTotal"_s, 70.0}, {u"ContEnd"_s, u"2024-06-20"_s},
                                             {u"RangeEdit"_s, 100}});
    PayPlanStore plans(book.db);
    plans.add({0, a, QDate(2024, 5, 1), 300, {}});
    plans.add({0, a, QDate(2024, 6, 20), 300, {}});
    plans.add({0, a, QDate(2024, 9, 1), 400, {}});
    plans.add({0, b, QDate(2024, 6, 1), 500, {}});
    plans.add({0, hidden, QDate(2024, 6, 1), 70, {}});
    book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, 200, '2024-04-10'), (?, 250, '2024-06-02'), "
                 "(?, 80, '2023-05-31'), (?, 99, '2023-06-01')"_s,
                 {a, a, b, b});

    // Payments fill plans in date order: 甲's 450 settles the 05-01 plan (300) and leaves 150 of
    // the 06-20 plan. The 09-01 plan is 78 days away, beyond the horizon.
    const ContractOverview o = readOverview(book.db, 100, 30, kToday);
    QCOMPARE(o.overdue.size(), 1);
    QCOMPARE(o.overdue[0].number, u"B-1"_s);
    // Both of 乙's trades count against the plan whatever their date, so 500 - 80 - 99 = 321 stays
    // open.
    QCOMPARE(o.overdue[0].remaining, 500.0 - 80 - 99);
    QCOMPARE(o.dueSoon.size(), 1);
    QCOMPARE(o.dueSoon[0].date, QDate(2024, 6, 20));
    QCOMPARE(o.dueSoon[0].remaining, 150.0);
    // 丙 also ends within the horizon but is excluded because its state is 完成, and 甲 ends in 2025.
    QCOMPARE(o.ending.size(), 1);
    QCOMPARE(o.ending[0].contractId, b);
    QCOMPARE(o.ending[0].unpaid, 321.0);
    QCOMPARE(o.owed.size(), 2);
    QCOMPARE(o.owed[0].type, u"付款"_s);
    QCOMPARE(o.owed[0].unpaid, 321.0);
    QCOMPARE(o.owed[1].type, u"收款"_s);
    QCOMPARE(o.owed[1].contracts, 2); // 甲 and 丙; 丁 is hidden
    // 甲 owes 1000 - 450 = 550 and 丙 has no trades, so its whole 50 is owed. 丁, with RangeEdit 100,
    // is left out of this read.
    QCOMPARE(o.owed[1].unpaid, 550.0 + 50);
    QCOMPARE(o.months.size(), 12);
    QCOMPARE(o.months.first().month, QDate(2023, 7, 1));
    QCOMPARE(o.months.last().month, QDate(2024, 6, 1));
    // The window runs 2023-07 to 2024-06, so index 9 is 2024-04 and index 11 is 2024-06.
    QCOMPARE(o.months[9].received, 200.0);  // 2024-04
    QCOMPARE(o.months[11].received, 250.0); // 2024-06
    double paid = 0;
    for (const OverviewMonth &m : o.months)
        paid += m.paid;
    // 乙's trades fall on 2023-05-31 and 2023-06-01, both before the first month 2023-07-01.
    QCOMPARE(paid, 0.0); // both of 乙's payments are older than twelve months
}

void TestContractOverview::bookWithoutPlans()
{
    TestBook book;
    // A server book made by an earlier version, not yet opened by its owner.
    if (TestBook::onServer())
        book.db.exec(u"DROP TABLE VeskPayPlan"_s);
    // Without a plan table, plan-based sections come out empty while owed still counts the
    // contract, and the read must not recreate the table.
    book.addContract({{u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 10.0}, {u"RangeEdit"_s, 0}});
    const ContractOverview o = readOverview(book.db, 100, 30, kToday);
    QVERIFY(o.overdue.isEmpty());
    QVERIFY(o.dueSoon.isEmpty());
    QCOMPARE(o.owed.size(), 1);
    QVERIFY(!book.db.tableExists(u"VeskPayPlan"_s));
}

void TestContractOverview::endedContractsApartFromEnding_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("section"); // expired, ending or none
    QTest::newRow("months ago") << u"2024-02-10"_s << u"执行中"_s << u"expired"_s;
    QTest::newRow("yesterday") << u"2024-06-14"_s << u"执行中"_s << u"expired"_s;
    // A stored time of day must still compare by its date part, placing this end date among the
    // expired ones.
    QTest::newRow("older book's time of day") << u"2024-01-31 00:00:00"_s << u"执行中"_s << u"expired"_s;
    // An end date equal to today counts as ending, not expired, while yesterday is already
    // expired.
    QTest::newRow("today") << u"2024-06-15"_s << u"执行中"_s << u"ending"_s;
    QTest::newRow("within the horizon") << u"2024-07-14"_s << u"执行中"_s << u"ending"_s;
    QTest::newRow("beyond the horizon") << u"2024-07-20"_s << u"执行中"_s << u"none"_s;
    // A finished contract whose end date is past appears in neither section.
    QTest::newRow("months ago, finished") << u"2024-02-10"_s << u"完成"_s << u"none"_s;
}

// The reminder's contracts split by today: those long past are not falling due.
void TestContractOverview::endedContractsApartFromEnding()
{
    QFETCH(QString, end);
    QFETCH(QString, state);
    QFETCH(QString, section);
    TestBook book;
    const QString id = book.addContract({{u"ContNumber"_s, u"E-1"_s}, {u"ContType"_s, u"收款"_s},
                                         {u"ContEnd"_s, end}, {u"ContState"_s, state}, {u"RangeEdit"_s, 0}});
    // readOverview and readDue must agree on both sections for every row.
    for (const ContractOverview &o : {readOverview(book.db, 100, 30, kToday), readDue(book.db, 100, 30, kToday)}) {
        QCOMPARE(o.expired.size(), section == u"expired"_s ? 1 : 0);
        QCOMPARE(o.ending.size(), section == u"ending"_s ? 1 : 0);
        for (const QList<OverviewContract> &list : {o.expired, o.ending})
            for (const OverviewContract &c : list)
                QCOMPARE(c.contractId, id);
    }
}

namespace {
// Whether a server process of the book's database is still there.
bool backendAlive(Db &db, int pid)
{
    // On the server, a pid still listed in pg_stat_activity means that backend's connection is
    // open.
    return db.scalar(u"SELECT count(*) FROM pg_stat_activity WHERE pid = ?"_s, {pid}).toInt() == 1;
}
} // namespace

// A window reads again after every change: its installments come from one
// connection kept on the reader's thread, which sees each new plan, until
// the book is opened anew.
void TestContractOverview::readerKeepsItsConnection()
{
    TestBook book;
    const QString id = book.addContract({{u"ContNumber"_s, u"K-1"_s}, {u"ContType"_s, u"收款"_s},
                                         {u"ContTotal"_s, 900.0}, {u"RangeEdit"_s, 0}});
    PayPlanStore plans(book.db);
    plans.add({0, id, QDate(2024, 6, 1), 300, {}});
    OverviewReader reader(book.db);
    QCOMPARE(reader.read(100, 30, kToday).overdue.size(), 1);
    const int pid = reader.keptBackendPid();
    // Only a server book gives a backend pid, so a file book reports 0.
    QCOMPARE(pid != 0, TestBook::onServer());

    plans.add({0, id, QDate(2024, 6, 10), 300, {}});
    plans.add({0, id, QDate(2024, 6, 20), 300, {}});
    const ContractOverview again = reader.read(100, 30, kToday);
    // The reader sees plans added after its first read: 06-01 and 06-10 are overdue, 06-20 is due
    // soon. Meanwhile its connection, and so its pid, stay the same.
    QCOMPARE(again.overdue.size(), 2);
    QCOMPARE(again.dueSoon.size(), 1);
    QCOMPARE(reader.readDue(100, 30, kToday).overdue.size(), 2);
    QCOMPARE(reader.keptBackendPid(), pid);
    if (TestBook::onServer())
        QVERIFY(backendAlive(book.db, pid));

    // The book opened anew: the kept connection was for the one before.
    book.db.close();
    book.db.open(book.path);
    // After the book is reopened, the next read moves to a new connection, and the old backend
    // ends. QTRY waits for that because it happens asynchronously.
    QCOMPARE(reader.read(100, 30, kToday).overdue.size(), 2);
    if (TestBook::onServer()) {
        QVERIFY(reader.keptBackendPid() != 0);
        QVERIFY(reader.keptBackendPid() != pid);
        QTRY_VERIFY(!backendAlive(book.db, pid));
        const int reopened = reader.keptBackendPid();
        // drop() releases the kept connection: the pid returns to 0 and its backend goes away.
        reader.drop();
        QCOMPARE(reader.keptBackendPid(), 0);
        QTRY_VERIFY(!backendAlive(book.db, reopened));
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestContractOverview)
#include "tst_contractoverview.moc"
