#pragma once
// A transaction of a server book: begun in the constructor (a savepoint
// when a transaction is already open); rolled back in the destructor
// unless committed. The destructor never throws.

#include "data/DbTransaction.h"

#include <QString>

class PgConnection;

class PgTransaction : public DbTransaction {
public:
    explicit PgTransaction(PgConnection &conn, bool readOnlySnapshot = false);
    ~PgTransaction() override;
    PgTransaction(const PgTransaction &) = delete;
    PgTransaction &operator=(const PgTransaction &) = delete;
    void commit() override;

private:
    PgConnection &m_conn;
    QString m_savepoint;
    bool m_done = false;
};
