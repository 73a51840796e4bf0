/*
 * Runs a reading thread that fills a queue with batches of up to 256 rows, holding at most 8
 * ready. next() on the owning thread takes batches from the front and hands out their rows one by
 * one. One mutex and one condition variable serve both sides: the reader waits for room, next()
 * waits for a batch, and the destructor sets m_stop to end the reader's wait.
 */
#include "records/ImportRowReader.h"

namespace {
constexpr size_t kBatchRows = 256;
constexpr size_t kBatchesAhead = 8;
} // namespace

ImportRowReader::ImportRowReader(ImportTable &table, int sheet)
    : m_table(table), m_sheet(sheet), m_thread([this] { read(); })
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
    ImportTable::Row row;
    QString error;
    // The header row is read and discarded. A failed start, or a table with no header, gives one
    // last batch carrying only the error.
    bool more = m_table.start(m_sheet, &error) && m_table.next(&row, &error); // the header
    m_total = m_table.total();
    if (!more) {
        // Nothing to hand out but the error.
        Batch batch;
        batch.last = true;
        batch.error = error;
        std::lock_guard lock(m_mutex);
        m_ready.push_back(std::move(batch));
        m_changed.notify_all();
        return;
    }
    for (;;) {
        Batch batch;
        batch.rows.reserve(kBatchRows);
        while (batch.rows.size() < kBatchRows && (more = m_table.next(&row, &batch.error)))
            batch.rows.push_back(std::move(row));
        // Taken at the end of the batch, so progress reaches only as far as the rows it holds.
        batch.done = m_table.done();
        batch.last = !more;
        std::unique_lock lock(m_mutex);
        // The stop flag is checked after the wait, so a destroyed reader returns at once and the
        // batch just read is dropped.
        m_changed.wait(lock, [this] { return m_stop || m_ready.size() < kBatchesAhead; });
        if (m_stop)
            return;
        m_ready.push_back(std::move(batch));
        // Batches the owner has finished with are freed here, outside the lock, on the thread that
        // made them.
        std::vector<Batch> spent;
        spent.swap(m_spent);
        lock.unlock();
        m_changed.notify_all();
        spent.clear();
        if (!more)
            return;
    }
}

const ImportTable::Row *ImportRowReader::next(QString *error)
{
    // A loop because a batch may be empty: a table of exactly 512 rows ends with a third, empty,
    // last batch.
    while (m_pos >= m_current.rows.size()) {
        if (m_finished) {
            *error = m_current.error;
            return nullptr;
        }
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_ready.empty(); });
            m_spent.push_back(std::move(m_current));
            m_current = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_changed.notify_all();
        m_pos = 0;
        m_done = m_current.done;
        m_finished = m_current.last;
    }
    return &m_current.rows[m_pos++];
}
