#include "app/AppEnv.h"
#include "app/AppState.h"
#include "groups/GroupFilter.h"
#include "app/ObjectNames.h"
#include "notify/RemindDayDialog.h"
#include "notify/ReminderController.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

// The reminder dialog through its widgets, and the start-up offer.
class TestRemindDayDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { AppEnv::setToday(QDate()); }
    void showsSettings();
    void applyKeepsDialogOpen();
    void closeDropsChanges();
    void menuActionOpensDialog();
    void startupOfferListsDueContracts();
    void startupOfferOnlyOnce();

private:
    std::unique_ptr<TestBook> m_book;
};

void TestRemindDayDialog::init()
{
    m_book = std::make_unique<TestBook>();
    AppEnv::setToday(QDate(2014, 9, 18));
    appState().settings = AppSettings();
    appState().settings.remindDay = 12;
    appState().settings.remindView = true;
}

void TestRemindDayDialog::showsSettings()
{
    RemindDayDialog dlg;
    QCOMPARE(dlg.objectName(), ObjectNames::TFRemindDay);
    QCOMPARE(dlg.windowTitle(), u"提醒设置"_s);
    auto *days = dlg.findChild<QSpinBox *>(ObjectNames::seDay);
    QVERIFY(days);
    QCOMPARE(days->value(), 12);
    QCOMPARE(days->minimum(), 0);
    QCOMPARE(days->maximum(), 365);
    QCOMPARE(dlg.findChild<QLabel *>(ObjectNames::lbl1)->text(), u"截止日期"_s);
    QCOMPARE(dlg.findChild<QLabel *>(ObjectNames::lbl1)->buddy(), days);
    QCOMPARE(dlg.findChild<QLabel *>(ObjectNames::lbl2)->text(), u"天内提醒"_s);
    auto *start = dlg.findChild<QCheckBox *>(ObjectNames::chkStart);
    QCOMPARE(start->text(), u"启动时显示提醒记录"_s);
    QVERIFY(start->isChecked());
    QCOMPARE(dlg.findChild<QPushButton *>(ObjectNames::btnApply)->text(), u"应用参数"_s);
    QCOMPARE(dlg.findChild<QPushButton *>(ObjectNames::btnCancel)->text(), u"关闭"_s);
}

void TestRemindDayDialog::applyKeepsDialogOpen()
{
    ScriptedPrompts user;
    RemindDayDialog dlg;
    dlg.show();
    dlg.findChild<QSpinBox *>(ObjectNames::seDay)->setValue(0);
    dlg.findChild<QCheckBox *>(ObjectNames::chkStart)->setChecked(false);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::btnApply), Qt::LeftButton);
    QCOMPARE(appState().settings.remindDay, 0);
    QVERIFY(!appState().settings.remindView);
    QCOMPARE(user.texts(), QStringList{u"设置成功。"_s});
    QCOMPARE(user.last()->caption, u"提示"_s);
    QCOMPARE(user.last()->icon, PromptIcon::Information);
    QVERIFY(dlg.isVisible());
    // Memory only: Config.ini gets the values at exit.
    QVERIFY(!QFile::exists(AppEnv::appDir() + u"Config.ini"_s));
}

void TestRemindDayDialog::closeDropsChanges()
{
    ScriptedPrompts user;
    RemindDayDialog dlg;
    dlg.show();
    dlg.findChild<QSpinBox *>(ObjectNames::seDay)->setValue(99);
    QTest::mouseClick(dlg.findChild<QPushButton *>(ObjectNames::btnCancel), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(appState().settings.remindDay, 12);
    QVERIFY(user.shown.isEmpty());
}

void TestRemindDayDialog::menuActionOpensDialog()
{
    ReminderController c(m_book->db, nullptr);
    QCOMPARE(c.settingsAction()->objectName(), ObjectNames::bxItem3);
    QCOMPARE(c.settingsAction()->text(), u"设置提醒天数"_s);
    QString seen;
    QTimer::singleShot(0, this, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            seen = w->objectName();
            QTest::mouseClick(w->findChild<QPushButton *>(ObjectNames::btnCancel), Qt::LeftButton);
        }
    });
    c.settingsAction()->trigger();
    QCOMPARE(seen, ObjectNames::TFRemindDay);
}

void TestRemindDayDialog::startupOfferListsDueContracts()
{
    appState().settings.remindDay = 30;
    m_book->addContract({{u"ContName"_s, u"执行中的"_s}, {u"ContState"_s, u"执行中"_s}, {u"ContEnd"_s, u"2014-10-10"_s},
        {u"RangeEdit"_s, 0}});
    ScriptedPrompts user;
    user.answer(true);
    ReminderController c(m_book->db, nullptr);
    QSignalSpy listed(&c, &ReminderController::listRequested);
    c.startupReminder(true);
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first().first().value<ListQuery>(),
        GroupFilter::ordered(GroupFilter::dueContracts(100, 30, QDate(2014, 9, 18))));
}

void TestRemindDayDialog::startupOfferOnlyOnce()
{
    m_book->addContract(
        {{u"ContName"_s, u"x"_s}, {u"ContState"_s, u"执行中"_s}, {u"ContEnd"_s, u"2014-01-01"_s}, {u"RangeEdit"_s, 0}});
    ScriptedPrompts user;
    ReminderController c(m_book->db, nullptr);
    QSignalSpy listed(&c, &ReminderController::listRequested);
    c.startupReminder(false);
    user.answer(true);
    c.startupReminder(true);
    QVERIFY(user.shown.isEmpty());
    QVERIFY(listed.isEmpty());
}

QTEST_MAIN(TestRemindDayDialog)
#include "tst_reminddaydialog.moc"
