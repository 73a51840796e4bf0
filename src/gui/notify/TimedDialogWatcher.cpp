#include "notify/TimedDialogWatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

TimedDialogWatcher::TimedDialogWatcher(QObject *parent) : QObject(parent) { }

TimedDialogWatcher &TimedDialogWatcher::instance()
{
    // Owned by the application so its timer never outlives the event loop.
    static QPointer<TimedDialogWatcher> watcher;
    if (!watcher)
        watcher = new TimedDialogWatcher(QCoreApplication::instance());
    return *watcher;
}

void TimedDialogWatcher::arm(int durationMs, bool countdown, bool pressEnter)
{
    disarm();
    // Every window on screen now: the box we are waiting for is the one
    // that is not among them. Hidden windows are left out because a Qt
    // message box is usually built before it is armed and shown.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->isVisible())
            m_atArming.append(w);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(TickMs);
        connect(m_timer, &QTimer::timeout, this, &TimedDialogWatcher::tick);
    }
    m_start.start();
    m_durationMs = durationMs;
    m_countdown = countdown;
    m_pressEnter = pressEnter;
    m_lastShown = -1;
    m_timer->start();
}

void TimedDialogWatcher::disarm()
{
    if (m_captured)
        m_captured->setWindowTitle(m_title);
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_atArming.clear();
    m_captured = nullptr;
    m_title.clear();
    m_lastShown = -1;
}

bool TimedDialogWatcher::existedAtArming(const QWidget *w) const
{
    // Pointers of windows deleted since arming read as null, so a new box
    // at a reused address is not mistaken for an old window.
    for (const QPointer<QWidget> &p : m_atArming)
        if (p == w)
            return true;
    return false;
}

bool TimedDialogWatcher::capture()
{
    // Windows that never take the focus (the notification pop-up) are not
    // message boxes.
    const auto eligible = [this](QWidget *w) {
        return w && w->isWindow() && w->isVisible() && w->isEnabled()
            && !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) && !existedAtArming(w);
    };
    QWidget *found = QApplication::activeWindow();
    if (!eligible(found))
        found = QApplication::activeModalWidget(); // a platform that activates late
    if (!eligible(found))
        return false;
    m_captured = found;
    m_title = found->windowTitle().left(MaxTitleLength);
    m_start.start(); // the countdown starts when the box is there
    return true;
}

void TimedDialogWatcher::tick()
{
    if (!m_captured) {
        if (!capture())
            disarm(); // no box came: the next one simply stays
        return;
    }
    QWidget *box = m_captured;
    const QWidget *modal = QApplication::activeModalWidget();
    if (!box->isVisible() || !box->isEnabled() || (modal && modal != box)) {
        disarm();
        return;
    }
    const qint64 remaining = m_durationMs - m_start.elapsed();
    if (remaining <= 1) {
        if (m_pressEnter) {
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        } else {
            QMetaObject::invokeMethod(box, &QWidget::close, Qt::QueuedConnection);
        }
        disarm();
        return;
    }
    if (m_countdown) {
        const int seconds = int((remaining + 999) / 1000);
        if (seconds != m_lastShown) {
            m_lastShown = seconds;
            box->setWindowTitle(QString::asprintf("(%d)%2s%s", seconds, " ", m_title.toUtf8().constData()));
        }
    }
}

void armTimedMessage(int seconds)
{
    if (seconds == 0)
        seconds = 10;
    armTimedDialog(seconds * 1000, true, false);
}

void armTimedDialog(int durationMs, bool countdown, bool pressEnter)
{
    TimedDialogWatcher::instance().arm(durationMs, countdown, pressEnter);
}

void disarmTimedDialog() { TimedDialogWatcher::instance().disarm(); }
