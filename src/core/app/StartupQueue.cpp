#include "app/StartupQueue.h"

StartupQueue::StartupQueue(QObject *parent) : QObject(parent) { }

void StartupQueue::run(std::function<void()> task)
{
    m_waiting.append(std::move(task));
    if (m_busy)
        return;
    m_busy = true;
    while (!m_waiting.isEmpty()) {
        const std::function<void()> next = m_waiting.takeFirst();
        next();
    }
    m_busy = false;
}
