#pragma once
// The progress window of work running on a thread of its own
// (BackgroundTask), as a test finds it while the work is held back, and a
// timer of the GUI thread that acts once it shows: it fires only while the
// GUI thread serves its event loop, which a window waiting on the work
// itself would not.

#include "app/ObjectNames.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

// The shown progress window, or null.
inline QWidget *shownTaskWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == ObjectNames::dlgTaskProgress && w->isVisible())
            return w;
    return nullptr;
}

// Runs `act` once with the progress window, the first time the GUI
// thread's event loop finds it shown. Stops with the returned timer.
inline QTimer *whenTaskWindowShows(QObject *owner, std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget *w = shownTaskWindow()) {
            timer->stop();
            act(w);
        }
    });
    timer->start();
    return timer;
}

// Presses 取消 of the progress window.
inline void pressTaskCancel(QWidget *window)
{
    if (auto *cancel = window->findChild<QPushButton *>(ObjectNames::btnTaskCancel))
        cancel->click();
}

// Once the progress window shows: presses its 取消 when `cancel`, else runs
// `letGo` (another user ends what holds the work back); `*acted` tells
// that the GUI thread got there while the work ran.
inline void cancelOrLetGoWhenShown(QObject *owner, bool cancel, std::function<void()> letGo, bool *acted)
{
    *acted = false;
    whenTaskWindowShows(owner, [cancel, letGo, acted](QWidget *window) {
        *acted = true;
        if (cancel)
            pressTaskCancel(window);
        else
            letGo();
    });
}
