#include "data/server/BookChanges.h"

#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/server/ServerSchema.h"

#include <QSocketNotifier>
#include <utility>

using namespace Qt::StringLiterals;

BookChanges::BookChanges(Db &book, QObject *parent) : QObject(parent), m_book(book)
{
    // One connection at a time; a newer start waits behind an older one.
    m_pool.setMaxThreadCount(1);
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGatherMs);
    connect(&m_gather, &QTimer::timeout, this, [this] { emit changed(std::exchange(m_pending, {})); });
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &BookChanges::connectNow);
}

BookChanges::~BookChanges()
{
    stop();
    // A connection under way still posts to this object.
    m_pool.waitForDone();
}

void BookChanges::start()
{
    stop();
    if (!m_book.isServer())
        return;
    m_address = m_book.path();
    m_mayAddTriggers = !m_book.isReadOnly();
    connectNow();
}

void BookChanges::stop()
{
    ++m_generation;
    m_retry.stop();
    m_gather.stop();
    m_pending.clear();
    m_address.clear();
    dropConnection();
}

void BookChanges::connectNow()
{
    if (m_address.isEmpty() || m_conn)
        return;
    m_pool.start([this, generation = m_generation, address = m_address, addTriggers = m_mayAddTriggers] {
        std::shared_ptr<PgConnection> conn;
        try {
            conn = std::make_shared<PgConnection>(address);
            if (addTriggers) {
                // Another user's long transaction must not keep this thread waiting.
                try {
                    conn->exec(u"SET lock_timeout = 5000"_s);
                    ensureChangeNotices(*conn);
                } catch (const DbError &) {
                }
            }
            conn->exec(u"LISTEN "_s + QLatin1String(kBookChangesChannel));
        } catch (const DbError &) {
            conn.reset();
        }
        QMetaObject::invokeMethod(this, [this, generation, conn] { adopt(generation, conn); }, Qt::QueuedConnection);
    });
}

void BookChanges::adopt(quint64 generation, std::shared_ptr<PgConnection> conn)
{
    if (generation != m_generation)
        return;
    if (!conn) {
        m_retry.start();
        return;
    }
    m_conn = std::move(conn);
    m_notifier = new QSocketNotifier(qintptr(m_conn->socket()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &BookChanges::readNotices);
    emit listening();
    // Whatever was written before this LISTEN was never announced: after the
    // book's first reading as after a gap, anything may have changed.
    emit changed({});
    // Notices that came in with the LISTEN's answer are read already.
    readNotices();
}

void BookChanges::readNotices()
{
    if (!m_conn)
        return;
    const bool alive = m_conn->readInput();
    const int own = m_book.backendId();
    for (const PgNotification &n : m_conn->takeNotifications())
        if (n.senderPid != own)
            m_pending.insert(n.payload.toLower());
    // Not restarted by each notice: a steady stream is still shown every so often.
    if (!m_pending.isEmpty() && !m_gather.isActive())
        m_gather.start();
    if (!alive) {
        dropConnection();
        m_retry.start();
    }
}

void BookChanges::dropConnection()
{
    if (m_notifier) {
        // Possibly inside its own signal; off before its socket closes.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_conn.reset();
}
