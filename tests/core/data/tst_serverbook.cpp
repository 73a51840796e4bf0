#include "data/BookTables.h"
#include "data/Db.h"
#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/books/Schema.h"
#include "data/books/FilePassword.h"
#include "data/server/PgConnection.h"
#include "data/server/PgTransaction.h"
#include "data/server/ServerAddress.h"
#include "data/server/PgSqlText.h"
#include "data/server/ServerSchema.h"
#include "support/TestBook.h"
#include "support/TestServer.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QVariantList>;

// Every row of a table, in the order of its columns.
Rows fileRows(Db &db, const QString &table)
{
    Rows rows;
    Stmt st(db, u"SELECT * FROM \"%1\" ORDER BY 1"_s.arg(table));
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows << row;
    }
    return rows;
}

// Unquoted, as the stores name tables.
Rows serverRows(PgConnection &conn, const QString &table)
{
    return conn.query(u"SELECT * FROM %1 ORDER BY 1"_s.arg(table)).rows;
}

QStringList fileColumns(Db &db, const QString &table)
{
    QStringList names;
    Stmt st(db, u"SELECT name FROM pragma_table_info(?)"_s);
    st.bind(1, table);
    while (st.step())
        names << st.text(0);
    return names;
}

// A book with every kind of value: Chinese and quotes, NULL, money, a
// file with zero bytes, groups, a password, and one of our own tables.
void fillBook(TestBook &book)
{
    const QString a = book.addContract({{u"ContName"_s, u"采购合同 \"甲\" 'O''Neil' ?"_s}, {u"ContTotal"_s, 12345.67},
        {u"ContSignDate"_s, u"2024-02-29"_s}, {u"ContState"_s, u"执行中"_s},
        {u"ContFile"_s, QByteArray("\0PK\0\x01\xff", 6)}, {u"RangeEdit"_s, 0}});
    const QString b = book.addContract({{u"ContName"_s, u"空值"_s}, {u"ContTotal"_s, QVariant()}});
    Db &db = book.db;
    db.exec(u"INSERT INTO Trade (ContID, TrDate, TrFact, TrInvoice, TrRemark) VALUES (?,?,?,?,?)"_s,
        {a, u"2024-03-01"_s, 0.1, -5.5, u"第一笔"_s});
    db.exec(u"INSERT INTO Trade (ID, ContID, TrFact) VALUES (40, ?, 1e300)"_s, {b});
    db.exec(u"INSERT INTO Attachment (ContID, AttTitle, AttAttach, AttFileSize) VALUES (?,?,?,?)"_s,
        {a, u"扫描件"_s, QByteArray("\0\0\0abc\0", 7), u"7"_s});
    // More files than a server hands over at once.
    for (int i = 0; i < 20; ++i)
        db.exec(u"INSERT INTO Attachment (ContID, AttTitle, AttAttach) VALUES (?, ?, ?)"_s,
            {b, u"附件%1"_s.arg(i), QByteArray(i * 100, char(i))});
    db.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption) VALUES (5, 0, 1, ?)"_s, {u"北京"_s});
    db.exec(u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (5, ?)"_s, {a});
    db.exec(
        u"INSERT INTO SysUser (Name, Pword, Phint) VALUES ('admin', ?, ?)"_s, {hashPassword(u"芝麻开门"_s), u"提示"_s});
    db.exec(u"DELETE FROM DICT WHERE ID = 3"_s); // a gap in the IDs
    db.exec(u"CREATE TABLE VeskPayPlan (ID INTEGER PRIMARY KEY AUTOINCREMENT, ContID NVARCHAR(50) NOT NULL, "
            "PlanDate DATE, PlanAmount FLOAT, PlanRemark NVARCHAR(250))"_s);
    db.exec(u"INSERT INTO VeskPayPlan (ContID, PlanDate, PlanAmount, PlanRemark) VALUES (?, '2024-06-30', 500, ?)"_s,
        {a, u"尾款"_s});
}

QStringList copiedTables() { return bookTableNames() << u"VeskPayPlan"_s; }

} // namespace

