// Other users' changes to a server book: a second connection writes, the
// watched book hears of it; its own writes stay unannounced.

#include "data/server/BookChanges.h"
#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/books/Schema.h"
#include "support/TestServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Tables = QSet<QString>;

const QStringList kBookTables = {u"contract"_s, u"trade"_s, u"attachment"_s, u"classrecord"_s,
                                 u"classview"_s, u"dict"_s, u"viewcfg"_s, u"veskpayplan"_s, u"veskbookstate"_s};

int announcingTables(PgConnection &conn)
{
    return conn.scalar(u"SELECT count(*) FROM pg_trigger WHERE tgname = 'vesk_book_changed'"_s).toInt();
}

void dropAnnouncements(PgConnection &conn)
{
    for (const QString &t : kBookTables)
        conn.exec(u"DROP TRIGGER vesk_book_changed ON %1"_s.arg(t));
    conn.exec(u"DROP FUNCTION vesk_book_changed()"_s);
}

// The tables of the first `changed` after `spy` was made.
Tables firstChange(QSignalSpy &spy)
{
    if (spy.isEmpty() && !spy.wait(10000))
        return {u"(nothing)"_s};
    return spy.first().first().value<Tables>();
}

// Starts `changes` and waits for its listening connection.
bool listens(BookChanges &changes)
{
    QSignalSpy up(&changes, &BookChanges::listening);
    changes.start();
    return up.wait() && changes.isListening();
}

// A server role of this test's own, dropped at the end.
struct TestRole {
    QString name;
    PgConnection &owner;
    TestRole(PgConnection &conn, const QString &grants) : owner(conn)
    {
        name = u"vesk_role_%1"_s.arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        owner.exec(u"CREATE ROLE %1 LOGIN"_s.arg(name));
        owner.exec(u"GRANT %1 ON ALL TABLES IN SCHEMA public TO %2"_s.arg(grants, name));
    }
    ~TestRole()
    {
        try {
            owner.exec(u"DROP OWNED BY %1"_s.arg(name));
            owner.exec(u"DROP ROLE %1"_s.arg(name));
        } catch (const DbError &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    }
};

} // namespace

class TestBookChanges : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void othersWritesAreAnnounced_data();
    void othersWritesAreAnnounced();
    void ownWritesAreNotAnnounced();
    void aTableMadeLaterAnnouncesToo();
    void openedBookGetsItsTriggers();
    void roleWithoutTriggerRightsFollowsNothing_data();
    void roleWithoutTriggerRightsFollowsNothing();
    void lostConnectionIsMadeAgain();
    void firstListenAnnouncesEverything();
    void fileBookIsNotFollowed();

private:
    std::unique_ptr<TestServer> m_server;
    Db m_book;  // the watched book connection
    Db m_other; // another user
};

void TestBookChanges::init()
{
    VESK_REQUIRE_SERVER();
    m_server = std::make_unique<TestServer>();
    m_other.open(m_server->uri(), Db::Mode::ReadWriteCreate);
    createSchema(m_other);
    m_book.open(m_server->uri());
}

void TestBookChanges::cleanup()
{
    m_book.close();
    m_other.close();
    m_server.reset();
}

