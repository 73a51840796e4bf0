#include "notify/DBusNotificationSender.h"

#include "app/ProgramInfo.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
const QString kPath = u"/org/freedesktop/Notifications"_s;
const QString kInterface = u"org.freedesktop.Notifications"_s;
// The installed icon and desktop entry (resources/desktop).
const QString kIconName = u"veskcont"_s;
} // namespace

DBusNotificationSender::DBusNotificationSender(const QString &service, QObject *parent)
    : NotificationSender(parent), m_service(service)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(m_service, kPath, kInterface, u"ActionInvoked"_s, this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(m_service, kPath, kInterface, u"NotificationClosed"_s, this, SLOT(onClosed(uint, uint)));
}

void DBusNotificationSender::send(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Said after returning, as every other answer is.
        QMetaObject::invokeMethod(
            this, [this, reason = bus.lastError().message()] { emit failed(reason); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, kPath, kInterface, u"Notify"_s);
    const QStringList actions{defaultAction(), u"查看"_s, overviewAction(), u"打开概览"_s};
    const QVariantMap hints{{u"desktop-entry"_s, kIconName}};
    call << programTitle() << m_id << kIconName << summary << body << actions << hints << -1;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            emit failed(reply.error().message());
            return;
        }
        m_id = reply.value();
    });
}

void DBusNotificationSender::onActionInvoked(uint id, const QString &action)
{
    if (id != 0 && id == m_id)
        emit actionInvoked(action);
}

void DBusNotificationSender::onClosed(uint id, uint)
{
    // A closed notification is not replaced: its id may be given again.
    if (id == m_id)
        m_id = 0;
}
