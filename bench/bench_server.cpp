// The contract list of a server book, over the 100,000-contract book copied
// to a database of the cluster scripts/pg-cluster starts (VESK_PG_TEST):
//
// pg_list_all  the all-contracts list as the program opens it on a server
//              book: the list's statement run through Db into its model
//              (every row, every column).
//              Floor: psql running the same statement, output to /dev/null.
//
// Without a server the figure is skipped.

#include "BenchUtil.h"

#include "data/Db.h"
#include "data/PgConnection.h"
#include "data/RecordLists.h"
#include "support/TestServer.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!TestServer::available()) {
        bench::printSkipped(u"pg_list_all"_s, u"no PostgreSQL server: scripts/bench starts one when "
                                              "/usr/lib/postgresql/15/bin holds its programs"_s);
        return 0;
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
    } catch (const DbError &e) {
        bench::fail(u"pg_list_all: "_s + e.message());
    }
    return 0;
}
