#pragma once
// The tree fill worker: opens its own read-only connection to the book,
// builds the finished node tree and hands it to `receiver` on the
// receiver's thread in one call. Deletes itself when its work ends.
//
// Thread-safety: construct and start on the GUI thread; cancel() may be
// called from any thread.

#include "groups/GroupTreeFill.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

class GroupTreeFillThread : public QThread {
    Q_OBJECT
public:
    using Handler = std::function<void(quint64 generation, std::shared_ptr<GroupTreeFillResult> result)>;

    // `handler` runs on `receiver`'s thread, and not at all once `receiver` is gone.
    GroupTreeFillThread(const QString &bookPath, int level, quint64 generation, QObject *receiver, Handler handler);

    // Asks the fill to stop between rows; its result then says cancelled.
    void cancel() { m_cancel.store(true); }

protected:
    void run() override;

private:
    QString m_path;
    int m_level;
    quint64 m_generation;
    QObject *m_receiver;
    Handler m_handler;
    std::atomic_bool m_cancel{false};
};
