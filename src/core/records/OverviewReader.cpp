#include "records/OverviewReader.h"

#include "data/BookSchema.h"
#include "data/Db.h"
#include "records/PayPlan.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
QDate dateOf(const QString &text) { return QDate::fromString(text.left(10), bookDateFormat); }

// Undated installments are never due; dated ones before today are overdue.
void readInstallments(Db &db, const ListQuery &q, const QDate &today, ContractOverview &o)
{
    Stmt st(db, q.sql);
    st.bindAll(q.values);
    while (st.step()) {
        OverviewInstallment i{st.text(0), st.text(1), st.text(2), st.text(3), dateOf(st.text(4)),
                              st.value(5).toDouble(), st.value(6).toDouble()};
        (i.date < today ? o.overdue : o.dueSoon) << std::move(i);
    }
}
} // namespace

// The reader's thread and the connection it keeps there. Jobs run in the
// order given; the queue is emptied before the thread ends.
struct OverviewReader::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool quit = false;
    std::atomic<int> pid{0};
    // Touched on the thread only.
    Db kept;
    quint64 keptSerial = 0;
    std::thread thread{[this] { run(); }}; // last: starts once the rest is made

    ~Worker()
    {
        {
            std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return quit || !jobs.empty(); });
                if (jobs.empty())
                    break;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        close();
    }

    template <typename F> auto post(F f)
    {
        auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
        auto done = task->get_future();
        {
            std::lock_guard lock(mutex);
            jobs.emplace_back([task] { (*task)(); });
        }
        wake.notify_one();
        return done;
    }

    void close()
    {
        kept.close();
        pid = 0;
    }

    // On the thread: the installments on the kept connection, opened first
    // when none is kept for this opening of the book. Nothing when it cannot
    // read; a failed connection is not kept.
    std::optional<ContractOverview> readPlans(const QString &path, quint64 serial, const ListQuery &q,
                                              const QDate &today)
    {
        try {
            if (!kept.isOpen() || keptSerial != serial) {
                close();
                kept.open(path, Db::Mode::ReadOnly);
                keptSerial = serial;
                pid = kept.backendId();
            }
            ContractOverview plans;
            readInstallments(kept, q, today, plans);
            return plans;
        } catch (const DbError &) {
            close();
            return std::nullopt;
        }
    }
};

OverviewReader::OverviewReader(Db &book) : m_book(book), m_worker(std::make_unique<Worker>()) {}

OverviewReader::~OverviewReader() = default;

ContractOverview OverviewReader::read(int level, int days, const QDate &today)
{
    return readSections(level, days, today, true);
}

ContractOverview OverviewReader::readDue(int level, int days, const QDate &today)
{
    return readSections(level, days, today, false);
}

void OverviewReader::drop()
{
    m_worker->post([w = m_worker.get()] { w->close(); }).wait();
}

int OverviewReader::keptBackendPid() const { return m_worker->pid; }

// The owed totals and the months only `withTotals`.
ContractOverview OverviewReader::readSections(int level, int days, const QDate &today, bool withTotals)
{
    Db &db = m_book;
    ContractOverview o;
    const OverviewStatements s = overviewStatements(level, days, today);
    // A book without a plan has no table for it. The installments, the
    // longest statement, are read on the kept connection beside the rest;
    // where that connection cannot read, on this one afterwards.
    const bool hasPlans = db.tableExists(PayPlanStore::tableName());
    std::future<std::optional<ContractOverview>> plans;
    if (hasPlans && !db.path().isEmpty())
        plans = m_worker->post([w = m_worker.get(), path = db.path(), serial = db.openSerial(), q = s.installments,
                                today] { return w->readPlans(path, serial, q, today); });
    {
        Stmt st(db, s.ending.sql);
        st.bindAll(s.ending.values);
        while (st.step()) {
            OverviewContract c{st.text(0), st.text(1), st.text(2), st.text(3), dateOf(st.text(4)),
                               st.value(5).toDouble()};
            // Long past is not falling due: those have a section of their own.
            (c.end < today ? o.expired : o.ending) << std::move(c);
        }
    }
    if (withTotals) {
        Stmt st(db, s.owed.sql);
        st.bindAll(s.owed.values);
        while (st.step())
            o.owed << OverviewOwed{st.text(0), st.value(1).toInt(), st.value(2).toDouble()};
        const QDate first = s.firstMonth;
        for (int i = 0; i < 12; ++i)
            o.months << OverviewMonth{first.addMonths(i), 0, 0};
        Stmt months(db, s.months.sql);
        months.bindAll(s.months.values);
        while (months.step()) {
            const QDate m = QDate::fromString(months.text(0) + u"-01"_s, bookDateFormat);
            const int i = first.isValid() && m.isValid() ? (m.year() - first.year()) * 12 + m.month() - first.month() : -1;
            if (i < 0 || i >= 12)
                continue;
            if (months.text(1) == u"付款"_s)
                o.months[i].paid += months.value(2).toDouble();
            else if (months.text(1) == u"收款"_s)
                o.months[i].received += months.value(2).toDouble();
        }
    }
    std::optional<ContractOverview> read = plans.valid() ? plans.get() : std::nullopt;
    if (hasPlans && !read) {
        read.emplace();
        readInstallments(db, s.installments, today, *read);
    }
    if (read) {
        o.overdue = std::move(read->overdue);
        o.dueSoon = std::move(read->dueSoon);
    }
    return o;
}
