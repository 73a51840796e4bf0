// The contract list of a server book, over the 100,000-contract book copied
// to a database of the cluster scripts/pg-cluster starts (VESK_PG_TEST):
//
// pg_list_all  the all-contracts list as the program opens it on a server
//              book: the list's statement run through Db into its model
//              (every row, every column).
//              Floor: psql running the same statement, output to /dev/null.
// pg_concurrent_saves  20 writers, each on a connection of its own, each
//              saving 200 times a contract it read and changed (one of four
//              contracts, so writers meet), through ContractStore with its
//              version check, read again and saved after a refusal.
//              Floor: the same loop in plain SQL through libpq: the same
//              SELECT and the same UPDATE … AND xmin::text = $n.
// pg_form_save 50 contracts of the 100,000 each opened and saved as the
//              contract form does: the record with its version, its
//              payments and attachments lists, the UPDATE over that version;
//              from a fresh connection.
//              Floor: psql running the same statements from a script.
// pg_reconnect the book's connection and its all-contracts list across a
//              restart (the database ends every connection and refuses new
//              ones for a second): from the server's return until ServerLink
//              has the connection back and the list is read again.
//              Floor: psql connecting and running the list statement.
// pg_copy_large_file  copy-book of a book holding one 256 MB attachment
//              to a server book and back into a file: the process's peak
//              resident memory. Floor: its resident memory before the copy
//              (the file goes a piece at a time, so the peak stays near it).
//
// Without a server the figures are skipped.

#include "BenchUtil.h"

#include "data/Db.h"
#include "data/DbBlobWriter.h"
#include "data/server/PgConnection.h"
#include "data/RecordLists.h"
#include "data/ServerLink.h"
#include "data/books/Schema.h"
#include "records/ContractStore.h"
#include "support/TestServer.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <latch>
#include <libpq-fe.h>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
constexpr int kWriters = 20;
constexpr int kSaves = 200;
constexpr int kContracts = 4;

QString contractId(int writer) { return u"BENCH-%1"_s.arg(writer % kContracts); }

// Seconds for every writer to run `save` kSaves times, all starting together;
// `connect` opens a writer's connection (not timed).
template <typename Connection>
double writersSeconds(const std::function<std::unique_ptr<Connection>()> &connect,
                      const std::function<void(Connection &, const QString &)> &save)
{
    std::vector<std::unique_ptr<Connection>> connections;
    for (int w = 0; w < kWriters; ++w)
        connections.push_back(connect());
    std::latch start(kWriters + 1);
    std::atomic_bool failed{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            start.arrive_and_wait();
            try {
                for (int i = 0; i < kSaves; ++i)
                    save(*connections[size_t(w)], contractId(w));
            } catch (const DbError &e) {
                qWarning("%s", qPrintable(e.message()));
                failed = true;
            }
        });
    QElapsedTimer timer;
    start.arrive_and_wait();
    timer.start();
    for (std::thread &t : writers)
        t.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (failed)
        bench::fail(u"pg_concurrent_saves: a save failed"_s);
    return seconds;
}

struct PgConn {
    explicit PgConn(const QString &conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(conn) != CONNECTION_OK)
            bench::fail(u"pg_concurrent_saves: "_s + QString::fromUtf8(PQerrorMessage(conn)));
    }
    ~PgConn() { PQfinish(conn); }
    PGconn *conn;
};

