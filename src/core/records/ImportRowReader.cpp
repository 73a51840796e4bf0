#include "records/ImportRowReader.h"

namespace {
constexpr size_t kBatchRows = 256;
constexpr size_t kBatchesAhead = 8;
} // namespace

ImportRowReader::ImportRowReader(ImportTable &table)
    : m_table(table), m_total(table.total()), m_thread([this] { read(); })
{
}

ImportRowReader::~ImportRowReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ImportRowReader::read()
{
    for (;;) {
        Batch batch;
        batch.rows.reserve(kBatchRows);
        ImportTable::Row row;
        bool more = true;
        while (batch.rows.size() < kBatchRows && (more = m_table.next(&row, &batch.error)))
            batch.rows.push_back(std::move(row));
        batch.done = m_table.done();
        batch.last = !more;
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kBatchesAhead; });
        if (m_stop)
            return;
        m_ready.push_back(std::move(batch));
        lock.unlock();
        m_changed.notify_all();
        if (!more)
            return;
    }
}

bool ImportRowReader::next(ImportTable::Row *row, QString *error)
{
    while (m_pos >= m_current.rows.size()) {
        if (m_finished) {
            *error = m_current.error;
            return false;
        }
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_ready.empty(); });
            m_current = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_changed.notify_all();
        m_pos = 0;
        m_done = m_current.done;
        m_finished = m_current.last;
    }
    *row = std::move(m_current.rows[m_pos++]);
    return true;
}
