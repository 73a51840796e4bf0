// Opening a contract book kept on a server: the connect command, the
// remembered address, the server's rights as the book's read-only state.

#include "ScriptedBookDialogs.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "app/Settings.h"
#include "data/books/BookFiles.h"
#include "data/books/CommandLineBook.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/server/ServerAddress.h"
#include "data/server/ServerPasswords.h"
#include "data/books/Schema.h"
#include "support/ScriptedPrompts.h"
#include "support/TestServer.h"

#include <QUrl>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
Db &bookDb() { return DataModule::instance().bookDb(); }

// The test server's database as the dialog would be filled in.
ServerBookChoice answerFor(const TestServer &server)
{
    ServerBookChoice c = serverChoiceOf(server.conninfo());
    c.accepted = true;
    return c;
}

int contracts(const TestServer &server)
{
    PgConnection conn = server.connect();
    return conn.scalar(u"SELECT count(*) FROM contract"_s).toInt();
}
} // namespace

class TestServerBookOpen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addressOfChoice_data();
    void addressOfChoice();
    void emptyDatabaseGetsBookWhenAsked_data();
    void emptyDatabaseGetsBookWhenAsked();
    void existingBookOpensAndIsRemembered();
    void roleWithoutWriteRightsReadsOnly();
    void unreachableServerReported();
    void commandLinePasswordWarnedOnce();
    void commandLinePasswordTakenOut_data();
    void commandLinePasswordTakenOut();
    void startDialogConnectsToServer_data();
    void startDialogConnectsToServer();

private:
    QTemporaryDir m_dir;
};

void TestServerBookOpen::init()
{
    qputenv("VESKCONT_APPDIR", m_dir.path().toUtf8());
    AppEnv::setAppDir(m_dir.path());
    appState().currentFile.clear();
}

void TestServerBookOpen::cleanup()
{
    bookDb().close();
    DataModule::instance().spareDb().close();
}

void TestServerBookOpen::addressOfChoice_data()
{
    QTest::addColumn<ServerBookChoice>("choice");
    QTest::addColumn<QString>("address");
    ServerBookChoice plain;
    plain.host = u"db.example"_s;
    plain.port = u"5432"_s;
    plain.database = u"合同"_s;
    plain.user = u"zhang"_s;
    plain.sslMode = u"require"_s;
    plain.password = u"secret"_s;
    QTest::newRow("plain, password left out")
        << plain << u"host=db.example port=5432 dbname=合同 user=zhang sslmode=require"_s;
    ServerBookChoice quoted;
    quoted.database = u"my book's"_s;
    quoted.user = u"a\\b"_s;
    QTest::newRow("quoted") << quoted << u"dbname='my book\\'s' user='a\\\\b'"_s;
    ServerBookChoice service;
    service.service = u"office"_s;
    QTest::newRow("service only") << service << u"service=office"_s;
}

void TestServerBookOpen::addressOfChoice()
{
    QFETCH(ServerBookChoice, choice);
    QFETCH(QString, address);
    QCOMPARE(serverAddressOf(choice), address);
    QVERIFY(ServerAddress::isServerAddress(address));
    // Read back, every field but the password is what was typed.
    const ServerBookChoice back = serverChoiceOf(address);
    QCOMPARE(back.host, choice.host);
    QCOMPARE(back.database, choice.database);
    QCOMPARE(back.user, choice.user);
    QCOMPARE(back.service, choice.service);
    QVERIFY(back.password.isEmpty());
}

void TestServerBookOpen::emptyDatabaseGetsBookWhenAsked_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestServerBookOpen::emptyDatabaseGetsBookWhenAsked()
{
    VESK_REQUIRE_SERVER();
    QFETCH(bool, agree);
    TestServer server;
    ScriptedPrompts user;
    user.answer(agree);
    ScriptedBookDialogs dialogs;
    ServerBookChoice choice = answerFor(server);
    choice.password = u"typed-secret"_s;
    dialogs.servers = {choice};
    QVERIFY2(connectServerCommand(dialogs) == agree, qPrintable(user.texts().join(u'|')));
    QCOMPARE(dialogs.calls, QStringList{u"TFServer"_s});
    // Nothing was open: the dialog starts from a local server.
    QCOMPARE(dialogs.serverInitials.first().host, u"localhost"_s);
    QCOMPARE(user.shown.first().kind, u"askYesNo"_s);
    QCOMPARE(user.shown.first().text,
             u"服务器数据库“%1”中还没有合同账本。是否在其中新建一个？"_s.arg(server.name()));
    PgConnection conn = server.connect();
    QCOMPARE(conn.tableExists(u"Contract"_s), agree);
    if (!agree) {
        QVERIFY(!bookDb().isOpen());
        QVERIFY(appState().currentFile.isEmpty());
        return;
    }
    QVERIFY(bookDb().isServer());
    QCOMPARE(bookDb().scalar(u"SELECT count(*) FROM DICT"_s).toInt(), 28);
    QCOMPARE(appState().currentFile, serverAddressOf(choice));
    QVERIFY(!appState().currentFile.contains(u"typed-secret"_s));
    QCOMPARE(DataModule::instance().caption(), server.name() + u" - 青杉合同管理"_s);
    QCOMPARE(user.shown.size(), 1);
}