// The floor's save: the form's columns and the version read, the amount
// one more, every column written over that version, read again on a refusal.
void plainSave(PgConn &c, const QString &id, const QByteArray &select, const QByteArray &update, int columns,
               int totalColumn)
{
    const QByteArray key = id.toUtf8();
    for (;;) {
        const char *idValue[] = {key.constData()};
        PGresult *row = PQexecParams(c.conn, select.constData(), 1, nullptr, idValue, nullptr, nullptr, 0);
        if (PQresultStatus(row) != PGRES_TUPLES_OK || PQntuples(row) != 1) {
            PQclear(row);
            throw DbError(u"合同没有读出"_s, 0);
        }
        std::vector<QByteArray> values;
        for (int c2 = 0; c2 <= columns; ++c2)
            values.emplace_back(PQgetvalue(row, 0, c2));
        std::vector<const char *> params;
        for (int c2 = 0; c2 < columns; ++c2)
            params.push_back(PQgetisnull(row, 0, c2) ? nullptr : values[size_t(c2)].constData());
        const QByteArray total = QByteArray::number(values[size_t(totalColumn)].toDouble() + 1, 'g', 17);
        params[size_t(totalColumn)] = total.constData();
        params.push_back(key.constData());
        params.push_back(values[size_t(columns)].constData());
        PQclear(row);
        PGresult *res = PQexecParams(c.conn, update.constData(), int(params.size()), nullptr, params.data(), nullptr,
                                     nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const bool saved = ok && qstrcmp(PQcmdTuples(res), "1") == 0;
        PQclear(res);
        if (!ok)
            throw DbError(u"合同没有保存"_s, 0);
        if (saved)
            return;
    }
}

void concurrentSaves()
{
    TestServer server;
    const QString address = server.uri();
    {
        Db db;
        db.open(address, Db::Mode::ReadWriteCreate);
        createSchema(db);
        for (int c = 0; c < kContracts; ++c) {
            ContractRecord r;
            r.id = contractId(c);
            r.number = r.id;
            r.name = u"采购合同"_s;
            r.total = 0.0;
            ContractStore(db).insert(r);
        }
    }
    std::atomic_int refusals{0};
    const double stores = writersSeconds<Db>(
        [&] {
            auto db = std::make_unique<Db>();
            db->open(address);
            return db;
        },
        [&](Db &db, const QString &id) {
            ContractStore store(db);
            ContractRecord r = *store.load(id);
            for (;;) {
                r.total = r.total.value_or(0) + 1;
                try {
                    if (!store.update(r))
                        throw DbError(u"合同不见了"_s, 0);
                    return;
                } catch (const ChangedMeanwhileError<ContractRecord> &e) {
                    ++refusals;
                    r = e.current();
                }
            }
        });

    const QStringList columns = ContractStore::formColumns();
    const int totalColumn = int(columns.indexOf(u"ContTotal"_s));
    QStringList sets;
    for (int c = 0; c < columns.size(); ++c)
        sets << u"%1=$%2"_s.arg(columns.at(c)).arg(c + 1);
    const QByteArray select = u"SELECT %1,xmin::text FROM Contract WHERE (ID = $1)"_s.arg(columns.join(u',')).toUtf8();
    const QByteArray update = u"UPDATE Contract SET %1 WHERE (ID = $%2 AND xmin::text = $%3)"_s
                                  .arg(sets.join(u','))
                                  .arg(columns.size() + 1)
                                  .arg(columns.size() + 2)
                                  .toUtf8();
    const QString conninfo = server.conninfo();
    const double floor = writersSeconds<PgConn>([&] { return std::make_unique<PgConn>(conninfo); },
                                                [&](PgConn &c, const QString &id) {
                                                    plainSave(c, id, select, update, int(columns.size()), totalColumn);
                                                });

    Db check;
    check.open(address);
    const double saved = check.scalar(u"SELECT sum(ContTotal) FROM Contract"_s).toDouble();
    if (saved != 2.0 * kWriters * kSaves)
        bench::fail(u"pg_concurrent_saves: %1 saves counted of %2"_s.arg(saved).arg(2 * kWriters * kSaves));
    qInfo("pg_concurrent_saves: %d saves refused and made again through the stores", refusals.load());
    bench::printTime(u"pg_concurrent_saves"_s, stores, floor);
}
// The contract form's open and save of each contract: its record with the
// version, its payments and attachments, the UPDATE over the version.
void formSaves(const TestServer &server)
{
    Db probe;
    probe.open(server.uri());
    QStringList ids;
    Stmt st(probe, u"SELECT ID FROM Contract ORDER BY ID LIMIT 50 OFFSET 1000"_s);
    while (st.step())
        ids << st.text(0);
    if (ids.size() < 50)
        bench::fail(u"pg_form_save: only %1 contracts"_s.arg(ids.size()));
    probe.close();

    int round = 0;
    const double ours = bench::bestOf3([&] {
        ++round;
        Db db;
        db.open(server.uri());
        ContractStore store(db);
        GridModel payments;
        payments.setTableName(u"Trade"_s);
        GridModel attachments;
        attachments.setTableName(u"Attachment"_s);
        for (const QString &id : std::as_const(ids)) {
            std::optional<ContractRecord> r = store.load(id);
            if (!r)
                bench::fail(u"pg_form_save: contract %1 not read"_s.arg(id));
            payments.open(db, RecordLists::paymentsOf(id));
            attachments.open(db, RecordLists::attachmentsOf(id));
            r->remark = u"第 %1 次保存"_s.arg(round);
            if (!store.update(*r))
                bench::fail(u"pg_form_save: contract %1 not saved"_s.arg(id));
        }
    });

    // The same statements with their values written in, as psql runs them.
    Db db;
    db.open(server.uri());
    ContractStore store(db);
    const QStringList columns = ContractStore::formColumns();
    QStringList sets;
    for (const QString &c : columns)
        sets << c + u"=?"_s;
    QString script;
    for (const QString &id : std::as_const(ids)) {
        ContractRecord r = *store.load(id);
        r.remark = u"第 4 次保存"_s;
        script += bench::inlineValues(u"SELECT %1, xmin::text FROM Contract WHERE (ID = ?)"_s.arg(columns.join(u',')),
                                      {id}) + u";\n"_s;
        for (const ListQuery &q : {RecordLists::paymentsOf(id), RecordLists::attachmentsOf(id)})
            script += bench::inlineValues(q.fullSql(), q.values) + u";\n"_s;
        QVariantList values = ContractStore::formValues(r);
        values << id << r.version.text;
        script += bench::inlineValues(
                      u"UPDATE Contract SET %1 WHERE (ID = ? AND xmin::text = ?)"_s.arg(sets.join(u',')), values)
            + u";\n"_s;
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(u"form.sql"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        bench::fail(u"pg_form_save: the script was not written"_s);
    file.close();
    const QStringList psql = {u"psql"_s, u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-o"_s, u"/dev/null"_s,
                              u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-d"_s, server.conninfo(), u"-f"_s, file.fileName()};
    double floor = bench::processSeconds(psql);
    for (int i = 0; i < 2; ++i)
        floor = std::min(floor, bench::processSeconds(psql));
    bench::printTime(u"pg_form_save"_s, ours, floor);
}

// Runs the event loop until `done` holds.
void serveUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The book's connection lost to a restart and made again, the list read again.
double reconnectSeconds(TestServer &server, const ListQuery &all)
{
    Db db;
    db.open(server.uri());
    GridModel model;
    model.setTableName(u"Contract"_s);
    model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
    model.open(db, all);
    const int rows = model.rowCount();
    ServerLink link(db);
    link.start();
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        server.goAway();
        serveUntil([&] { return link.isDown(); });
        // A second away, as a quick restart.
        QElapsedTimer away;
        away.start();
        serveUntil([&] { return away.elapsed() >= 1000; });
        bool back = false;
        QObject::connect(&link, &ServerLink::restored, &link, [&] { back = true; }, Qt::SingleShotConnection);
        QElapsedTimer timer;
        server.comeBack();
        timer.start();
        serveUntil([&] { return back; });
        model.reopen();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (model.rowCount() != rows)
            bench::fail(u"pg_reconnect: %1 rows read again of %2"_s.arg(model.rowCount()).arg(rows));
        best = i == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}
} // namespace

namespace {
void copyLargeFile()
{
    constexpr qint64 kSize = qint64(256) << 20;
    QTemporaryDir dir;
    const QString source = dir.filePath(u"large.vsk"_s);
    {
        Db db;
        db.open(source, Db::Mode::ReadWriteCreate);
        createSchema(db);
        Transaction tx(db);
        const std::unique_ptr<DbBlobWriter> writer = db.insertBlobRow(
            {u"Attachment"_s, u"ID"_s, {u"ContID"_s}, {u"c"_s}, u"AttAttach"_s, kSize});
        QByteArray piece(1 << 20, 'v');
        for (qint64 offset = 0; offset < kSize; offset += piece.size())
            writer->write(piece.constData(), piece.size());
        writer->finish();
        tx.commit();
    }
    bench::trimMemory();
    const double before = bench::rssMB();
    TestServer server;
    const CopyBookRun up = copyBook({source, server.uri()});
    if (up.code != 0)
        bench::fail(u"pg_copy_large_file: "_s + up.err);
    const CopyBookRun down = copyBook({server.uri(), dir.filePath(u"back.vsk"_s)});
    if (down.code != 0)
        bench::fail(u"pg_copy_large_file: "_s + down.err);
    bench::printMemory(u"pg_copy_large_file"_s, bench::peakRssMB(), before);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!TestServer::available()) {
        for (const QString &name :
             {u"pg_list_all"_s, u"pg_concurrent_saves"_s, u"pg_form_save"_s, u"pg_reconnect"_s, u"pg_copy_large_file"_s})
            bench::printSkipped(name, u"no PostgreSQL server: scripts/bench starts one when "
                                      "/usr/lib/postgresql/15/bin holds its programs"_s);
        return 0;
    }
    // First: the peak of the process is this figure's.
    try {
        copyLargeFile();
    } catch (const DbError &e) {
        bench::fail(u"pg_copy_large_file: "_s + e.message());
    }
    try {
        concurrentSaves();
    } catch (const DbError &e) {
        bench::fail(u"pg_concurrent_saves: "_s + e.message());
    }
    const QString book = bench::bookPath();
    const ListQuery all = RecordLists::allContracts(100);
    try {
        TestServer server;
        const CopyBookRun copied = copyBook({book, server.uri()});
        if (copied.code != 0)
            bench::fail(u"pg_list_all: "_s + copied.err);
        PgConnection conn = server.connect();
        // Fresh statistics, as a server's autovacuum would have them.
        conn.exec(u"ANALYZE"_s);

        Db db;
        db.open(server.uri());
        GridModel model;
        model.setTableName(u"Contract"_s);
        model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
        qsizetype rows = 0;
        const double best = bench::bestOf3([&] { rows = model.open(db, all); });
        if (rows < 1000)
            bench::fail(u"pg_list_all: only %1 rows"_s.arg(rows));

        const QStringList psql = {u"psql"_s, u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-o"_s, u"/dev/null"_s, u"-d"_s,
            server.conninfo(), u"-c"_s, bench::inlineValues(all.sql, all.values)};
        double floor = bench::processSeconds(psql);
        for (int i = 0; i < 2; ++i)
            floor = std::min(floor, bench::processSeconds(psql));
        bench::printTime(u"pg_list_all"_s, best, floor);
        // One fresh connection and the list statement.
        bench::printTime(u"pg_reconnect"_s, reconnectSeconds(server, all), floor);
        formSaves(server);
    } catch (const DbError &e) {
        bench::fail(u"pg_list_all, pg_reconnect, pg_form_save: "_s + e.message());
    }
    return 0;
}