class TestServerBook : public QObject {
    Q_OBJECT
private slots:
    void placeholders_data();
    void placeholders();
    void displayHidesPassword_data();
    void displayHidesPassword();
    void failedConnectionHidesPassword();
    void misuse_data();
    void misuse();
    void valuesRoundTrip();
    void transactionRollsBack();
    void schemaMatchesFileBook();
    void functionsAnswerAsSqlite_data();
    void functionsAnswerAsSqlite();
    void copyFileToServerAndBack();
    void olderBookArrivesAsUtf8();
    void refusesBookInTarget();
    void failedCopyLeavesNoTarget();
    void copyCarriesLargeFile_data();
    void copyCarriesLargeFile();
};

void TestServerBook::placeholders_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("several") << u"SELECT a FROM t WHERE b = ? AND c < ?"_s
                             << u"SELECT a FROM t WHERE b = $1 AND c < $2"_s;
    QTest::newRow("in a string") << u"SELECT '?', ? FROM t"_s << u"SELECT '?', $1 FROM t"_s;
    QTest::newRow("doubled quote") << u"SELECT 'it''s ?', ? WHERE x = 'a?''?'"_s
                                   << u"SELECT 'it''s ?', $1 WHERE x = 'a?''?'"_s;
    QTest::newRow("quoted name") << u"SELECT \"a?b\" FROM \"T\" WHERE \"c\"\"?\" = ?"_s
                                 << u"SELECT \"a?b\" FROM \"T\" WHERE \"c\"\"?\" = $1"_s;
    QTest::newRow("comments") << u"SELECT ? -- why ?\n, /* ? */ ?"_s << u"SELECT $1 -- why ?\n, /* ? */ $2"_s;
    QTest::newRow("none") << u"SELECT 1"_s << u"SELECT 1"_s;
    QTest::newRow("unclosed string") << u"SELECT ?, 'a?"_s << u"SELECT $1, 'a?"_s;
    QTest::newRow("escape string") << u"SELECT E'it\\'s ?', e'\\\\', ?"_s
                                   << u"SELECT E'it\\'s ?', e'\\\\', $1"_s;
    QTest::newRow("backslash in a plain string") << u"SELECT 'a\\', ?, 'b'"_s << u"SELECT 'a\\', $1, 'b'"_s;
    QTest::newRow("name ending in e") << u"SELECT somee'?', ?"_s << u"SELECT somee'?', $1"_s;
    QTest::newRow("dollar quoted") << u"SELECT $$ ? ' $$, ?"_s << u"SELECT $$ ? ' $$, $1"_s;
    QTest::newRow("tagged body") << u"DO $f$BEGIN PERFORM '?'; $$ ? $$; END$f$; SELECT ?"_s
                                 << u"DO $f$BEGIN PERFORM '?'; $$ ? $$; END$f$; SELECT $1"_s;
    QTest::newRow("dollar in a name") << u"SELECT a$b$, ?"_s << u"SELECT a$b$, $1"_s;
    QTest::newRow("nested comments") << u"SELECT /* a /* ? */ ? */ ?"_s << u"SELECT /* a /* ? */ ? */ $1"_s;
    QTest::newRow("comment at the end") << u"SELECT ? -- ?"_s << u"SELECT $1 -- ?"_s;
    // Both kinds of book run the NULL order each statement writes.
    QTest::newRow("order as written") << u"SELECT a FROM t ORDER BY a, b DESC LIMIT ?"_s
                                      << u"SELECT a FROM t ORDER BY a, b DESC LIMIT $1"_s;
}

void TestServerBook::placeholders()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(PgSqlText::translate(sql), expected);
}

void TestServerBook::displayHidesPassword_data()
{
    QTest::addColumn<QString>("conninfo");
    QTest::addColumn<QString>("shown");
    QTest::newRow("uri") << u"postgresql://anna:s3cret@db.example/book"_s << u"db.example"_s;
    QTest::newRow("uri query") << u"postgres://anna@db.example/book?password=s3cret&sslmode=require"_s
                               << u"sslmode=require"_s;
    QTest::newRow("key=value") << u"host=db.example password='s3cret' dbname=book"_s << u"dbname=book"_s;
    QTest::newRow("unreadable") << u"postgresql://anna:s3cret%zz@db.example/book"_s << u"无法识别"_s;
}

