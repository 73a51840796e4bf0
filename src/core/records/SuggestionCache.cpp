#include "records/SuggestionCache.h"

#include "data/Db.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <mutex>

namespace {
// One book is open at a time; a cache for another replaces this one.
QPointer<SuggestionCache> s_current;
quint64 s_currentSerial = 0;

QStringList ContractStore::Suggestions::*const kLists[] = {
    &ContractStore::Suggestions::names,  &ContractStore::Suggestions::aNames, &ContractStore::Suggestions::bNames,
    &ContractStore::Suggestions::aUsers, &ContractStore::Suggestions::bUsers,
};

// Puts `text` into the ordered `list` unless it is there already.
void insertOrdered(QStringList &list, const QString &text, const QCollator &order)
{
    if (text.isEmpty())
        return;
    auto less = [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; };
    auto it = std::lower_bound(list.begin(), list.end(), text, less);
    // Texts the collation calls equal are told apart by their characters.
    for (auto same = it; same != list.end() && !less(text, *same); ++same)
        if (*same == text)
            return;
    list.insert(it, text);
}
} // namespace

// Shared with the reading thread: lets the GUI thread stop a read at once.
struct SuggestionCache::Reader {
    std::mutex mutex;
    std::function<void()> interrupt;
    std::atomic_bool cancelled{false};

    void cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        if (interrupt)
            interrupt();
    }
    void setConnection(Db *db)
    {
        std::lock_guard lock(mutex);
        interrupt = db ? db->connection().interrupter() : std::function<void()>();
    }
};

SuggestionCache *SuggestionCache::existing(const Db &db)
{
    return s_current && db.isOpen() && s_currentSerial == db.openSerial() ? s_current.data() : nullptr;
}

SuggestionCache *SuggestionCache::of(Db &db)
{
    if (SuggestionCache *c = existing(db))
        return c;
    delete s_current.data();
    auto *cache = new SuggestionCache(db.path(), db.openSerial());
    s_current = cache;
    s_currentSerial = db.openSerial();
    cache->start();
    return cache;
}

SuggestionCache::SuggestionCache(const QString &path, quint64 serial)
    : QObject(QCoreApplication::instance()), m_path(path), m_serial(serial)
{
}

SuggestionCache::~SuggestionCache()
{
    if (m_reader)
        m_reader->cancel();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void SuggestionCache::start()
{
    m_reader = std::make_shared<Reader>();
    std::shared_ptr<Reader> reader = m_reader;
    const QString path = m_path;
    m_thread = QThread::create([this, reader, path] {
        ContractStore::Suggestions read;
        try {
            Db db;
            db.open(path, Db::Mode::ReadOnly);
            // Waiting for another connection's write ends at once when cancelled.
            db.connection().setBusyStop([reader] { return bool(reader->cancelled); });
            reader->setConnection(&db);
            if (!reader->cancelled)
                read = ContractStore(db).suggestions(&reader->cancelled);
            reader->setConnection(nullptr);
        } catch (const DbError &) {
            // Interrupted, or the book cannot be read here: no suggestions.
            reader->setConnection(nullptr);
            read = {};
        }
        if (reader->cancelled)
            return;
        // The destructor waits for this thread, so `this` is alive here; the
        // queued call is dropped if it is deleted before the call runs.
        QMetaObject::invokeMethod(this, [this, read] { take(read); }, Qt::QueuedConnection);
    });
    m_thread->start(QThread::LowPriority);
}

void SuggestionCache::take(const ContractStore::Suggestions &read)
{
    m_lists = read;
    m_ready = true;
    const ContractStore::Suggestions pending = std::exchange(m_pending, {});
    add(pending);
    emit ready();
}

void SuggestionCache::add(const ContractStore::Suggestions &texts)
{
    ContractStore::Suggestions &into = m_ready ? m_lists : m_pending;
    const QCollator order = ContractStore::suggestionOrder();
    for (QStringList ContractStore::Suggestions::*list : kLists)
        for (const QString &t : texts.*list)
            insertOrdered(into.*list, t, order);
}
