#include "data/ServerLink.h"

#include "data/Db.h"

#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <memory>

ServerLink::ServerLink(Db &book, QObject *parent) : QObject(parent), m_book(book)
{
    m_pool.setMaxThreadCount(1);
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &ServerLink::attempt);
}

ServerLink::~ServerLink()
{
    stop();
    // An attempt under way still posts to this object.
    m_pool.waitForDone();
}

void ServerLink::start()
{
    stop();
    if (m_book.connectionSocket() < 0)
        return;
    m_address = m_book.path();
    m_readOnly = m_book.isReadOnly();
    // Told from inside the failing statement: acted on once it has unwound.
    QPointer<ServerLink> self(this);
    m_book.setConnectionLostHandler([self] {
        if (!self)
            return;
        // libpq closes the socket of a lost connection: not watched any more.
        if (self->m_notifier)
            self->m_notifier->setEnabled(false);
        QMetaObject::invokeMethod(self, &ServerLink::markLost, Qt::QueuedConnection);
    });
    watchSocket();
}

void ServerLink::stop()
{
    ++m_generation;
    m_pause.stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_address.clear();
    m_down = false;
    m_trying = false;
    m_nextPauseMs = kFirstPauseMs;
}

void ServerLink::watchSocket()
{
    delete m_notifier;
    m_notifier = nullptr;
    const int socket = m_book.connectionSocket();
    if (socket < 0)
        return;
    // An idle connection hears the server shut down: the socket turns readable.
    m_notifier = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (!m_down)
            m_book.checkConnection(); // a lost connection tells the handler
    });
}

void ServerLink::markLost()
{
    if (m_down || m_address.isEmpty())
        return;
    m_down = true;
    // The closed socket would wake the loop without end.
    delete m_notifier;
    m_notifier = nullptr;
    m_nextPauseMs = kFirstPauseMs;
    emit lost();
    m_pause.start(m_nextPauseMs);
}

void ServerLink::attempt()
{
    if (!m_down || m_trying || m_address.isEmpty())
        return;
    m_trying = true;
    m_pool.start([this, generation = m_generation, address = m_address, readOnly = m_readOnly] {
        auto fresh = std::make_shared<Db>();
        try {
            fresh->open(address, readOnly ? Db::Mode::ReadOnly : Db::Mode::ReadWrite);
        } catch (const DbError &) {
            fresh.reset();
        }
        QMetaObject::invokeMethod(this, [this, generation, fresh] { adopt(generation, fresh); }, Qt::QueuedConnection);
    });
}

void ServerLink::adopt(quint64 generation, std::shared_ptr<Db> fresh)
{
    if (generation != m_generation)
        return;
    m_trying = false;
    if (!fresh) {
        m_nextPauseMs = std::min(m_nextPauseMs * 2, kLongestPauseMs);
        m_pause.start(m_nextPauseMs);
        return;
    }
    m_book.takeConnection(std::move(*fresh));
    m_down = false;
    m_nextPauseMs = kFirstPauseMs;
    watchSocket();
    emit restored();
}