void TestServerBookOpen::existingBookOpensAndIsRemembered()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
        db.exec(u"INSERT INTO Contract(ID, ContName) VALUES('K1', '采购合同')"_s);
    }
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.servers = {answerFor(server)};
    QVERIFY(connectServerCommand(dialogs));
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(bookDb().scalar(u"SELECT ContName FROM Contract"_s).toString(), u"采购合同"_s);
    QVERIFY(!bookDb().isReadOnly());

    // The next connect starts from the book open now; the next start opens it again.
    const QString address = appState().currentFile;
    dialogs.servers = {};
    QVERIFY(!connectServerCommand(dialogs));
    QCOMPARE(dialogs.serverInitials.last().database, server.name());
    bookDb().close();
    QVERIFY(openStartupFile(address, dialogs));
    QVERIFY(bookDb().isServer());
    QCOMPARE(contracts(server), 1);
}

void TestServerBookOpen::roleWithoutWriteRightsReadsOnly()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    const QString role = server.name() + u"_reader"_s;
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
        PgConnection admin = server.connect();
        admin.exec(u"CREATE ROLE "_s + role + u" LOGIN"_s);
        admin.exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO "_s + role);
    }
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    ServerBookChoice reader = answerFor(server);
    reader.user = role;
    dialogs.servers = {reader};
    QVERIFY(connectServerCommand(dialogs));
    QVERIFY(bookDb().isReadOnly());
    QCOMPARE(user.texts(),
             QStringList{u"服务器账本“%1”只能查看，不能保存修改：您的数据库用户没有修改合同的权限。"_s.arg(server.name())});
    QVERIFY_THROWS_EXCEPTION(DbError, bookDb().exec(u"INSERT INTO Contract(ID) VALUES('X')"_s));
    bookDb().close();
    DataModule::instance().spareDb().close();
    PgConnection admin = server.connect();
    admin.exec(u"DROP OWNED BY "_s + role);
    admin.exec(u"DROP ROLE "_s + role);
}

void TestServerBookOpen::unreachableServerReported()
{
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    ServerBookChoice nowhere;
    nowhere.accepted = true;
    nowhere.host = m_dir.path(); // a folder without a server's socket
    nowhere.port = u"1"_s;
    nowhere.database = u"book"_s;
    nowhere.password = u"never-shown"_s;
    dialogs.servers = {nowhere};
    QVERIFY(!connectServerCommand(dialogs));
    QCOMPARE(user.shown.size(), 1);
    QVERIFY2(user.shown.first().text.startsWith(u"无法连接服务器账本。"_s), qPrintable(user.shown.first().text));
    QVERIFY(!user.shown.first().text.contains(u"never-shown"_s));
    QVERIFY(!bookDb().isOpen());
}

void TestServerBookOpen::commandLinePasswordWarnedOnce()
{
    QString said;
    QTextStream err(&said);
    QCOMPARE(commandLineBook(u"/books/a.vsk"_s, err), u"/books/a.vsk"_s);
    QCOMPARE(commandLineBook(u"host=db.example dbname=book"_s, err), u"host=db.example dbname=book"_s);
    QVERIFY(said.isEmpty());
    // Written back as libpq lists its settings.
    QCOMPARE(commandLineBook(u"host=db.example dbname=book password=one"_s, err), u"dbname=book host=db.example"_s);
    QCOMPARE(said,
             u"命令行中的密码会被这台电脑的其他用户看到（进程列表、命令历史）。"
             "请把服务器账本的密码写在 ~/.pgpass 中（权限 0600），命令行中不要写密码。\n"_s);
    QCOMPARE(ServerPasswords::remembered(u"dbname=book host=db.example"_s), u"one"_s);
    // Said once a run.
    QCOMPARE(commandLineBook(u"postgresql://anna:two@db.example/book"_s, err),
             u"user=anna dbname=book host=db.example"_s);
    QCOMPARE(said.count(u"~/.pgpass"_s), 1);
    QCOMPARE(ServerPasswords::remembered(u"user=anna dbname=book host=db.example"_s), u"two"_s);
    ServerPasswords::remember(u"dbname=book host=db.example"_s, QString());
    ServerPasswords::remember(u"user=anna dbname=book host=db.example"_s, QString());
}