void TestServerBook::displayHidesPassword()
{
    QFETCH(QString, conninfo);
    QFETCH(QString, shown);
    const QString display = ServerAddress::displayName(conninfo);
    QVERIFY2(display.contains(shown), qPrintable(display));
    QVERIFY2(!display.contains(u"s3cret"_s), qPrintable(display));
}

void TestServerBook::failedConnectionHidesPassword()
{
    // Sockets in a folder that does not exist: refused at once, no network.
    for (const QString &conninfo : {u"host=/nonexistent/vesk user=anna password=s3cret dbname=book"_s,
             u"postgresql://anna:s3cret@/book?host=/nonexistent/vesk"_s, u"postgresql://anna:s3cret%zz@/book"_s}) {
        try {
            PgConnection conn(conninfo);
            QFAIL("connected to a server that does not exist");
        } catch (const DbError &e) {
            QVERIFY2(e.message().startsWith(u"无法连接服务器账本"_s), qPrintable(e.message()));
            QVERIFY2(!e.message().contains(u"s3cret"_s), qPrintable(e.message()));
        }
    }
}

void TestServerBook::misuse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("one book") << QStringList{u"a.vsk"_s} << u"用法：veskcont copy-book"_s;
    QTest::newRow("three books") << QStringList{u"a.vsk"_s, u"b.vsk"_s, u"c.vsk"_s} << u"用法：veskcont copy-book"_s;
    QTest::newRow("unknown option") << QStringList{u"a.vsk"_s, u"b.vsk"_s, u"--force"_s} << u"不认识的选项“--force”"_s;
}

void TestServerBook::misuse()
{
    QFETCH(QStringList, args);
    QFETCH(QString, errorStart);
    const CopyBookRun r = copyBook(args);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.startsWith(errorStart), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestServerBook::valuesRoundTrip()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    PgConnection conn = server.connect();
    conn.exec(u"CREATE TABLE t (id integer, s text, d double precision, b bytea, n text)"_s);
    const QString text = u"引号 \"双\" 'single' ?  $1 \\ 合同"_s;
    const QByteArray bytes("\0\x01\xff\0z", 5);
    conn.exec(u"INSERT INTO t VALUES (?, ?, ?, ?, ?)"_s, {7, text, 0.1 + 0.2, bytes, QVariant()});
    QCOMPARE(conn.changes(), 1);
    const PgRows rows = conn.query(u"SELECT id, s, d, b, n, '?' FROM t WHERE s = ?"_s, {text});
    QCOMPARE(rows.columns, (QStringList{u"id"_s, u"s"_s, u"d"_s, u"b"_s, u"n"_s, u"?column?"_s}));
    QCOMPARE(rows.rows.size(), 1);
    const QVariantList &row = rows.rows.first();
    QCOMPARE(row.at(0), QVariant(qint64(7)));
    QCOMPARE(row.at(1), QVariant(text));
    QVERIFY(row.at(2).toDouble() == 0.1 + 0.2); // exact: all 17 digits travel
    QCOMPARE(row.at(3), QVariant(bytes));
    QVERIFY(!row.at(4).isValid());
    QCOMPARE(row.at(5), QVariant(u"?"_s));
    QVERIFY(!conn.scalar(u"SELECT s FROM t WHERE id = ?"_s, {8}).isValid());
    QCOMPARE(conn.scalar(u"SELECT length(b) FROM t"_s).toInt(), 5);

    // A failure names what failed and carries the server's words.
    try {
        conn.exec(u"INSERT INTO nosuchtable VALUES (?)"_s, {1});
        QFAIL("inserted into a missing table");
    } catch (const DbError &e) {
        QVERIFY2(e.message().startsWith(u"服务器账本的语句没有执行成功："_s), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"nosuchtable"_s), qPrintable(e.message()));
    }
}

void TestServerBook::transactionRollsBack()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    PgConnection conn = server.connect();
    conn.exec(u"CREATE TABLE t (v integer)"_s);
    {
        PgTransaction tx(conn);
        conn.exec(u"INSERT INTO t VALUES (1)"_s);
        {
            PgTransaction inner(conn); // a savepoint, undone alone
            conn.exec(u"INSERT INTO t VALUES (2)"_s);
        }
        tx.commit();
    }
    {
        PgTransaction tx(conn);
        conn.exec(u"INSERT INTO t VALUES (3)"_s);
        QVERIFY_THROWS_EXCEPTION(DbError, conn.exec(u"INSERT INTO t VALUES ('x')"_s));
        // A COMMIT would quietly roll back here: refused instead.
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
    }
    QVERIFY(!conn.inTransaction());
    QCOMPARE(conn.scalar(u"SELECT string_agg(v::text, ',') FROM t"_s).toString(), u"1"_s);
}

