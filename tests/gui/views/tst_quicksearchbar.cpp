#include "data/Db.h"
#include "app/ObjectNames.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/QuickSearchBar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ListQuery)

class TestQuickSearchBar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<ListQuery>(); }
    void clickSearchesAndBecomesCurrent();
    void emptyBoxRepeatsStatementInForce();
    void enterAndBoxButtonDoNothing();
    void brokenBookShowsDataLayerMessage();
    void placeholderWhileNoFieldTicked();
};

namespace {
struct Fixture {
    TestBook book;
    QToolBar toolBar;
    QuickSearchBar *bar = QuickSearchBar::addTo(&toolBar);
    QLineEdit *box = toolBar.findChild<QLineEdit *>(ObjectNames::btnEdtCont);
    QToolButton *button = toolBar.findChild<QToolButton *>(ObjectNames::TBXButton2);
    Fixture()
    {
        bar->setDatabase(&book.db);
        book.db.exec(u"UPDATE VIEWCFG SET IsSeach = 1 WHERE TableName = 'Contract' AND OldFieldName = 'ContName'"_s);
        toolBar.show();
    }
};
} // namespace

void TestQuickSearchBar::placeholderWhileNoFieldTicked()
{
    Fixture f;
    f.bar->updatePlaceholder();
    QCOMPARE(f.box->placeholderText(), QString());
    // A new book ticks no search field: the box says where to tick one.
    f.book.db.exec(u"UPDATE VIEWCFG SET IsSeach = 0"_s);
    f.bar->updatePlaceholder();
    QCOMPARE(f.box->placeholderText(), u"请先在“设置查询”中选择查询字段"_s);
}

void TestQuickSearchBar::clickSearchesAndBecomesCurrent()
{
    Fixture f;
    QVERIFY(f.box && f.button);
    QCOMPARE(f.button->text(), u"查询"_s);
    QSignalSpy spy(f.bar, &QuickSearchBar::listRequested);
    f.box->setText(u" 它's "_s);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    const ListQuery q = spy.at(0).at(0).value<ListQuery>();
    QCOMPARE(q.sql, u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < ?) AND ((book_contains(ContName, ?) )))"_s);
    QCOMPARE(q.values, (QVariantList{100, u"它's"_s}));
    QCOMPARE(f.bar->currentStatement(), q);
}

void TestQuickSearchBar::emptyBoxRepeatsStatementInForce()
{
    Fixture f;
    QSignalSpy spy(f.bar, &QuickSearchBar::listRequested);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.size(), 0); // nothing in force yet

    const ListQuery group{u"select CI.* from Contract AS CI where (CI.RangeEdit < ?)"_s, {100}};
    f.bar->setCurrentStatement(group);
    f.box->setText(u"   "_s);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<ListQuery>(), group);

    // after a search the empty box repeats the search
    f.box->setText(u"x"_s);
    QTest::mouseClick(f.button, Qt::LeftButton);
    const ListQuery search = spy.at(1).at(0).value<ListQuery>();
    f.box->clear();
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.at(2).at(0).value<ListQuery>(), search);
}

void TestQuickSearchBar::enterAndBoxButtonDoNothing()
{
    Fixture f;
    QSignalSpy spy(f.bar, &QuickSearchBar::listRequested);
    f.box->setText(u"abc"_s);
    QTest::keyClick(f.box, Qt::Key_Return);
    QTest::keyClick(f.box, Qt::Key_Enter);
    // The box's decorative button does nothing either.
    const QList<QAction *> actions = f.box->actions();
    QCOMPARE(actions.size(), 1);
    actions.first()->trigger();
    QCOMPARE(spy.size(), 0);
    QCOMPARE(f.box->text(), u"abc"_s);
    // Only "查询" searches.
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QVERIFY(spy.at(0).at(0).value<ListQuery>().values.contains(u"abc"_s));
}

void TestQuickSearchBar::brokenBookShowsDataLayerMessage()
{
    Fixture f;
    ScriptedPrompts prompts;
    QSignalSpy spy(f.bar, &QuickSearchBar::listRequested);
    f.book.db.exec(u"DROP TABLE VIEWCFG"_s);
    f.box->setText(u"abc"_s);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QCOMPARE(spy.size(), 0);
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.at(0).icon, PromptIcon::Error);
    QVERIFY2(prompts.lastText().startsWith(u"查询失败。\n"_s), qPrintable(prompts.lastText()));
    QVERIFY2(prompts.lastText().contains(u"no such table: VIEWCFG"_s), qPrintable(prompts.lastText()));
}

QTEST_MAIN(TestQuickSearchBar)
#include "tst_quicksearchbar.moc"