void TestServerBookOpen::commandLinePasswordTakenOut_data()
{
    QTest::addColumn<bool>("uri");
    QTest::newRow("key=value settings") << false;
    QTest::newRow("postgresql:// URI") << true;
}

void TestServerBookOpen::commandLinePasswordTakenOut()
{
    VESK_REQUIRE_SERVER();
    QFETCH(bool, uri);
    TestServer server;
    const QString role = server.name() + u"_pw"_s;
    const QString secret = u"s3cret w0rd"_s;
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
        PgConnection admin = server.connect();
        // A role that must give its password (scripts/pg-cluster's rule).
        admin.exec(u"CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE vesk_password_login"_s.arg(role, secret));
        admin.exec(u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "_s + role);
    }
    QString address = server.conninfo() + u" user=%1 password='%2'"_s.arg(role, secret);
    if (uri) {
        // The test server's URI with this role and its password before "@".
        const QString plain = server.uri();
        address = u"postgresql://%1:%2"_s.arg(role, QString::fromLatin1(QUrl::toPercentEncoding(secret)))
            + plain.mid(plain.indexOf(u'@'));
    }
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    QVERIFY(openStartupFile(address, dialogs));
    QVERIFY(bookDb().isServer());
    QVERIFY(!bookDb().isReadOnly());
    // Kept, shown and remembered without it; the connection had it.
    const QString kept = appState().currentFile;
    QVERIFY2(!kept.contains(u"s3cret"_s) && !kept.contains(u"password"_s), qPrintable(kept));
    QCOMPARE(bookDb().path(), kept);
    QVERIFY2(kept.contains(u"user="_s + role), qPrintable(kept));
    QCOMPARE(ServerPasswords::remembered(kept), secret);
    QVERIFY(saveRememberedFile(kept));
    QCOMPARE(readRememberedFile(), kept);
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(bookDb().scalar(u"SELECT current_user"_s).toString(), role);
    bookDb().close();
    DataModule::instance().spareDb().close();
    ServerPasswords::remember(kept, QString());
    PgConnection admin = server.connect();
    admin.exec(u"DROP OWNED BY "_s + role);
    admin.exec(u"DROP ROLE "_s + role);
}

void TestServerBookOpen::startDialogConnectsToServer_data()
{
    QTest::addColumn<bool>("connect");
    QTest::newRow("connected") << true;
    QTest::newRow("connect dialog cancelled") << false;
}

void TestServerBookOpen::startDialogConnectsToServer()
{
    VESK_REQUIRE_SERVER();
    QFETCH(bool, connect);
    TestServer server;
    {
        Db db;
        db.open(server.conninfo());
        createSchema(db);
    }
    // No book to open: the start dialog comes first.
    QVERIFY(saveRememberedFile(QString()));
    ScriptedPrompts user;
    ScriptedBookDialogs dialogs;
    dialogs.opens = {OpenChoice{OpenChoice::ConnectServer, {}}};
    if (connect)
        dialogs.servers = {answerFor(server)};
    // Cancelled, the start dialog comes back (and is left here).
    QCOMPARE(chooseDataFile(dialogs), connect);
    QCOMPARE(dialogs.calls, connect ? QStringList({u"TFOpen"_s, u"TFServer"_s})
                                    : QStringList({u"TFOpen"_s, u"TFServer"_s, u"TFOpen"_s}));
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(bookDb().isServer(), connect);
    if (connect) {
        QCOMPARE(appState().currentFile, serverAddressOf(answerFor(server)));
        QCOMPARE(DataModule::instance().caption(), server.name() + u" - 青杉合同管理"_s);
    }
}

QTEST_GUILESS_MAIN(TestServerBookOpen)
#include "tst_serverbookopen.moc"
