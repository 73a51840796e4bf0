#pragma once
// The rows of a table read on a thread of its own, a few batches ahead of
// the one who checks and writes them: reading a large sheet takes about as
// long as checking and writing its rows, and the two overlap.
//
// Thread-safety: next(), done() and total() on the thread that made the
// reader; the table is read only by the reader's thread until the reader
// is destroyed (its const dateOf() may be called meanwhile).

#include "records/ImportTable.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ImportRowReader {
public:
    // `table` stands at the first row to hand out.
    explicit ImportRowReader(ImportTable &table);
    // Stops the reading where it is.
    ~ImportRowReader();
    ImportRowReader(const ImportRowReader &) = delete;
    ImportRowReader &operator=(const ImportRowReader &) = delete;

    // The next row; false at the end, with `error` set when the rest could not be read.
    bool next(ImportTable::Row *row, QString *error);
    // How far the rows handed out reach, in units of total().
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }

private:
    struct Batch {
        std::vector<ImportTable::Row> rows;
        qint64 done = 0;
        bool last = false;
        QString error;
    };
    void read();

    ImportTable &m_table;
    const qint64 m_total;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_ready; // guarded by m_mutex
    bool m_stop = false;       // guarded by m_mutex
    Batch m_current;
    size_t m_pos = 0;
    qint64 m_done = 0;
    bool m_finished = false;
    std::thread m_thread; // last: starts once everything above is made
};
