/*
 * Tests OverviewNotice::forDay, which builds a daily reminder from a book's payment plans,
 * payments and unfinished contracts and returns it no more than once per day. fillBook places
 * contracts and plan items around the fixed kToday. The cases then vary the horizon in days, the
 * day passed in and the on/off switch, with 100 passed unchanged to every call. onceADay reuses
 * one notice object across steps. laterStartsThatDay creates a new object for each step, so only
 * state kept outside the object carries from step to step.
 */
#include "data/Db.h"
#include "records/OverviewNotice.h"
#include "records/PayPlan.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// A fixed day keeps the plan and end dates in stable positions relative to today.
const QDate kToday(2024, 6, 15);

// 甲 (收款, 1000, ends next year) with its plan ("yyyy-MM-dd amount" each)
// and what was paid on it; a finished contract ending tomorrow, which never
// counts; when asked, 乙 (执行中) ending within the horizon and 丁 (执行中)
// that ended in March.
void fillBook(TestBook &book, const QStringList &plan, double paid, bool endingSoon, bool expired = false)
{
    // addContract returns the new id, and every plan item and payment below is attached to 甲.
    const QString a = book.addContract({{u"ContName"_s, u"甲"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 1000.0},
        {u"ContEnd"_s, u"2025-01-01"_s}, {u"RangeEdit"_s, 0}});
    book.addContract({{u"ContName"_s, u"丙"_s}, {u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 50.0},
        {u"ContEnd"_s, u"2024-06-16"_s}, {u"ContState"_s, u"完成"_s}, {u"RangeEdit"_s, 0}});
    if (endingSoon)
        book.addContract({{u"ContName"_s, u"乙"_s}, {u"ContType"_s, u"付款"_s}, {u"ContTotal"_s, 500.0},
            {u"ContEnd"_s, u"2024-06-24"_s}, {u"ContState"_s, u"执行中"_s}, {u"RangeEdit"_s, 0}});
    if (expired)
        book.addContract({{u"ContName"_s, u"丁"_s}, {u"ContType"_s, u"付款"_s}, {u"ContEnd"_s, u"2024-03-01"_s},
            {u"ContState"_s, u"执行中"_s}, {u"RangeEdit"_s, 0}});
    PayPlanStore plans(book.db);
    // Each item is split on its space into an ISO date and an amount.
    for (const QString &item : plan) {
        const QStringList f = item.split(u' ');
        plans.add({0, a, QDate::fromString(f[0], Qt::ISODate), f[1].toDouble(), {}});
    }
    // A single payment dated before today is counted against 甲's plan.
    if (paid > 0)
        book.db.exec(u"INSERT INTO Trade (ContID, TrFact, TrDate) VALUES (?, ?, '2024-04-01')"_s, {a, paid});
}
} // namespace

class TestOverviewNotice : public QObject {
    Q_OBJECT
private slots:
    void textOfABook_data();
    void textOfABook();
    void onceADay_data();
    void onceADay();
    void failedReadIsNotRepeatedThatDay();
    void laterStartsThatDay_data();
    void laterStartsThatDay();
};

void TestOverviewNotice::textOfABook_data()
{
    QTest::addColumn<QStringList>("plan");
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("endingSoon");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("body"); // empty: no notification

    // The 300 due on 05-01 is fully paid, and the 700 due on 08-01 is 47 days away, beyond 30, so
    // no notice is given.
    QTest::newRow("nothing due") << QStringList{u"2024-05-01 300"_s, u"2024-08-01 700"_s} << 300.0 << false << false << 30
                                 << QString();
    QTest::newRow("no plan, nothing ending") << QStringList() << 0.0 << false << false << 30 << QString();
    // Only 100 of the 300 due on 05-01 is paid, so both the 05-01 and 06-14 installments are
    // overdue. The 09-01 installment is outside the 30 days.
    QTest::newRow("only overdue") << QStringList{u"2024-05-01 300"_s, u"2024-06-14 200"_s, u"2024-09-01 500"_s} << 100.0
                                  << false << false << 30 << u"逾期收付款计划 2 期。"_s;
    // 06-20 is within 10 days, 06-30 is not; 乙 ends on 06-24.
    QTest::newRow("mixed") << QStringList{u"2024-05-01 300"_s, u"2024-06-20 300"_s, u"2024-06-30 400"_s} << 100.0
                           << true << false << 10
                           << u"逾期收付款计划 1 期，10 天内到期收付款计划 1 期，10 天内到期未完成合同 1 个。"_s;
    QTest::newRow("only a contract ending") << QStringList() << 0.0 << true << false << 30 << u"30 天内到期未完成合同 1 个。"_s;
    // 丁 ended on 03-01 while still 执行中, so it counts as past; 乙 ends within the horizon.
    QTest::newRow("long past and ending") << QStringList() << 0.0 << true << true << 30
                                          << u"已过期未完成合同 1 个，30 天内到期未完成合同 1 个。"_s;
    QTest::newRow("only long past") << QStringList() << 0.0 << false << true << 30 << u"已过期未完成合同 1 个。"_s;
}

