#pragma once
// The rows of a table read on a thread of its own, a few batches ahead of
// the one who checks and writes them: reading a large sheet takes about as
// long as checking and writing its rows, and the two overlap.
//
// Thread-safety: next(), done() and total() on the thread that made the
// reader; the table is read only by the reader's thread until the reader
// is destroyed (its const dateOf() may be called meanwhile).

#include "records/ImportTable.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ImportRowReader {
public:
    // The rows of the sheet after its header. The sheet is started on the
    // reading thread, so the parser's buffers live on that thread's heap.
    ImportRowReader(ImportTable &table, int sheet);
    // Stops the reading where it is.
    ~ImportRowReader();
    ImportRowReader(const ImportRowReader &) = delete;
    ImportRowReader &operator=(const ImportRowReader &) = delete;

    // The next row, valid until the next call; null at the end, with
    // `error` set when the rest could not be read.
    const ImportTable::Row *next(QString *error);
    // How far the rows handed out reach, in units of total().
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total.load(); }

private:
    struct Batch {
        std::vector<ImportTable::Row> rows;
        qint64 done = 0;
        bool last = false;
        QString error;
    };
    void read();

    ImportTable &m_table;
    const int m_sheet;
    std::atomic<qint64> m_total{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_ready; // guarded by m_mutex
    // Batches handed out, freed by the thread that made their texts: the
    // heap of one thread does not wait on the other's.
    std::vector<Batch> m_spent; // guarded by m_mutex
    bool m_stop = false;       // guarded by m_mutex
    Batch m_current;
    size_t m_pos = 0;
    qint64 m_done = 0;
    bool m_finished = false;
    std::thread m_thread; // last: starts once everything above is made
};