void TestBookChanges::othersWritesAreAnnounced_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<Tables>("tables");
    QTest::newRow("contract") << QStringList{u"INSERT INTO Contract (ID, ContName) VALUES ('C1', '甲')"_s}
                              << Tables{u"contract"_s};
    QTest::newRow("group and link") << QStringList{u"INSERT INTO ClassView (ID, PID, ClassSort, Caption) "
                                                   "VALUES (900, 0, 1, '北京')"_s,
                                                   u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (900, 'C1')"_s}
                                    << Tables{u"classview"_s, u"classrecord"_s};
    // One transaction, several statements and tables: one signal.
    QTest::newRow("burst") << QStringList{u"BEGIN"_s,
                                          u"INSERT INTO Contract (ID, ContName) VALUES ('C2', '乙')"_s,
                                          u"INSERT INTO Trade (ContID, TrFact) VALUES ('C2', 1)"_s,
                                          u"UPDATE Contract SET ContName = '丙' WHERE ID = 'C2'"_s,
                                          u"INSERT INTO Attachment (ContID, AttTitle) VALUES ('C2', '扫描件')"_s,
                                          u"COMMIT"_s}
                           << Tables{u"contract"_s, u"trade"_s, u"attachment"_s};
    QTest::newRow("delete of nothing") << QStringList{u"DELETE FROM DICT WHERE ID = -1"_s} << Tables{u"dict"_s};
    QTest::newRow("settings") << QStringList{u"UPDATE VIEWCFG SET DisplayWidth = 80 WHERE ID = 1"_s}
                              << Tables{u"viewcfg"_s};
}

void TestBookChanges::othersWritesAreAnnounced()
{
    QFETCH(QStringList, statements);
    QFETCH(Tables, tables);
    BookChanges changes(m_book);
    QVERIFY(listens(changes));
    QSignalSpy spy(&changes, &BookChanges::changed);
    for (const QString &sql : statements)
        m_other.exec(sql);
    QCOMPARE(firstChange(spy), tables);
    QCOMPARE(spy.size(), 1);
    // Rolled back, nothing was changed: nothing is said.
    m_other.exec(u"BEGIN"_s);
    m_other.exec(u"DELETE FROM Contract"_s);
    m_other.exec(u"ROLLBACK"_s);
    m_other.exec(u"DELETE FROM Trade WHERE ID = -1"_s);
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.last().first().value<Tables>(), Tables{u"trade"_s});
}

void TestBookChanges::ownWritesAreNotAnnounced()
{
    BookChanges changes(m_book);
    QVERIFY(listens(changes));
    QSignalSpy spy(&changes, &BookChanges::changed);
    m_book.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('OWN', '自己的')"_s);
    m_book.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption) VALUES (700, 0, 1, '自己的')"_s);
    // Sent after the book's own, so it comes after them: had they been taken,
    // they would be in this signal or one before it.
    m_other.exec(u"INSERT INTO Trade (ContID, TrFact) VALUES ('OWN', 2)"_s);
    QCOMPARE(firstChange(spy), Tables{u"trade"_s});
    QCOMPARE(spy.size(), 1);
}

void TestBookChanges::aTableMadeLaterAnnouncesToo()
{
    BookChanges changes(m_book);
    QVERIFY(listens(changes));
    QSignalSpy spy(&changes, &BookChanges::changed);
    // A table of ours that a later version adds, made by the owner here.
    createBookTable(m_other, u"CREATE TABLE IF NOT EXISTS VeskNote (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "ContID NVARCHAR(50) NOT NULL, NoteDate DATE)"_s);
    QCOMPARE(announcingTables(*m_other.server()), kBookTables.size() + 1);
    m_other.exec(u"INSERT INTO VeskNote (ContID) VALUES ('C1')"_s);
    QCOMPARE(firstChange(spy), Tables{u"vesknote"_s});
}

void TestBookChanges::openedBookGetsItsTriggers()
{
    PgConnection &owner = *m_other.server();
    QCOMPARE(announcingTables(owner), kBookTables.size());
    // A book made before books announced their changes, with a table of ours.
    dropAnnouncements(owner);
    m_other.exec(u"CREATE TABLE VeskNote (ID integer)"_s);
    QCOMPARE(announcingTables(owner), 0);
    BookChanges changes(m_book);
    QVERIFY(listens(changes));
    QCOMPARE(announcingTables(owner), kBookTables.size() + 1);
    // Opened again: nothing is added twice.
    QVERIFY(listens(changes));
    QCOMPARE(announcingTables(owner), kBookTables.size() + 1);
    QSignalSpy spy(&changes, &BookChanges::changed);
    m_other.exec(u"INSERT INTO VeskNote VALUES (1)"_s);
    QCOMPARE(firstChange(spy), Tables{u"vesknote"_s});
}

