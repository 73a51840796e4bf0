#pragma once
// Sends a notification to the desktop. The answer comes later: failed()
// when it was not shown (the caller then shows it itself), actionInvoked()
// when the user chose one of its actions. GUI thread only.

#include <QObject>
#include <QString>

class NotificationSender : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The action keys every notification carries: a click on it, and "打开概览".
    static QString defaultAction() { return QStringLiteral("default"); }
    static QString overviewAction() { return QStringLiteral("overview"); }

    virtual void send(const QString &summary, const QString &body) = 0;

signals:
    void failed(const QString &reason);
    void actionInvoked(const QString &action);
};
