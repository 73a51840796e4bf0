#pragma once
// The desktop notification of due installments and contracts: one at
// start, after the start-up reminder, and one more each time the date
// changes while the program runs ("桌面通知" in 设置 switches it off). It
// goes through the desktop's notification service and, when that is
// missing or fails, appears as the program's own pop-up. GUI thread only.

#include "records/OverviewNotice.h"

#include <QObject>

class Db;
class NotificationSender;
class QAction;
class QTimer;

class OverviewNotifier : public QObject {
    Q_OBJECT
public:
    // `book`: the GUI thread's connection. `sender`: null for the desktop's
    // own service; given, it is adopted.
    explicit OverviewNotifier(Db &book, NotificationSender *sender = nullptr, QObject *parent = nullptr);

    // "桌面通知", checkable, bound to appState().settings.remindDesktop.
    QAction *desktopAction() const { return m_desktop; }
    QTimer *dayTimer() const { return m_dayTimer; }
    NotificationSender *sender() const { return m_sender; }

public slots:
    // Ticks the action as Config.ini says (after the settings are read).
    void readSetting();
    // The start-up step: notifies for today and starts watching the date.
    void start();
    // Notifies when `today` has not been checked yet and there is something to say.
    void checkDay(const QDate &today);

signals:
    // The user chose the notification or its "打开概览".
    void overviewRequested();

private:
    Db &m_book;
    NotificationSender *m_sender;
    QAction *m_desktop;
    QTimer *m_dayTimer;
    OverviewNotice m_notice;
    QString m_pendingText; // shown as the pop-up when the desktop fails
};
