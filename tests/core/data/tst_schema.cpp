/*
 * Checks what a new book's schema looks like in SQLite: each table's CREATE statement as kept in
 * sqlite_master, the table order, and the only indexes. It also checks the seed rows of DBVer,
 * DICT and VIEWCFG, and that createSchema leaves nothing behind when one of its statements fails.
 * The last test checks that text stored as raw bytes reads back as characters.
 */
#include "data/Db.h"
#include "data/books/Schema.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void tablesMatchTheirStatements_data();
    void tablesMatchTheirStatements();
    void seedRows();
    void dictRowsInOrder();
    void viewRowsByKind_data();
    void viewRowsByKind();
    void failedCreationCommitsNothing();
    void gbkTextReads();
};

void TestSchema::tablesMatchTheirStatements_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("statement");
    // Each statement is compared as exact text, so any change of spacing, brackets, letter case or
    // type name in the schema fails its row.
    QTest::newRow("Attachment") << u"Attachment"_s
        << u"CREATE TABLE [Attachment] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[ContID] NVARCHAR(50)  NULL,[AttCreateDate] DATE  NULL,[AttTitle] NVARCHAR(250)  NULL, [AttExName] NVARCHAR(250)  NULL,[AttRemark] NVARCHAR(250)  NULL,[AttFileSize] NVARCHAR(250)  NULL,[AttAttach] BLOB  NULL,[AttName] NVARCHAR(250)  NULL,[AttMode] INTEGER  NULL,[AttRangeRefer] INTEGER  NULL);"_s;
    QTest::newRow("DBVer") << u"DBVer"_s
        << u"CREATE TABLE [DBVer] ([VerNumber] INTEGER  NOT NULL PRIMARY KEY);"_s;
    QTest::newRow("SysUser") << u"SysUser"_s
        << u"CREATE TABLE [SysUser] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[Name] NVARCHAR(100)  NULL,[Pword] NVARCHAR(100)  NULL,[Phint] NVARCHAR(100)  NULL);"_s;
    QTest::newRow("Contract") << u"Contract"_s
        << u"CREATE TABLE [Contract] ([ID] NVARCHAR (50) NOT NULL  primary key,[ContRegDate] DATE NULL ,[ContOperator] NVARCHAR (100)  NULL ,[ContName] NVARCHAR (200)  NULL ,[ContTotal] FLOAT NULL ,[ContGMoney] FLOAT NULL ,[ContNumber] NVARCHAR (100)  NULL ,[ContState] NVARCHAR (50)  NULL ,[ContProject] NVARCHAR (100)  NULL ,[ContSignDate] DATE NULL ,[ContType] NVARCHAR (100)  NULL ,[ContBegin] DATE NULL ,[ContEnd] DATE NULL ,[ContAName] NVARCHAR (100)  NULL ,[ContBName] NVARCHAR (100)  NULL ,[ContCName] NVARCHAR (100)  NULL ,[ContAUser] NVARCHAR (100)  NULL ,[ContBUser] NVARCHAR (100)  NULL ,[ContCUser] NVARCHAR (100)  NULL ,[ContCash] NVARCHAR (100)  NULL ,[ContContent] TEXT  NULL ,[ContMoneyType] NVARCHAR (100)  NULL ,[ContItem1] NVARCHAR (200)  NULL ,[ContItem2] NVARCHAR (200)  NULL ,[ContItem3] NVARCHAR (200)  NULL ,[ContItem4] NVARCHAR (200)  NULL ,[ContFile] BOLB NULL ,[ContFilePath] NVARCHAR (200) NULL ,[ContCheck] NVARCHAR (50) NULL ,[ContBorrow] NVARCHAR (100) NULL ,[ContRemark] NVARCHAR (250)  NULL ,[ContDept] NVARCHAR (100)  NULL ,[RangeEdit] INTEGER NULL ,[ContClassView] NVARCHAR (150)  NULL ,[ContEmployee] NVARCHAR (100)  NULL)"_s;
    QTest::newRow("Trade") << u"Trade"_s
        << u"CREATE TABLE [Trade] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[ContID] NVARCHAR (50)  NULL ,[TrRegDate] DATE NULL ,[TrOperator] NVARCHAR (100)  NULL ,[TrInvoice] FLOAT NULL ,[TrFact] FLOAT NULL ,[TrRemark] NVARCHAR (250)  NULL ,[TrCash] NVARCHAR (100)  NULL ,[TrEmployee] NVARCHAR (50) NULL ,[TrOutDate] DATE NULL ,[TrDate] DATE NULL )"_s;
    QTest::newRow("ClassRecord") << u"ClassRecord"_s
        << u"CREATE TABLE [ClassRecord] ([AUTOID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[CLASSID] INTEGER NULL ,[CID] NVARCHAR (50)  NULL)"_s;
    QTest::newRow("ClassView") << u"ClassView"_s
        << u"CREATE TABLE [ClassView] ([ID] INTEGER NOT NULL  primary key,[PID] INTEGER NULL ,[ClassSort] INTEGER NULL ,[Caption] NVARCHAR (250)  NULL ,[RCount] INTEGER NULL ,[RangeRefer] INTEGER NULL ,[ImageIndex] INTEGER NULL )"_s;
    QTest::newRow("VIEWCFG") << u"VIEWCFG"_s
        << u"CREATE TABLE [VIEWCFG] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[TableName] NVARCHAR (50)  NULL ,[OldFieldName] NVARCHAR (100)  NULL ,[DisplayName] NVARCHAR (100)  NULL ,[DefaultDisplayName] NVARCHAR (100) NULL ,[FFormat] NVARCHAR (100)  NULL ,[ValueType] INTEGER NULL ,[DisplayFormat] INTEGER NULL ,[ViewTaxis] INTEGER NULL ,[OrderTaxis] INTEGER NULL ,[IsSeach] BOOLEAN NULL ,[SeachTaxis] INTEGER NULL ,[IsSeachView] BOOLEAN NULL ,[IsDisplay] BOOLEAN NULL ,[DisplayMinWidth] INTEGER NULL ,[DisplayWidth] INTEGER NULL ,[DisplayTaxis] INTEGER NULL ,[IsModify] BOOLEAN NULL ,[IsFooter] BOOLEAN NULL ,[FKind] INTEGER NULL ,[IsHideDisplay] BOOLEAN NULL ,[IsHide] BOOLEAN NULL )"_s;
    QTest::newRow("DICT") << u"DICT"_s
        << u"CREATE TABLE [DICT] ([ID] INTEGER  PRIMARY KEY AUTOINCREMENT NULL,[Taxis] INTEGER NULL ,[SortName] NVARCHAR (100)  NULL,[SortSmName] NVARCHAR (100)  NULL,[Content] NVARCHAR (100)  NULL)"_s;
}