void TestServerBook::schemaMatchesFileBook()
{
    VESK_REQUIRE_SERVER();
    TestServer server;
    PgConnection conn = server.connect();
    createServerSchema(conn);
    TestBook book;
    QStringList tables;
    for (const QVariantList &r : conn.query(u"SELECT tablename FROM pg_tables WHERE schemaname = current_schema() "
                                            "ORDER BY tablename"_s)
                                     .rows)
        tables << r.first().toString();
    // Names as the server folds the stores' unquoted names; our own tables
    // come with the book, since only its owner may make them.
    QStringList expected = bookTableNames();
    for (const OwnBookTable &own : ownBookTables())
        expected << own.name;
    for (QString &t : expected)
        t = t.toLower();
    expected.sort();
    QCOMPARE(tables, expected);
    QStringList names = bookTableNames();
    for (const QString &t : bookTableNames()) {
        const PgRows rows = conn.query(u"SELECT * FROM %1 ORDER BY 1"_s.arg(t));
        QStringList columns = fileColumns(book.db, t);
        names += columns;
        for (QString &c : columns)
            c = c.toLower();
        QCOMPARE(rows.columns, columns);
        QCOMPARE(rows.rows, fileRows(book.db, t));
    }
    // No name of the book is a word the server keeps for itself, so none
    // needs quoting in a statement.
    QStringList lowered;
    for (const QString &n : names)
        lowered << n.toLower();
    QStringList keywords;
    for (const QVariantList &r : conn.query(u"SELECT word FROM pg_get_keywords() WHERE catcode <> 'U' AND word = ANY "
                                            "(string_to_array(?, ','))"_s,
                                     {lowered.join(u',')})
                                     .rows)
        keywords << r.first().toString();
    QCOMPARE(keywords, QStringList());
    QVERIFY(conn.scalar(u"SELECT count(*) FROM pg_get_keywords() WHERE word IN ('check', 'user', 'order')"_s).toInt()
        == 3);
    // Only the types a file book's values come back as.
    QStringList types;
    for (const QVariantList &r : conn.query(u"SELECT DISTINCT data_type FROM information_schema.columns WHERE "
                                            "table_schema = current_schema() ORDER BY 1"_s)
                                     .rows)
        types << r.first().toString();
    QCOMPARE(types, (QStringList{u"bytea"_s, u"double precision"_s, u"integer"_s, u"text"_s}));
    // The link indexes (and our own tables' own), and IDs that continue after the seed rows.
    QCOMPARE(
        conn.scalar(u"SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname LIKE 'idx%'"_s)
            .toInt(),
        3 + 1);
    conn.exec(u"INSERT INTO DICT (Content) VALUES (?)"_s, {u"新"_s});
    QCOMPARE(conn.scalar(u"SELECT max(ID) FROM DICT"_s), book.db.scalar(u"SELECT max(ID) + 1 FROM DICT"_s));
}