void TestBookChanges::roleWithoutTriggerRightsFollowsNothing_data()
{
    QTest::addColumn<QString>("grants");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("reads only") << u"SELECT"_s << true;
    // May change contracts, but triggers are the tables' owner's.
    QTest::newRow("writes, owns nothing") << u"SELECT, INSERT, UPDATE, DELETE"_s << false;
}

void TestBookChanges::roleWithoutTriggerRightsFollowsNothing()
{
    QFETCH(QString, grants);
    QFETCH(bool, readOnly);
    PgConnection &owner = *m_other.server();
    dropAnnouncements(owner);
    TestRole role(owner, grants);
    Db book;
    book.open(m_server->conninfo() + u" user="_s + role.name);
    QCOMPARE(book.isReadOnly(), readOnly);
    BookChanges changes(book);
    QVERIFY(listens(changes));
    QCOMPARE(announcingTables(owner), 0);
    QCOMPARE(book.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 0);
    book.close();
}

void TestBookChanges::lostConnectionIsMadeAgain()
{
    BookChanges changes(m_book);
    QVERIFY(listens(changes));
    QSignalSpy up(&changes, &BookChanges::listening);
    QSignalSpy spy(&changes, &BookChanges::changed);
    // The server ends the listening connection (a restart, an administrator).
    const int ended = m_other
                          .scalar(u"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                  "WHERE datname = current_database() AND query LIKE 'LISTEN%'"_s)
                          .toInt();
    QCOMPARE(ended, 1);
    QTRY_VERIFY(!changes.isListening());
    // What was written meanwhile is unknown: the lists are told to read everything.
    m_other.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('GAP', '断开时')"_s);
    QVERIFY(up.wait(BookChanges::kRetryMs + 10000));
    QCOMPARE(firstChange(spy), Tables{});
    m_other.exec(u"INSERT INTO Trade (ContID, TrFact) VALUES ('GAP', 3)"_s);
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.last().first().value<Tables>(), Tables{u"trade"_s});
}

void TestBookChanges::firstListenAnnouncesEverything()
{
    // Written after the book was read, before anyone listened: no notice
    // carries it, so the first LISTEN tells the lists to read everything.
    m_other.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('EARLY', '监听之前')"_s);
    BookChanges changes(m_book);
    QSignalSpy spy(&changes, &BookChanges::changed);
    QVERIFY(listens(changes));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().value<Tables>(), Tables{});
    // Then only what others write.
    m_other.exec(u"INSERT INTO Trade (ContID, TrFact) VALUES ('EARLY', 1)"_s);
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.last().first().value<Tables>(), Tables{u"trade"_s});
}

void TestBookChanges::fileBookIsNotFollowed()
{
    Db book;
    book.open(m_server->uri());
    BookChanges changes(book);
    QVERIFY(listens(changes));
    QSignalSpy spy(&changes, &BookChanges::changed);
    QSignalSpy up(&changes, &BookChanges::listening);
    // The same connection now holds a file book: the server is let go.
    QTemporaryDir dir;
    book.open(dir.filePath(u"book.vsk"_s), Db::Mode::ReadWriteCreate);
    createSchema(book);
    changes.start();
    QVERIFY(!changes.isListening());
    m_other.exec(u"INSERT INTO Contract (ID, ContName) VALUES ('F', '文件')"_s);
    // A listener started after that write hears the next one; by then the
    // first would have reached a listener too.
    BookChanges witness(m_book);
    QSignalSpy heard(&witness, &BookChanges::changed);
    QVERIFY(listens(witness));
    m_other.exec(u"INSERT INTO Trade (ContID, TrFact) VALUES ('F', 1)"_s);
    QVERIFY(heard.wait());
    QCOMPARE(spy.size(), 0);
    QCOMPARE(up.size(), 0);
}

QTEST_GUILESS_MAIN(TestBookChanges)
#include "tst_bookchanges.moc"
