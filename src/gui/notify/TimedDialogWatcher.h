#pragma once
// Self-closing message boxes. Armed right before a message box is shown,
// the watcher captures the window that becomes active next (one that was
// not on screen when it was armed), counts the seconds down in its title
// and closes it when the time is up. It lets go when the box goes away,
// gets hidden, or another modal window covers it.
// GUI thread only; one watcher per process.

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;
class QWidget;

class TimedDialogWatcher : public QObject {
    Q_OBJECT
public:
    static TimedDialogWatcher &instance();

    // Starts over when already armed.
    void arm(int durationMs, bool countdown, bool pressEnter);
    void disarm();

    bool isArmed() const { return m_timer != nullptr; }
    QWidget *captured() const { return m_captured; }

    static constexpr int TickMs = 100;
    static constexpr int MaxTitleLength = 500;

private:
    explicit TimedDialogWatcher(QObject *parent);
    void tick();
    bool capture();
    bool existedAtArming(const QWidget *w) const;

    QList<QPointer<QWidget>> m_atArming;
    QPointer<QWidget> m_captured;
    QString m_title;
    int m_durationMs = 0;
    QElapsedTimer m_start;
    bool m_countdown = true;
    bool m_pressEnter = false;
    int m_lastShown = -1;
    QTimer *m_timer = nullptr;
};

// Arms the watcher for the next message box: seconds x 1000 ms with the
// countdown shown, closed (not Enter) at the end. 0 means 10 seconds.
void armTimedMessage(int seconds);
void armTimedDialog(int durationMs, bool countdown, bool pressEnter);
void disarmTimedDialog();