void TestServerBook::functionsAnswerAsSqlite_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("book_text") << u"SELECT book_text(?)"_s << QVariantList{u"合同"_s};
    QTest::newRow("book_text of a number") << u"SELECT book_text(?)"_s << QVariantList{2.5};
    QTest::newRow("ifnull null") << u"SELECT ifnull(NULL, ?)"_s << QVariantList{u"x"_s};
    QTest::newRow("ifnull mixed") << u"SELECT ifnull(?, 0)"_s << QVariantList{1.5};
    QTest::newRow("contains") << u"SELECT CASE WHEN book_contains(?, ?) THEN 1 ELSE 0 END"_s
                              << QVariantList{u"ABC采购合同"_s, u"bc采购"_s};
    QTest::newRow("contains not") << u"SELECT CASE WHEN book_contains(?, ?) THEN 1 ELSE 0 END"_s
                                  << QVariantList{u"采购合同"_s, u"%"_s};
    QTest::newRow("date") << u"SELECT date(?)"_s << QVariantList{u"2024-02-29 13:14:15"_s};
    QTest::newRow("date plus days") << u"SELECT date(?, ?)"_s << QVariantList{u"2024-02-28"_s, u"+2 day"_s};
    QTest::newRow("date minus month") << u"SELECT date(?, ?)"_s << QVariantList{u"2024-03-15"_s, u"-1 month"_s};
    QTest::newRow("date unreadable") << u"SELECT date(?)"_s << QVariantList{u"soon"_s};
    QTest::newRow("datetime") << u"SELECT datetime(?)"_s << QVariantList{u"2024-02-29"_s};
    QTest::newRow("julianday") << u"SELECT julianday(?)"_s << QVariantList{u"2000-01-01"_s};
    QTest::newRow("max of two") << u"SELECT max(?, 0)"_s << QVariantList{-3.5};
    QTest::newRow("min with null") << u"SELECT min(?, 1)"_s << QVariantList{QVariant()};
    QTest::newRow("round") << u"SELECT round(?, 2)"_s << QVariantList{1234.5678};
}

// What the statements of the stores read from these functions on a file
// book, a server book answers the same.
void TestServerBook::functionsAnswerAsSqlite()
{
    VESK_REQUIRE_SERVER();
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    static TestServer server;
    static PgConnection conn = [] {
        PgConnection c = server.connect();
        createServerFunctions(c);
        return c;
    }();
    TestBook book;
    const QVariant fromFile = book.db.scalar(sql, values);
    const QVariant fromServer = conn.scalar(sql, values);
    QCOMPARE(fromServer.isValid(), fromFile.isValid());
    if (fromFile.typeId() == QMetaType::Double || fromServer.typeId() == QMetaType::Double)
        QCOMPARE(fromServer.toDouble(), fromFile.toDouble());
    else
        QCOMPARE(fromServer.toString(), fromFile.toString());
    // total() over no rows is 0.0, not NULL.
    QCOMPARE(conn.scalar(u"SELECT total(x) FROM (SELECT 1.5 AS x WHERE false) s"_s).toDouble(), 0.0);
}

void TestServerBook::copyFileToServerAndBack()
{
    VESK_REQUIRE_SERVER();
    TestBook book;
    fillBook(book);
    TestServer server;
    // A protected book: its password on standard input. The server's
    // password (ignored by the test cluster) is never repeated.
    const QString withPassword = QString(server.uri()).replace(u"@/"_s, u":s3cret@/"_s);
    const CopyBookRun up = copyBook({book.path, withPassword, u"--password-stdin"_s}, "芝麻开门\n");
    QVERIFY2(up.code == 0, qPrintable(up.err));
    // Only the warning that a command line shows the password to others (once a run).
    QVERIFY2(up.err.isEmpty() || (up.err.contains(u"~/.pgpass"_s) && !up.err.contains(u"s3cret"_s)),
             qPrintable(up.err));
    QVERIFY2(up.out.startsWith(u"已复制合同数据库到“"_s), qPrintable(up.out));
    QVERIFY2(!up.out.contains(u"s3cret"_s), qPrintable(up.out));
    const CopyBookRun again = copyBook({book.path, withPassword, u"--password-stdin"_s}, "芝麻开门\n");
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.startsWith(u"服务器账本“"_s) && !again.err.contains(u"s3cret"_s), qPrintable(again.err));

    PgConnection conn = server.connect();
    for (const QString &t : copiedTables())
        QCOMPARE(serverRows(conn, t), fileRows(book.db, t));
    // New rows continue after the copied IDs.
    conn.exec(u"INSERT INTO Trade (ContID) VALUES ('x')"_s);
    QCOMPARE(conn.scalar(u"SELECT max(ID) FROM Trade"_s).toLongLong(), 41);
    conn.exec(u"INSERT INTO VeskPayPlan (ContID) VALUES ('x')"_s);
    QCOMPARE(conn.scalar(u"SELECT max(ID) FROM VeskPayPlan"_s).toLongLong(), 2);
    conn.exec(u"DELETE FROM VeskPayPlan WHERE ContID = 'x'"_s);

    const QString back = book.filePath(u"back.vsk"_s);
    conn.exec(u"DELETE FROM Trade WHERE ContID = 'x'"_s);
    const CopyBookRun down = copyBook({server.uri(), back});
    QVERIFY2(down.code == 0, qPrintable(down.err));
    Db copy;
    copy.open(back, Db::Mode::ReadOnly);
    // The nine tables get their names from the file's schema code; a table
    // of ours comes back under the server's folded names, which a file book
    // finds in any case.
    for (const QString &t : copiedTables()) {
        QStringList columns = fileColumns(book.db, t);
        if (t.startsWith(u"Vesk"_s))
            for (QString &c : columns)
                c = c.toLower();
        QCOMPARE(fileColumns(copy, t), columns);
        QCOMPARE(fileRows(copy, t), fileRows(book.db, t));
    }
    QCOMPARE(copy.scalar(u"SELECT name FROM sqlite_master WHERE name LIKE 'contract'"_s).toString(), u"Contract"_s);
    QCOMPARE(copy.scalar(u"SELECT typeof(AttAttach) FROM Attachment"_s).toString(), u"blob"_s);
    QCOMPARE(QDir(book.dir()).entryList(QDir::Files | QDir::Hidden).filter(u".tmp"_s), QStringList());
}