void TestOverviewNotice::textOfABook()
{
    QFETCH(QStringList, plan);
    QFETCH(double, paid);
    QFETCH(bool, endingSoon);
    QFETCH(bool, expired);
    QFETCH(int, days);
    QFETCH(QString, body);
    TestBook book;
    fillBook(book, plan, paid, endingSoon, expired);

    OverviewNotice notice;
    const std::optional<OverviewNotice::Text> text = notice.forDay(book.db, 100, days, kToday, true);
    QCOMPARE(text.has_value(), !body.isEmpty());
    if (text) {
        QCOMPARE(text->summary, u"合同提醒"_s);
        QCOMPARE(text->body, body);
    }
}

// Each step: "<days after kToday> on|off"; shown: one letter per step,
// y when that step gives a notification.
void TestOverviewNotice::onceADay_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("same day twice") << QStringList{u"0 on"_s, u"0 on"_s} << u"yn"_s;
    QTest::newRow("next day again") << QStringList{u"0 on"_s, u"0 on"_s, u"1 on"_s, u"1 on"_s} << u"ynyn"_s;
    QTest::newRow("switched off") << QStringList{u"0 off"_s, u"1 off"_s} << u"nn"_s;
    // A call while switched off does not use up the day: the first call that is switched on still
    // shows.
    QTest::newRow("switched on later that day") << QStringList{u"0 off"_s, u"0 on"_s, u"0 on"_s} << u"nyn"_s;
    // A day different from the last one shown gives a notice even when the date is earlier: 1,
    // then 0, then 1 each show.
    QTest::newRow("clock set back") << QStringList{u"1 on"_s, u"0 on"_s, u"1 on"_s} << u"yyy"_s;
}

void TestOverviewNotice::onceADay()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    TestBook book;
    // One 300 installment, unpaid and overdue, so every day that is allowed to show has something
    // to say.
    fillBook(book, {u"2024-05-01 300"_s}, 0, false);

    OverviewNotice notice;
    QString seen;
    for (const QString &step : steps) {
        const QStringList f = step.split(u' ');
        const bool on = f[1] == u"on"_s;
        seen += notice.forDay(book.db, 100, 30, kToday.addDays(f[0].toInt()), on) ? u'y' : u'n';
    }
    QCOMPARE(seen, shown);
}

void TestOverviewNotice::failedReadIsNotRepeatedThatDay()
{
    TestBook book;
    // Without the table, reading the book fails.
    book.db.exec(u"DROP TABLE Contract"_s);
    OverviewNotice notice;
    QVERIFY_THROWS_EXCEPTION(DbError, notice.forDay(book.db, 100, 30, kToday, true));
    // After a failure, the same day gives nothing instead of throwing again, and lastChecked
    // already holds that day. The next day reads again and fails again.
    QVERIFY(!notice.forDay(book.db, 100, 30, kToday, true));
    QCOMPARE(notice.lastChecked(), kToday);
    QVERIFY_THROWS_EXCEPTION(DbError, notice.forDay(book.db, 100, 30, kToday.addDays(1), true));
}

// Each step is a start of the program: "<days after kToday>", with " +" when
// one more installment has fallen overdue since; shown as in onceADay.
void TestOverviewNotice::laterStartsThatDay_data()
{
    QTest::addColumn<QStringList>("starts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three starts a day") << QStringList{u"0"_s, u"0"_s, u"0"_s} << u"ynn"_s;
    // A later start on the same day shows again only after one more installment has become
    // overdue. It then stays quiet for an unchanged book.
    QTest::newRow("more falls due") << QStringList{u"0"_s, u"0 +"_s, u"0"_s} << u"yyn"_s;
    QTest::newRow("next day") << QStringList{u"0"_s, u"0"_s, u"1"_s, u"1"_s} << u"ynyn"_s;
}

void TestOverviewNotice::laterStartsThatDay()
{
    QFETCH(QStringList, starts);
    QFETCH(QString, shown);
    TestBook book;
    fillBook(book, {u"2024-05-01 300"_s}, 0, true);
    const QString a = book.db.scalar(u"SELECT ID FROM Contract WHERE ContName = ?"_s, {u"甲"_s}).toString();
    QString seen;
    int added = 0;
    for (const QString &start : starts) {
        if (start.endsWith(u'+'))
            PayPlanStore(book.db).add({0, a, QDate(2024, 5, 2 + added++), 100, {}});
        OverviewNotice notice; // a new start knows only what Config.ini keeps
        seen += notice.forDay(book.db, 100, 30, kToday.addDays(start.split(u' ').first().toInt()), true) ? u'y' : u'n';
    }
    QCOMPARE(seen, shown);
}

QTEST_GUILESS_MAIN(TestOverviewNotice)
#include "tst_overviewnotice.moc"
