// A server book's connection across a restart and under time limits: what
// a failed statement says (lost connection, lock wait, statement time, a
// plain refusal), and ServerLink making the book's connection again so the
// statements made before keep working.

#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/server/PgTransaction.h"
#include "data/books/Schema.h"
#include "data/ServerLink.h"
#include "support/TestServer.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestServerLink : public QObject {
    Q_OBJECT
private slots:
    void failureSays_data();
    void failureSays();
    void bookConnectedAgainAfterRestart();
    void idleConnectionNoticedGone();
    void fileBookNotWatched();
};

void TestServerLink::failureSays_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QString>("message");

    // Contract 'A' is held FOR UPDATE by another connection throughout.
    QTest::newRow("lock wait") << u"options='-c lock_timeout=1s'"_s
                               << u"UPDATE Contract SET ContName = 'x' WHERE ID = 'A'"_s << QStringList{u"55P03"_s} << false
                               << u"语句等待其他用户正在修改的记录超过 1 秒，已停止，什么也没有改变。请稍后再试。"_s;
    QTest::newRow("statement time") << u"options='-c statement_timeout=1s'"_s << u"SELECT pg_sleep(5)"_s
                                    << QStringList{u"57014"_s} << false << u"服务器执行语句超过 1 秒，已停止，什么也没有改变。"_s;
    QTest::newRow("refused") << QString() << u"INSERT INTO Contract (ID) VALUES ('A')"_s << QStringList{u"23505"_s} << false
                             << u"服务器账本的语句没有执行成功："_s;
    // The server's own code when its goodbye was read, libpq's loss of the connection otherwise.
    QTest::newRow("connection ended") << QString() << u"SELECT pg_terminate_backend(pg_backend_pid())"_s
                                      << QStringList{u"57P01"_s, u"08006"_s} << true << u"与服务器账本的连接已断开："_s;
}

void TestServerLink::failureSays()
{
    VESK_REQUIRE_SERVER();
    QFETCH(QString, setting);
    QFETCH(QString, sql);
    QFETCH(QStringList, states);
    QFETCH(bool, lost);
    QFETCH(QString, message);
    TestServer server;
    Db book;
    book.open(server.conninfo() + u' ' + setting, Db::Mode::ReadWriteCreate);
    createSchema(book);
    book.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('A', '采购合同')"_s);
    PgConnection other = server.connect();
    PgTransaction holding(other);
    other.exec(u"SELECT 1 FROM Contract WHERE ID = 'A' FOR UPDATE"_s);

    try {
        book.exec(sql);
        QFAIL("the statement ran");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        QVERIFY2(states.contains(e.sqlState()), qPrintable(e.sqlState()));
        QCOMPARE(e.connectionLost(), lost);
    }
    QCOMPARE(book.checkConnection(), !lost);
}

void TestServerLink::bookConnectedAgainAfterRestart()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    Db book;
    book.open(server.conninfo(), Db::Mode::ReadWriteCreate);
    createSchema(book);
    book.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('A', '采购合同')"_s);
    const quint64 serial = book.openSerial();
    Stmt name(book, u"SELECT ContName FROM Contract WHERE ID = ?"_s);
    ServerLink link(book);
    link.start();
    QSignalSpy lost(&link, &ServerLink::lost);
    QSignalSpy restored(&link, &ServerLink::restored);

    server.goAway();
    // Every statement meanwhile is refused as a lost connection, and said once.
    for (int i = 0; i < 3; ++i) {
        try {
            book.exec(u"UPDATE Contract SET ContName = '改过' WHERE ID = 'A'"_s);
            QFAIL("written while the server was away");
        } catch (const DbError &e) {
            QVERIFY(e.connectionLost());
        }
    }
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(link.isDown());
    QCOMPARE(restored.count(), 0);

    server.comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 20000);
    QVERIFY(!link.isDown());
    QCOMPARE(lost.count(), 1);
    // The same book: the statement made before the restart runs again.
    QCOMPARE(book.openSerial(), serial);
    name.bind(1, u"A"_s);
    QVERIFY(name.step());
    QCOMPARE(name.text(0), u"采购合同"_s);
    book.exec(u"UPDATE Contract SET ContName = '改过' WHERE ID = 'A'"_s);
    QCOMPARE(book.scalar(u"SELECT ContName FROM Contract WHERE ID = 'A'"_s).toString(), u"改过"_s);
}

void TestServerLink::idleConnectionNoticedGone()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    Db book;
    book.open(server.conninfo(), Db::Mode::ReadWriteCreate);
    ServerLink link(book);
    link.start();
    QSignalSpy lost(&link, &ServerLink::lost);
    QSignalSpy restored(&link, &ServerLink::restored);

    // No statement runs: the server's goodbye on the idle socket tells.
    server.goAway();
    QTRY_COMPARE(lost.count(), 1);
    server.comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 1, 20000);
    QCOMPARE(book.scalar(u"SELECT 1"_s).toInt(), 1);
    // The new connection is watched too.
    server.goAway();
    QTRY_COMPARE(lost.count(), 2);
    server.comeBack();
    QTRY_COMPARE_WITH_TIMEOUT(restored.count(), 2, 20000);
}

void TestServerLink::fileBookNotWatched()
{
    QTemporaryDir dir;
    Db book;
    book.open(dir.filePath(u"a.vsk"_s), Db::Mode::ReadWriteCreate);
    createSchema(book);
    ServerLink link(book);
    link.start();
    QVERIFY(book.checkConnection());
    QCOMPARE(book.connectionSocket(), -1);
    QVERIFY(!link.isDown());
}

QTEST_MAIN(TestServerLink)
#include "tst_serverlink.moc"