void TestServerBook::olderBookArrivesAsUtf8()
{
    VESK_REQUIRE_SERVER();
    TestBook book;
    const QString id = book.addContract({{u"ContName"_s, u"旧合同"_s}, {u"ContAName"_s, u"甲方公司"_s}});
    book.convertTextsToGbk();
    TestServer server;
    const CopyBookRun r = copyBook({book.path, server.uri()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    PgConnection conn = server.connect();
    QCOMPARE(conn.query(u"SELECT ContName, ContAName FROM Contract WHERE ID = ?"_s, {id}).rows,
        (Rows{{u"旧合同"_s, u"甲方公司"_s}}));
    QCOMPARE(conn.scalar(u"SELECT count(*) FROM DICT WHERE Content = ?"_s, {u"人民币"_s}).toInt(), 1);
}

void TestServerBook::refusesBookInTarget()
{
    VESK_REQUIRE_SERVER();
    TestBook book;
    TestServer server;
    {
        PgConnection conn = server.connect();
        conn.exec(u"CREATE TABLE \"VeskPayPlan\" (\"ID\" integer)"_s);
    }
    const CopyBookRun toServer = copyBook({book.path, server.uri()});
    QCOMPARE(toServer.code, 1);
    QVERIFY2(toServer.err.startsWith(u"服务器账本“"_s), qPrintable(toServer.err));
    QVERIFY2(toServer.err.contains(u"已有合同数据库的表（VeskPayPlan）"_s), qPrintable(toServer.err));
    PgConnection conn = server.connect();
    QVERIFY(!conn.tableExists(u"Contract"_s));

    // An existing file is never written over.
    QFile other(book.filePath(u"other.vsk"_s));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("mine");
    other.close();
    const CopyBookRun toFile = copyBook({book.path, other.fileName()});
    QCOMPARE(toFile.code, 1);
    QVERIFY2(toFile.err.startsWith(u"目标文件“"_s), qPrintable(toFile.err));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("mine"));
}

void TestServerBook::failedCopyLeavesNoTarget()
{
    VESK_REQUIRE_SERVER();
    // A text in a money column: SQLite keeps it, the server refuses it.
    TestBook book;
    book.addContract({{u"ContName"_s, u"甲"_s}});
    book.addContract({{u"ContName"_s, u"乙"_s}, {u"ContTotal"_s, u"一百"_s}});
    TestServer server;
    const CopyBookRun toServer = copyBook({book.path, server.uri()});
    QCOMPARE(toServer.code, 1);
    QVERIFY2(toServer.err.startsWith(u"没有复制合同数据库到“"_s), qPrintable(toServer.err));
    QVERIFY2(toServer.err.contains(u"复制表“Contract”时出错"_s), qPrintable(toServer.err));
    PgConnection conn = server.connect();
    QCOMPARE(conn.scalar(u"SELECT count(*) FROM pg_tables WHERE schemaname = current_schema()"_s).toInt(), 0);

    // Two columns a file book cannot tell apart: the new file is removed.
    conn.exec(u"CREATE TABLE \"VeskX\" (\"a\" integer, \"A\" integer)"_s);
    createServerSchema(conn);
    const QStringList before = QDir(book.dir()).entryList(QDir::Files | QDir::Hidden);
    const QString target = book.filePath(u"copy.vsk"_s);
    const CopyBookRun toFile = copyBook({server.uri(), target});
    QCOMPARE(toFile.code, 1);
    QVERIFY2(toFile.err.contains(u"复制表“VeskX”时出错"_s), qPrintable(toFile.err));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(QDir(book.dir()).entryList(QDir::Files | QDir::Hidden), before);
}

void TestServerBook::copyCarriesLargeFile_data()
{
    QTest::addColumn<bool>("throughServer");
    QTest::newRow("file to file") << false;
    QTest::newRow("file to server to file") << true;
}

// A document stored in the book arrives byte for byte, streamed a piece at
// a time (how little memory that takes is measured in bench/).
void TestServerBook::copyCarriesLargeFile()
{
    QFETCH(bool, throughServer);
    if (throughServer)
        VESK_REQUIRE_SERVER();
    QTemporaryDir dir;
    const QString source = dir.filePath(u"large.vsk"_s);
    constexpr qint64 kSize = 24 * 1024 * 1024 + 3;
    QCryptographicHash written(QCryptographicHash::Sha256);
    {
        Db db;
        db.open(source, Db::Mode::ReadWriteCreate);
        createSchema(db);
        Transaction tx(db);
        db.exec(u"INSERT INTO Attachment (ID, ContID, AttTitle) VALUES (3, 'c', '小文件')"_s);
        const std::unique_ptr<DbBlobWriter> writer = db.insertBlobRow(
            {u"Attachment"_s, u"ID"_s, {u"ID"_s, u"ContID"_s, u"AttTitle"_s}, {9, u"c"_s, u"扫描件"_s}, u"AttAttach"_s,
             kSize});
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (qint64 offset = 0; offset < kSize; offset += piece.size()) {
            for (qsizetype i = 0; i < piece.size(); ++i)
                piece[i] = char(((offset + i) * 131) ^ ((offset + i) >> 11));
            const qint64 n = std::min<qint64>(piece.size(), kSize - offset);
            writer->write(piece.constData(), n);
            written.addData(QByteArrayView(piece.constData(), n));
        }
        writer->finish();
        db.exec(u"INSERT INTO Attachment (ID, ContID, AttAttach) VALUES (12, 'c', x'00ff')"_s);
        tx.commit();
    }
    std::optional<TestServer> server;
    QString from = source;
    if (throughServer) {
        server.emplace();
        const CopyBookRun up = copyBook({source, server->uri()});
        QVERIFY2(up.code == 0, qPrintable(up.err));
        from = server->uri();
    }
    const QString target = dir.filePath(u"copy.vsk"_s);
    const CopyBookRun r = copyBook({from, target});
    QVERIFY2(r.code == 0, qPrintable(r.err));

    Db copy;
    copy.open(target, Db::Mode::ReadOnly);
    QCOMPARE(copy.scalar(u"SELECT group_concat(ID || ':' || ifnull(AttTitle, '') || ':' || typeof(AttAttach) || ':' "
                         "|| ifnull(length(AttAttach), ''), ',') FROM (SELECT * FROM Attachment ORDER BY ID)"_s)
                 .toString(),
             u"3:小文件:null:,9:扫描件:blob:%1,12::blob:2"_s.arg(kSize));
    const std::unique_ptr<DbBlobReader> reader = copy.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, 9);
    QVERIFY(reader);
    QCryptographicHash arrived(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 offset = 0; offset < reader->size();) {
        const qint64 n = reader->read(offset, buffer.data(), buffer.size());
        QVERIFY(n > 0);
        arrived.addData(QByteArrayView(buffer.constData(), n));
        offset += n;
    }
    QCOMPARE(arrived.result().toHex(), written.result().toHex());
    QCOMPARE(copy.scalar(u"SELECT hex(AttAttach) FROM Attachment WHERE ID = 12"_s).toString(), u"00FF"_s);
}

QTEST_GUILESS_MAIN(TestServerBook)
#include "tst_serverbook.moc"
