// The SQL functions a server book's statements call as SQLite's: in a
// schema of their own that only the program's connections search, so
// another tool on the same database keeps the server's own functions.

#include "data/books/BookFiles.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/books/Schema.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const QString kOurs = u"('book_text', 'book_contains', 'ifnull', 'max', 'min', 'total', 'round', 'date', "
                      "'datetime', 'julianday', 'typeof')"_s;

int functionsIn(PgConnection &conn, const QString &schema)
{
    return conn
        .scalar(u"SELECT count(*) FROM pg_catalog.pg_proc WHERE pronamespace = to_regnamespace(?)::oid "
                "AND proname IN "_s + kOurs,
                {schema})
        .toInt();
}

// What another tool (psql, without our search path) answers; its error otherwise.
QString psql(const TestServer &server, const QString &sql)
{
    QProcess p;
    p.start(u"psql"_s, {u"-X"_s, u"-q"_s, u"-A"_s, u"-t"_s, u"-d"_s, server.conninfo(), u"-c"_s, sql});
    if (!p.waitForFinished(60000))
        return u"timeout"_s;
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}

// Moves the functions where an earlier version of the program made them.
void moveToPublic(PgConnection &conn)
{
    conn.exec(u"DO $d$DECLARE f regprocedure; k \"char\"; BEGIN "
              "FOR f, k IN SELECT p.oid::regprocedure, p.prokind FROM pg_catalog.pg_proc p "
              "WHERE p.pronamespace = 'vesk'::regnamespace LOOP "
              "EXECUTE format('ALTER %s %s SET SCHEMA public', CASE k WHEN 'a' THEN 'AGGREGATE' ELSE 'FUNCTION' END, f); "
              "END LOOP; END$d$"_s);
    conn.exec(u"DROP SCHEMA vesk"_s);
}

} // namespace

class TestServerFunctions : public QObject {
    Q_OBJECT
private slots:
    void ourConnectionsFindOurs_data();
    void ourConnectionsFindOurs();
    void otherToolsKeepTheServers();
    void earlierBookMovedByItsOwnerOnly();
};

void TestServerFunctions::ourConnectionsFindOurs_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    // A text column or value: the server has no date(text). (An untyped
    // literal gets the server's date(timestamptz) anywhere.)
    QTest::newRow("date(text) is ours") << u"SELECT pg_typeof(date('2024-01-31'::text))::text"_s
                                        << QVariant(u"text"_s);
    QTest::newRow("date of what it cannot read") << u"SELECT date('kein Datum'::text) IS NULL"_s << QVariant(true);
    QTest::newRow("date with a modifier") << u"SELECT date('2024-01-31', '+1 day')"_s << QVariant(u"2024-02-01"_s);
    QTest::newRow("max of two") << u"SELECT max(2, 3)"_s << QVariant(qint64(3));
    QTest::newRow("min of two") << u"SELECT min('b'::text, 'a'::text)"_s << QVariant(u"a"_s);
    QTest::newRow("round to digits") << u"SELECT round(2.345::float8, 1)"_s << QVariant(2.3);
    QTest::newRow("total of no rows") << u"SELECT total(x) FROM (VALUES (1.0::float8)) v(x) WHERE false"_s
                                      << QVariant(0.0);
    QTest::newRow("typeof") << u"SELECT typeof(1)"_s << QVariant(u"integer"_s);
    QTest::newRow("book_contains, wildcard") << u"SELECT book_contains('Abc', 'a_c')"_s << QVariant(true);
    QTest::newRow("the server's own aggregate") << u"SELECT max(x) FROM (VALUES (1), (5)) v(x)"_s
                                                << QVariant(qint64(5));
}

void TestServerFunctions::ourConnectionsFindOurs()
{
    VESK_REQUIRE_SERVER();
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    TestServer server;
    Db db;
    db.open(server.conninfo());
    createSchema(db);
    QCOMPARE(db.scalar(sql), expected);
}

void TestServerFunctions::otherToolsKeepTheServers()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    PgConnection conn = server.connect();
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
    }
    QCOMPARE(functionsIn(conn, u"public"_s), 0);
    QCOMPARE(functionsIn(conn, u"vesk"_s), 14);
    // The server reads date(text) as a cast to its date type.
    QCOMPARE(psql(server, u"SELECT pg_typeof(date('2024-01-31'::text))"_s), u"date"_s);
    QVERIFY(psql(server, u"SELECT max(2, 3)"_s).contains(u"does not exist"_s));
    // The book's tables are where they were.
    QCOMPARE(psql(server, u"SELECT count(*) FROM contract"_s), u"0"_s);
}

void TestServerFunctions::earlierBookMovedByItsOwnerOnly()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    PgConnection owner = server.connect();
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
    }
    moveToPublic(owner);
    QCOMPARE(functionsIn(owner, u"public"_s), 14);
    const QString writer = server.name() + u"_writer"_s;
    owner.exec(u"CREATE ROLE %1 LOGIN"_s.arg(writer));
    owner.exec(u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "_s + writer);
    const QString asWriter = server.conninfo() + u" user="_s + writer;
    const QString ours = u"SELECT pg_typeof(date('2024-01-31'::text))::text"_s;

    // A writer works with what is there and changes nothing.
    Db book;
    QVERIFY(connectDataFile(book, asWriter));
    QVERIFY(!book.isReadOnly());
    QCOMPARE(book.scalar(ours).toString(), u"text"_s);
    QCOMPARE(functionsIn(owner, u"public"_s), 14);
    QCOMPARE(functionsIn(owner, u"vesk"_s), 0);

    // The owner moves them; everyone's statements still find them.
    QVERIFY(connectDataFile(book, server.conninfo()));
    QCOMPARE(functionsIn(owner, u"public"_s), 0);
    QCOMPARE(functionsIn(owner, u"vesk"_s), 14);
    // The server reads date(text) as a cast to its date type.
    QCOMPARE(psql(server, u"SELECT pg_typeof(date('2024-01-31'::text))"_s), u"date"_s);
    QCOMPARE(book.scalar(ours).toString(), u"text"_s);
    QVERIFY(connectDataFile(book, asWriter));
    QCOMPARE(book.scalar(ours).toString(), u"text"_s);
    QCOMPARE(book.scalar(u"SELECT count(*) FROM Contract WHERE book_contains(ContName, 'x')"_s).toInt(), 0);
    book.close();
    owner.exec(u"DROP OWNED BY "_s + writer);
    owner.exec(u"DROP ROLE "_s + writer);
}

QTEST_GUILESS_MAIN(TestServerFunctions)
#include "tst_serverfunctions.moc"
