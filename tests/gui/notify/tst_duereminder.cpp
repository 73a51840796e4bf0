#include "app/AppEnv.h"
#include "app/AppState.h"
#include "data/Db.h"
#include "groups/GroupFilter.h"
#include "notify/DueReminder.h"
#include "notify/ReminderController.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kQuestion = u"当前有 %1 条合同已经符合到期提醒。\r\n\r\n是否要显示此内容？\r\n\r\n"
                          "如果不想在启动时显示，请要设置里去掉。"_s;
const QString kCaption = u"合同履行截止日提醒（未完成合同）"_s;

QStringList names(Db &db, const ListQuery &q)
{
    QStringList out;
    Stmt s(db, q.fullSql());
    s.bindAll(q.values);
    int name = -1;
    for (int c = 0; c < s.columnCount(); ++c)
        if (s.columnName(c) == u"ContName"_s)
            name = c;
    while (s.step())
        out << s.text(name);
    return out;
}
} // namespace

// The start-up offer and the count, on a real book with a controlled clock.
class TestDueReminder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { AppEnv::setToday(QDate()); }
    void count_data();
    void count();
    void exampleOfTheEighteenth();
    void answerNoChangesNothing();
    void silentCases_data();
    void silentCases();
    void failedCountReported();
    void applySettings();

private:
    std::unique_ptr<TestBook> m_book;
    void addExample();
};

void TestDueReminder::init()
{
    m_book = std::make_unique<TestBook>();
    AppEnv::setToday(QDate(2014, 9, 18));
    appState().settings = AppSettings();
    appState().settings.remindView = true;
}

void TestDueReminder::addExample()
{
    m_book->addContract({{u"ContName"_s, u"执行中的"_s}, {u"ContState"_s, u"执行中"_s}, {u"ContEnd"_s, u"2014-10-10"_s},
        {u"RangeEdit"_s, 0}});
    m_book->addContract({{u"ContName"_s, u"完成的"_s}, {u"ContState"_s, u"完成"_s}, {u"ContEnd"_s, u"2014-09-20"_s},
        {u"RangeEdit"_s, 0}});
}

void TestDueReminder::count_data()
{
    QTest::addColumn<QVariant>("state");
    QTest::addColumn<QVariant>("end");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("due");
    QTest::newRow("ended a year ago") << QVariant(u"执行中"_s) << QVariant(u"2013-09-18"_s) << 30 << 1;
    QTest::newRow("NULL state") << QVariant() << QVariant(u"2013-09-18"_s) << 30 << 0;
    QTest::newRow("NULL end") << QVariant(u"执行中"_s) << QVariant() << 30 << 0;
    QTest::newRow("horizon 0, ends tomorrow") << QVariant(u"执行中"_s) << QVariant(u"2014-09-19"_s) << 0 << 0;
    QTest::newRow("horizon 0, ended yesterday") << QVariant(u"执行中"_s) << QVariant(u"2014-09-17"_s) << 0 << 1;
}

void TestDueReminder::count()
{
    QFETCH(QVariant, state);
    QFETCH(QVariant, end);
    QFETCH(int, days);
    QFETCH(int, due);
    m_book->addContract({{u"ContName"_s, u"x"_s}, {u"ContState"_s, state}, {u"ContEnd"_s, end}, {u"RangeEdit"_s, 0}});
    QCOMPARE(DueReminder::countDue(m_book->db, 100, days, AppEnv::today()), due);
    // The count and the list agree: both use the group filter's condition.
    const ListQuery list = DueReminder::listStatement(100, days, AppEnv::today());
    QCOMPARE(list, GroupFilter::ordered(GroupFilter::dueContracts(100, days, AppEnv::today())));
    QCOMPARE(names(m_book->db, list).size(), due);
}

void TestDueReminder::exampleOfTheEighteenth()
{
    addExample();
    ScriptedPrompts user;
    user.answer(true);
    const std::optional<ListQuery> list = ReminderController::startupOffer(m_book->db);
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(user.shown.first().kind, u"askYesNo"_s);
    QCOMPARE(user.shown.first().text, kQuestion.arg(1));
    QCOMPARE(user.shown.first().caption, kCaption);
    QCOMPARE(user.shown.first().icon, PromptIcon::Information);
    QVERIFY(list);
    QCOMPARE(*list, GroupFilter::ordered(GroupFilter::dueContracts(100, 30, QDate(2014, 9, 18))));
    QCOMPARE(names(m_book->db, *list), QStringList{u"执行中的"_s});
}

void TestDueReminder::answerNoChangesNothing()
{
    addExample();
    ScriptedPrompts user;
    user.answer(false);
    QVERIFY(!ReminderController::startupOffer(m_book->db));
    QCOMPARE(user.texts(), QStringList{kQuestion.arg(1)});
}

void TestDueReminder::silentCases_data()
{
    QTest::addColumn<bool>("showAtStart");
    QTest::addColumn<bool>("withDue");
    QTest::newRow("flag off") << false << true;
    QTest::newRow("nothing due") << true << false;
}

void TestDueReminder::silentCases()
{
    QFETCH(bool, showAtStart);
    QFETCH(bool, withDue);
    appState().settings.remindView = showAtStart;
    if (withDue)
        addExample();
    ScriptedPrompts user;
    QVERIFY(!ReminderController::startupOffer(m_book->db));
    QVERIFY(user.shown.isEmpty());
}

void TestDueReminder::failedCountReported()
{
    Db empty;
    empty.open(m_book->filePath(u"empty.vsk"_s), Db::Mode::ReadWriteCreate);
    ScriptedPrompts user;
    QVERIFY(!ReminderController::startupOffer(empty));
    QCOMPARE(user.texts(), QStringList{u"统计到期合同失败。no such table: Contract"_s});
    QCOMPARE(user.last()->icon, PromptIcon::Error);
}

void TestDueReminder::applySettings()
{
    ScriptedPrompts user;
    ReminderController::applySettings(0, false);
    QCOMPARE(appState().settings.remindDay, 0);
    QVERIFY(!appState().settings.remindView);
    QCOMPARE(user.texts(), QStringList{u"设置成功。"_s});
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Information);
}

QTEST_GUILESS_MAIN(TestDueReminder)
#include "tst_duereminder.moc"
