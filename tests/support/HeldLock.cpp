#include "support/HeldLock.h"

#include "data/server/PgConnection.h"

using namespace Qt::StringLiterals;

namespace {
// Far beyond what any held-back work needs once released.
constexpr int kGuardMs = 30000;
} // namespace

HeldLock::HeldLock(const QString &conninfo, const QString &lockSql)
{
    m_thread = std::thread([this, conninfo, lockSql] {
        try {
            PgConnection conn(conninfo);
            conn.exec(u"BEGIN"_s);
            conn.exec(lockSql);
            m_taken.release();
            m_inTime = m_release.tryAcquire(1, kGuardMs);
            conn.exec(u"ROLLBACK"_s);
        } catch (const DbError &e) {
            m_error = e.message();
            m_taken.release();
        }
    });
    m_taken.acquire();
    if (!m_error.isEmpty()) {
        m_thread.join();
        throw DbError(m_error, 0);
    }
}

HeldLock::~HeldLock()
{
    m_release.release();
    m_thread.join();
}
