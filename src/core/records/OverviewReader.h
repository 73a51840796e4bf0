#pragma once
// Reads the overview of the book open on a connection (ContractOverview.h).
// The installments, the longest statement, run beside the rest on a
// connection of their own, on a thread of their own: opened at the first
// read and kept there for the next ones, so a window that reads again after
// every change does not connect anew each time. A book opened anew on the
// connection (another book, or the same one again) gets a new one.
//
// Thread-safety: the thread of the book's Db; the kept connection never
// leaves the reader's own thread.

#include "records/ContractOverview.h"

#include <memory>

class Db;

class OverviewReader {
public:
    explicit OverviewReader(Db &book);
    ~OverviewReader();
    OverviewReader(const OverviewReader &) = delete;
    OverviewReader &operator=(const OverviewReader &) = delete;

    // As readOverview and readDue. Throws DbError.
    ContractOverview read(int level, int days, const QDate &today);
    ContractOverview readDue(int level, int days, const QDate &today);
    // Closes the kept connection (the book it read is closed or replaced).
    void drop();
    // The server process of the kept connection; 0 while none is kept or
    // it reads a file book.
    int keptBackendPid() const;

private:
    struct Worker;
    ContractOverview readSections(int level, int days, const QDate &today, bool withTotals);

    Db &m_book;
    std::unique_ptr<Worker> m_worker;
};
