#pragma once
// The start-up questions one after another: the reminder offer, the backup
// check with the association question, the update notice. Each may wait in
// a modal loop, during which the next start-up timer can fire; that task is
// then held until the one before it has returned, so no question opens over
// another still waiting for an answer. GUI thread only.

#include <QList>
#include <QObject>
#include <functional>

class StartupQueue : public QObject {
    Q_OBJECT
public:
    explicit StartupQueue(QObject *parent = nullptr);

    // Runs task now when nothing runs, else after the tasks before it.
    void run(std::function<void()> task);
    bool isBusy() const { return m_busy; }
    int pending() const { return int(m_waiting.size()); }

private:
    QList<std::function<void()>> m_waiting;
    bool m_busy = false;
};
