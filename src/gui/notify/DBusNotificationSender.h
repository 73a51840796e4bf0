#pragma once
// Notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus). The call never waits:
// no session bus, a name with no owner or a failed call gives failed().
// A new notification replaces the one before it. GUI thread only.

#include "notify/NotificationSender.h"

class DBusNotificationSender : public NotificationSender {
    Q_OBJECT
public:
    static QString standardService() { return QStringLiteral("org.freedesktop.Notifications"); }

    // `service`: the bus name to call; tests give one of their own.
    explicit DBusNotificationSender(const QString &service = standardService(), QObject *parent = nullptr);

    void send(const QString &summary, const QString &body) override;

    // The id the service gave the last notification, 0 before the first.
    uint lastId() const { return m_id; }

private slots:
    void onActionInvoked(uint id, const QString &action);
    void onClosed(uint id, uint reason);

private:
    QString m_service;
    uint m_id = 0;
};
