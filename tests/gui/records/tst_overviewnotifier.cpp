#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "notify/DBusNotificationSender.h"
#include "notify/NotificationPopup.h"
#include "notify/QtNotifier.h"
#include "records/OverviewNotifier.h"
#include "records/PayPlan.h"
#include "support/TestBook.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// With today at 06-15, the 05-01 installment is overdue and 06-20 falls within 30 days, giving
// kBody's one and one.
const QDate kToday(2024, 6, 15);
const QString kService = u"com.veskcont.TestNotifications"_s;
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kBody = u"逾期收付款计划 1 期，30 天内到期收付款计划 1 期。"_s;

// One Notify call as the service received it; id is the value it returned.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    uint id = 0;
};
} // namespace

// A notification service on the session bus, on a connection of its own as
// a desktop's would be.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;
    bool refuse = false;

public slots:
    // The unnamed int argument is ignored.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        if (refuse) {
            // After sendErrorReply the caller receives the error, and the returned value is not
            // sent.
            sendErrorReply(QDBusError::Failed, u"refused"_s);
            return 0;
        }
        // The first new notice gets 7, the next 8; ids are never 0, which the sender's lastId uses
        // for none.
        const uint id = replacesId ? replacesId : uint(calls.size() + 7);
        calls.append({appName, replacesId, icon, summary, body, actions, hints, id});
        return id;
    }
    // Also serves barrier as a cheap round trip.
    QStringList GetCapabilities() { return {u"actions"_s, u"body"_s}; }

signals:
    // Tests emit these themselves to act as a user clicking or closing a notice.
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);
};

class TestOverviewNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void desktopServiceShowsIt();
    void fallbackToOwnPopup_data();
    void fallbackToOwnPopup();
    void onceADayWhileRunning();
    void failedReadIsReported();

private:
    // An overdue installment (05-01) and one due within 30 days (06-20).
    void fillBook();
    // Every call sent before this one has reached the service.
    void barrier();

    // Whether a session bus exists; set in initTestCase.
    bool m_bus = false;
    // Unconnected until initTestCase opens the named connection.
    QDBusConnection m_serviceBus{QString()};
    NotificationService m_service;
    QtNotifier m_popups;
    std::unique_ptr<TestBook> m_book;
};

void TestOverviewNotifier::initTestCase()
{
    m_bus = QDBusConnection::sessionBus().isConnected();
    if (!m_bus)
        return;
    // A connection of its own lets the notifier's calls cross the bus to the service, as to a
    // desktop's.
    m_serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notification-service"_s);
    QVERIFY(m_serviceBus.registerObject(
        kPath, &m_service, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(m_serviceBus.registerService(kService));
}

void TestOverviewNotifier::init()
{
    m_book = std::make_unique<TestBook>();
    m_service.calls.clear();
    m_service.refuse = false;
    AppEnv::setToday(kToday);
    appState().settings.remindDesktop = true;
    appState().settings.remindDay = 30;
    // Installs the program's popups, the notifier falling back to them.
    Notifier::install(&m_popups);
}

void TestOverviewNotifier::cleanup()
{
    NotificationPopup::closeAll();
    // Removes the popup notifier so no later test uses it.
    Notifier::install(nullptr);
    m_book.reset();
    AppEnv::setToday(QDate());
}

void TestOverviewNotifier::cleanupTestCase()
{
    if (m_bus) {
        m_serviceBus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(u"notification-service"_s);
    }
}

void TestOverviewNotifier::fillBook()
{
    // A contract to be received, ending in 2025, with a 300 installment overdue and a 700 one due
    // within the window.
    const QString a = m_book->addContract(
        {{u"ContType"_s, u"收款"_s}, {u"ContTotal"_s, 1000.0}, {u"ContEnd"_s, u"2025-01-01"_s}, {u"RangeEdit"_s, 0}});
    PayPlanStore plans(m_book->db);
    plans.add({0, a, QDate(2024, 5, 1), 300, {}});
    plans.add({0, a, QDate(2024, 6, 20), 700, {}});
}

void TestOverviewNotifier::barrier()
{
    // Messages from one connection arrive in the order they were sent.
    QDBusPendingCallWatcher w(QDBusConnection::sessionBus().asyncCall(
        QDBusMessage::createMethodCall(kService, kPath, u"org.freedesktop.Notifications"_s, u"GetCapabilities"_s)));
    // Waits for the reply; an error means the service did not answer.
    QTRY_VERIFY(w.isFinished());
    QVERIFY(!w.isError());
}

void TestOverviewNotifier::desktopServiceShowsIt()
{
    if (!m_bus)
        QSKIP("no session bus (the test runs under dbus-run-session)");
    fillBook();
    OverviewNotifier notifier(m_book->db, new DBusNotificationSender(kService));
    // Sends today's notice through the service.
    notifier.checkDay(kToday);
    QTRY_COMPARE(m_service.calls.size(), 1);
    const NotifyCall call = m_service.calls.first();
    QCOMPARE(call.appName, u"青杉合同管理"_s);
    // The first notice replaces nothing.
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.icon, u"veskcont"_s);
    QCOMPARE(call.summary, u"合同提醒"_s);
    QCOMPARE(call.body, kBody);
    QCOMPARE(call.actions, (QStringList{u"default"_s, u"查看"_s, u"overview"_s, u"打开概览"_s}));
    QCOMPARE(call.hints.value(u"desktop-entry"_s).toString(), u"veskcont"_s);
    QVERIFY(NotificationPopup::popups().isEmpty());

    // Only our notification's actions count, each of them once.
    auto *sender = static_cast<DBusNotificationSender *>(notifier.sender());
    // lastId is set only once the reply with the id arrives, hence the retry.
    QTRY_COMPARE(sender->lastId(), call.id);
    QSignalSpy overview(&notifier, &OverviewNotifier::overviewRequested);
    // The first action carries another notice's id and is ignored; the second, and default after
    // it, each request the overview, giving two.
    emit m_service.ActionInvoked(call.id + 1, u"overview"_s);
    emit m_service.ActionInvoked(call.id, u"overview"_s);
    QVERIFY(overview.wait());
    emit m_service.ActionInvoked(call.id, u"default"_s);
    QTRY_COMPARE(overview.size(), 2);

    // Closed, it is not replaced by the next day's.
    emit m_service.NotificationClosed(call.id, 2);
    QTRY_COMPARE(sender->lastId(), 0u);
    notifier.checkDay(kToday.addDays(1));
    QTRY_COMPARE(m_service.calls.size(), 2);
    QCOMPARE(m_service.calls[1].replacesId, 0u);
    QCOMPARE(overview.size(), 2);
}

void TestOverviewNotifier::fallbackToOwnPopup_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("refuse");
    // A name with no owner and a service that replies with an error should both end in the
    // program's popup.
    QTest::newRow("name without owner") << u"com.veskcont.NoSuchNotifications"_s << false;
    QTest::newRow("service refuses") << kService << true;
}

