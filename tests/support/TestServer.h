#pragma once
// A database of its own in the test cluster of scripts/pg-cluster, whose
// connection is VESK_PG_TEST; dropped again at the end. Tests in parallel
// each get their own.

#include "data/server/PgConnection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TestServer {
public:
    // Creates the database; throws DbError.
    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Whether the tests have a server (VESK_PG_TEST set).
    static bool available();

    QString name() const { return m_name; }
    // The database as a key=value conninfo and as a postgresql:// URI.
    QString conninfo() const;
    QString uri() const;
    PgConnection connect() const { return PgConnection(conninfo()); }

    // The database goes away as in a server restart: every connection to it
    // is ended by the server (57P01) and new ones are refused until
    // comeBack().
    void goAway();
    void comeBack();

private:
    QString m_name;
};

// `veskcont copy-book ARGS` run in the process, `stdinText` its standard input.
struct CopyBookRun {
    int code = -1;
    QString out;
    QString err;
};
CopyBookRun copyBook(const QStringList &args, const QByteArray &stdinText = {});

// Server tests run wherever a server is; in CI (CI=true) a missing server
// fails them, so none is skipped there.
#define VESK_REQUIRE_SERVER()                                                                                          \
    do {                                                                                                               \
        if (!TestServer::available()) {                                                                                \
            if (qgetenv("CI") == "true")                                                                               \
                QFAIL("VESK_PG_TEST is not set: run the tests inside scripts/pg-cluster");                             \
            QSKIP("no server: run inside bash scripts/pg-cluster to test server books");                               \
        }                                                                                                              \
    } while (false)
