#pragma once
// Another user holding a lock on a server book: a connection on a thread of
// its own runs `lockSql` in an open transaction (a lock, or a table made
// and not yet committed) and keeps it until the test
// releases it, or, when nothing does, until a guard runs out, so a window
// that waited on the GUI thread (and could release nothing) still ends the
// test, failed.

#include <QSemaphore>
#include <QString>
#include <atomic>
#include <thread>

class HeldLock {
public:
    // Returns once the lock is held; throws DbError when it cannot be taken.
    HeldLock(const QString &conninfo, const QString &lockSql);
    ~HeldLock();
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    // Ends the transaction holding it, rolled back (any thread).
    void release() { m_release.release(); }
    // Whether release() came before the guard ran out.
    bool releasedInTime() const { return m_inTime; }

private:
    QSemaphore m_release;
    QSemaphore m_taken;
    std::atomic_bool m_inTime{false};
    QString m_error;
    std::thread m_thread;
};
