#include "groups/GroupTreeFillThread.h"

#include "data/Db.h"

#include <QMetaObject>

GroupTreeFillThread::GroupTreeFillThread(const QString &bookPath, int level, quint64 generation, QObject *receiver,
                             Handler handler)
    : m_path(bookPath), m_level(level), m_generation(generation), m_receiver(receiver), m_handler(std::move(handler))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void GroupTreeFillThread::run()
{
    auto result = std::make_shared<GroupTreeFillResult>();
    try {
        Db db;
        db.open(m_path, Db::Mode::ReadOnly);
        *result = GroupTreeFill::fill(db, m_level, &m_cancel);
    } catch (const DbError &e) {
        // The book cannot be read at all: the fixed nodes still appear.
        result->topNodes = GroupTreeFill::topLayout();
        result->ok = false;
        result->error = e.message();
    }
    result->cancelled = result->cancelled || m_cancel.load();
    // The context object drops the call when the receiver is gone.
    QMetaObject::invokeMethod(
        m_receiver, [handler = m_handler, generation = m_generation, result] { handler(generation, result); },
        Qt::QueuedConnection);
}