void TestSchema::tablesMatchTheirStatements()
{
    QFETCH(QString, table);
    QFETCH(QString, statement);
    TestBook book;
    // sqlite_master keeps the text of each CREATE statement; the row is found by table name.
    const QString sql = book.db.scalar(u"SELECT sql FROM sqlite_master WHERE name=?"_s, {table}).toString();
    // SQLite keeps the statement as written, without a closing semicolon.
    if (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    QCOMPARE(sql, statement);
}

void TestSchema::seedRows()
{
    TestBook book;
    QStringList names;
    // ORDER BY rowid lists tables in the order they were made, and names starting with sqlite_
    // belong to SQLite itself.
    Stmt st(book.db, u"SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s);
    while (st.step())
        names << st.text(0);
    QCOMPARE(names, (QStringList{u"Attachment"_s, u"DBVer"_s, u"SysUser"_s, u"Contract"_s, u"Trade"_s,
                                 u"ClassRecord"_s, u"ClassView"_s, u"VIEWCFG"_s, u"DICT"_s}));
    // No trigger and no view exists.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM sqlite_master WHERE type IN ('trigger','view')"_s).toInt(), 0);
    // Only the three link indexes; the tables stay as written.
    QCOMPARE(book.db.scalar(u"SELECT group_concat(tbl_name || '(' || substr(sql, instr(sql, '(') + 1), ' ') FROM "
                             "(SELECT * FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name)"_s)
                 .toString(),
             u"Attachment(ContID) ClassRecord(CID) Trade(ContID)"_s);
    // DBVer holds a single row, since group_concat would join more rows with commas.
    QCOMPARE(book.db.scalar(u"SELECT group_concat(VerNumber) FROM DBVer"_s).toString(), u"12"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM DICT"_s).toInt(), 28);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM VIEWCFG"_s).toInt(), 42);
    // Every table that holds user data starts empty.
    for (const char *t : {"SysUser", "Contract", "Trade", "Attachment", "ClassView", "ClassRecord"})
        QCOMPARE(book.db.scalar(u"SELECT count(*) FROM "_s + QLatin1String(t)).toInt(), 0);
}

void TestSchema::dictRowsInOrder()
{
    TestBook book;
    // Rows are checked by fixed ID, so the seed rows must go in a fixed order, with IDs from 1 up
    // to 28.
    Stmt st(book.db, u"SELECT SortName, SortSmName, Content, Taxis FROM DICT WHERE ID=4"_s);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), u"合同页面"_s);
    QCOMPARE(st.text(1), u"执行情况"_s);
    QCOMPARE(st.text(2), u"完成"_s);
    QCOMPARE(st.int64(3), 0);
    QCOMPARE(book.db.scalar(u"SELECT Content FROM DICT WHERE ID=28"_s).toString(), u"王经理"_s);
    // All six values under this SortSmName, in the order the query returns them.
    QCOMPARE(book.db.scalar(u"SELECT group_concat(Content,',') FROM DICT WHERE SortSmName='支付方式'"_s).toString(),
             u"现金,电汇,网转,汇票,支票,邮政汇款"_s);
}