void TestOverviewNotifier::fallbackToOwnPopup()
{
    QFETCH(QString, service);
    QFETCH(bool, refuse);
    // Only the refusing case needs the service; a name without owner fails without a bus too.
    if (refuse && !m_bus)
        QSKIP("no session bus (the test runs under dbus-run-session)");
    m_service.refuse = refuse;
    fillBook();
    OverviewNotifier notifier(m_book->db, new DBusNotificationSender(service));
    notifier.checkDay(kToday);
    QTRY_COMPARE(NotificationPopup::popups().size(), 1);
    NotificationPopup *popup = NotificationPopup::popups().first();
    QCOMPARE(popup->text(), kBody);
    QCOMPARE(popup->kind(), PopupKind::Info);
    // A refused call is not recorded, as Notify returns before appending.
    QVERIFY(m_service.calls.isEmpty());
}

void TestOverviewNotifier::onceADayWhileRunning()
{
    if (!m_bus)
        QSKIP("no session bus (the test runs under dbus-run-session)");
    fillBook();
    OverviewNotifier notifier(m_book->db, new DBusNotificationSender(kService));
    QCOMPARE(notifier.dayTimer()->objectName(), ObjectNames::tmrDesktopNotice);
    QCOMPARE(notifier.desktopAction()->objectName(), ObjectNames::actDesktopNotice);
    QVERIFY(notifier.desktopAction()->isChecked());
    // The date is looked at on every turn of the event loop.
    notifier.dayTimer()->setInterval(0);
    QSignalSpy ticks(notifier.dayTimer(), &QTimer::timeout);
    // Waits for three more ticks, then the barrier, so any notice those ticks sent has reached the
    // service before counting.
    const auto ticksPass = [&] {
        const qsizetype from = ticks.size();
        QTRY_VERIFY(ticks.size() >= from + 3);
        barrier();
    };

    notifier.start();
    QTRY_COMPARE(m_service.calls.size(), 1);
    auto *sender = static_cast<DBusNotificationSender *>(notifier.sender());
    QTRY_COMPARE(sender->lastId(), m_service.calls[0].id);
    ticksPass();
    QCOMPARE(m_service.calls.size(), 1); // the same day

    AppEnv::setToday(kToday.addDays(1));
    QTRY_COMPARE(m_service.calls.size(), 2);
    // The next day's notice replaces the previous one's id.
    QCOMPARE(m_service.calls[1].replacesId, m_service.calls[0].id); // yesterday's gives way
    ticksPass();
    QCOMPARE(m_service.calls.size(), 2);

    // Unchecking turns the setting off; a new day then brings neither a notice nor a popup.
    notifier.desktopAction()->setChecked(false);
    QCOMPARE(appState().settings.remindDesktop, false);
    AppEnv::setToday(kToday.addDays(2));
    ticksPass();
    QCOMPARE(m_service.calls.size(), 2);
    QVERIFY(NotificationPopup::popups().isEmpty());

    // Switched on again, the day not yet told is.
    notifier.desktopAction()->setChecked(true);
    // Checked again, the untold day is sent without waiting for another date change.
    QTRY_COMPARE(m_service.calls.size(), 3);
    ticksPass();
    QCOMPARE(m_service.calls.size(), 3);
}

void TestOverviewNotifier::failedReadIsReported()
{
    // Dropping the table makes the read fail, so an error popup appears and no call reaches the
    // service.
    m_book->db.exec(u"DROP TABLE Contract"_s);
    OverviewNotifier notifier(m_book->db, new DBusNotificationSender(kService));
    notifier.checkDay(kToday);
    QCOMPARE(NotificationPopup::popups().size(), 1);
    NotificationPopup *popup = NotificationPopup::popups().first();
    QCOMPARE(popup->kind(), PopupKind::Error);
    QVERIFY2(popup->text().startsWith(u"读取到期的收付款计划和合同失败。"_s), qPrintable(popup->text()));
    // A second check on the same day shows no further popup.
    notifier.checkDay(kToday); // once a day
    QCOMPARE(NotificationPopup::popups().size(), 1);
    QVERIFY(m_service.calls.isEmpty());
}

QTEST_MAIN(TestOverviewNotifier)
#include "tst_overviewnotifier.moc"