void TestSchema::viewRowsByKind_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("row");
    // TableName|OldFieldName|DisplayName|DefaultDisplayName|FFormat|IsFooter|FKind|ValueType|DisplayFormat
    QTest::newRow("money") << 13 << u"Contract|ContTotal|合同总价|合同总价|￥,0.00;￥-,0.00|1|1|4|5"_s;
    // The empty FFormat must be stored as an empty string. || gives NULL if any part is NULL, and
    // then the row text would not match.
    QTest::newRow("count") << 1 << u"Contract|ContName|合同名称|合同名称||1|4|1|1"_s;
    QTest::newRow("plain") << 23 << u"Contract|ContClassView|隶属分组|隶属分组||0|0|1|1"_s;
    QTest::newRow("trade count") << 29 << u"Trade|TrRegDate|登记日期|登记日期||1|4|1|1"_s;
    QTest::newRow("trade money") << 31 << u"Trade|TrFact|实收(付)金额|实收(付)金额|￥,0.00;￥-,0.00|1|1|4|5"_s;
    QTest::newRow("last") << 42 << u"Attachment|AttExName|类型|类型||0|0|1|1"_s;
}

void TestSchema::viewRowsByKind()
{
    QFETCH(int, id);
    QFETCH(QString, row);
    TestBook book;
    // Column 0 joins nine fields with |. Columns 1 to 8 run from IsDisplay to IsSeachView, and
    // column 9 is DisplayWidth. Column 10 is 1 only when OrderTaxis, DisplayMinWidth and
    // DisplayTaxis are all NULL.
    Stmt st(book.db, u"SELECT TableName||'|'||OldFieldName||'|'||DisplayName||'|'||DefaultDisplayName||'|'||FFormat||'|'||"
                     "IsFooter||'|'||FKind||'|'||ValueType||'|'||DisplayFormat, IsDisplay, IsSeach, IsModify, IsHideDisplay,"
                     "IsHide, SeachTaxis, ViewTaxis, IsSeachView, DisplayWidth, OrderTaxis IS NULL AND DisplayMinWidth IS NULL "
                     "AND DisplayTaxis IS NULL FROM VIEWCFG WHERE ID=?"_s);
    st.bind(1, id);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), row);
    for (int c = 1; c <= 8; ++c)
        QCOMPARE(st.int64(c), 0);
    // Every row checked has a DisplayWidth of 60.
    QCOMPARE(st.int64(9), 60);
    QCOMPARE(st.int64(10), 1);
}

void TestSchema::failedCreationCommitsNothing()
{
    QTemporaryDir dir;
    Db db;
    // A new file with no schema, opened for writing.
    db.open(dir.filePath(u"x.vsk"_s), Db::Mode::ReadWriteCreate);
    db.exec(u"CREATE TABLE DICT (x)"_s); // clashes with the ninth table
    // createSchema throws DbError when its DICT statement fails.
    QVERIFY_THROWS_EXCEPTION(DbError, createSchema(db));
    // Only the DICT made above remains, so the eight tables created before the clash were undone
    // with it.
    QCOMPARE(db.scalar(u"SELECT count(*) FROM sqlite_master"_s).toInt(), 1);
}

void TestSchema::gbkTextReads()
{
    TestBook book;
    // 合同 in GBK bytes, as older versions wrote it
    const QByteArray gbk("\xba\xcf\xcd\xac", 4);
    // CAST gives the bound bytes text type without changing them, so turning them into the
    // expected characters is left to the read.
    Stmt ins(book.db, u"INSERT INTO Contract(ID, ContName) VALUES('a', CAST(? AS TEXT))"_s);
    ins.bind(1, gbk);
    ins.exec();
    Stmt st(book.db, u"SELECT ContName FROM Contract"_s);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), u"合同"_s);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
