/*
 * Tests ContractStore against a fresh TestBook in each case. Each case writes contracts through
 * the store or by raw SQL, then reads them back through load, exists and suggestions, or by
 * querying the Contract, ClassRecord, Trade and Attachment tables directly. The helpers in the
 * anonymous namespace write group rows and group links around the store and build one sample
 * record whose values are chosen to stress storage. The cases cover round-trips, the SQL types the
 * store writes, group links written with an insert or an update, refusal when a group is gone,
 * undoing a removal that fails partway, stored values the store cannot parse, GBK text, and
 * RecordStore's single-column write with its check on the column name.
 */
#include "records/ContractStore.h"
#include "data/Db.h"
#include "data/RecordStore.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;
namespace {
// Writes a ClassView row directly. ClassSort reuses the id, so groups sort in id order, and
// RangeRefer is always 0.
void group(Db &db, int id, int pid, const QString &caption)
{
    db.exec(u"INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer) VALUES(?,?,?,?,0)"_s, {id, pid, id, caption});
}

// Adds a group link as a raw ClassRecord row, so remove is checked on links the store did not
// write itself.
void link(Db &db, int groupId, const QString &cid)
{
    db.exec(u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(?,?)"_s, {groupId, cid});
}

// Every text field carries something that could be altered on the way to the database and back:
// quotes, a percent sign, LF and CRLF breaks, a semicolon with a trailing comment marker, and
// non-ASCII text. The dates and numbers are a leap day, a null end, an absent gMoney and a total
// with six decimals. If any field is spliced, trimmed, converted or rounded, the equality
// comparisons in the tests fail.
ContractRecord sample(const QString &id)
{
    ContractRecord r;
    r.id = id;
    r.number = u"HT-'01'"_s;
    r.name = u"50% 的 'O''Brien' 合同"_s;
    r.aName = u"甲方\n第二行"_s;
    r.aUser = u"张"_s;
    r.bName = u"乙方; DROP TABLE Contract; --"_s;
    r.bUser = u"李"_s;
    r.cName = u"丙"_s;
    r.cUser = u"王"_s;
    r.content = u"内容\r\n多行"_s;
    r.state = u"执行中"_s;
    r.type = u"收款"_s;
    r.project = u"项目"_s;
    r.moneyType = u"自定义币"_s;
    r.dept = u"销售部"_s;
    r.cash = u"电汇"_s;
    r.employee = u"张三"_s;
    r.check = u"陈经理"_s;
    r.remark = u"备注"_s;
    r.borrow = u"借"_s;
    r.filePath = u"柜子 3"_s;
    r.operatorName = u"admin"_s;
    r.groupText = u"A/B"_s;
    r.total = 1234567.891234;
    r.gMoney = std::nullopt;
    r.signDate = QDate(2024, 2, 29);
    r.begin = QDate(2024, 3, 1);
    r.end = QDate();
    r.regDate = QDate(2024, 12, 31);
    return r;
}

// Only the id is bound. The table and column are spliced into the SQL text, so callers pass fixed
// names only.
int count(Db &db, const QString &table, const QString &where, const QString &id)
{
    return db.scalar(u"SELECT count(*) FROM %1 WHERE %2 = ?"_s.arg(table, where), {id}).toInt();
}
} // namespace

class TestContractStore : public QObject {
    Q_OBJECT
private slots:
    void insertAndLoadKeepEveryValue();
    void storedForms();
    void insertWithGroupsIsOneStep();
    void insertRefusedWhenGroupGone();
    void updateWritesEveryFormColumn();
    void updateOfDeletedContractWritesNothing();
    void columnWriteChecksTheName_data();
    void columnWriteChecksTheName();
    void removeTakesDependentRows();
    void removeRollsBackOnFailure();
    void unreadableValuesLoadEmpty();
    void gbkTextsRead();
    void suggestions();
};

// load must return a record equal to the inserted one, and its version text must match what insert
// returned. An unknown id gives an empty optional and makes exists return false.
void TestContractStore::insertAndLoadKeepEveryValue()
{
    TestBook book;
    ContractStore store(book.db);
    const ContractRecord r = sample(u"C1"_s);
    const RowVersion inserted = store.insert(r);
    const auto back = store.load(u"C1"_s);
    QVERIFY(back);
    QCOMPARE(*back, r);
    // Only a server row has a version; it comes with the row.
    QCOMPARE(back->version.isEmpty(), !TestBook::onServer());
    QCOMPARE(back->version.text, inserted.text);
    QVERIFY(!store.load(u"nope"_s));
    QVERIFY(store.exists(u"C1"_s));
    QVERIFY(!store.exists(u"nope"_s));
}

void TestContractStore::storedForms()
{
    TestBook book;
    ContractStore(book.db).insert(sample(u"C1"_s));
    // Reads the raw stored forms. The total must be a SQLite real with no loss, an absent gMoney
    // and a null end must be SQL NULL, the sign date must be ISO yyyy-MM-dd text, and RangeEdit
    // must be 0 after an insert.
    Stmt st(book.db, u"SELECT typeof(ContTotal), ContTotal, ContGMoney IS NULL, ContSignDate, ContEnd IS NULL, "
                     "RangeEdit, typeof(ContName) FROM Contract"_s);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), u"real"_s);
    QCOMPARE(st.real(1), 1234567.891234);
    QCOMPARE(st.integer(2), 1);
    QCOMPARE(st.text(3), u"2024-02-29"_s);
    QCOMPARE(st.integer(4), 1);
    QCOMPARE(st.integer(5), 0);
    // Written as UTF-8 text.
    QCOMPARE(st.text(6), u"text"_s);
    // The hex of the stored bytes fixes the exact encoding written, not just what the text decodes
    // to.
    QCOMPARE(book.db.scalar(u"SELECT hex(ContCName) FROM Contract"_s).toString(), u"E4B899"_s);
}

void TestContractStore::insertWithGroupsIsOneStep()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    // The groups are passed as {2, 1}. Reading the links back by AUTOID shows they are written in
    // the given order, not sorted.
    ContractStore(book.db).insert(sample(u"C1"_s), {2, 1});
    Stmt links(book.db, u"SELECT CLASSID FROM ClassRecord WHERE CID = 'C1' ORDER BY AUTOID"_s);
    QList<int> order;
    while (links.step())
        order << links.integer(0);
    QCOMPARE(order, (QList<int>{2, 1}));
}

void TestContractStore::insertRefusedWhenGroupGone()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    ContractStore store(book.db);
    try {
        // Group 7 was never created, so the whole insert must fail with missingGroupMessage.
        // Neither the contract nor its valid link to group 1 may remain.
        store.insert(sample(u"C1"_s), {1, 7});
        QFAIL("a link to a deleted group was stored");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), ContractStore::missingGroupMessage());
    }
    QVERIFY(!store.exists(u"C1"_s));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassRecord"_s).toInt(), 0);
}

void TestContractStore::updateWritesEveryFormColumn()
{
    TestBook book;
    group(book.db, 1, 0, u"A"_s);
    group(book.db, 2, 0, u"B"_s);
    ContractStore store(book.db);
    store.insert(sample(u"C1"_s), {1});
    // Sets columns that are not on the form, so the test can show that update leaves them
    // untouched.
    book.db.exec(u"UPDATE Contract SET RangeEdit = 50, ContItem1 = 'keep'"_s);
    // Only a few fields are set. The loaded record must equal this sparse one, so update has to
    // overwrite every form column and clear the sample's other values.
    ContractRecord r;
    r.id = u"C1"_s;
    r.name = u"新名"_s;
    r.total = -0.125;
    r.end = QDate(2025, 1, 30);
    QVERIFY(store.update(r));
    QCOMPARE(*store.load(u"C1"_s), r);
    QCOMPARE(book.db.scalar(u"SELECT RangeEdit || ContItem1 FROM Contract"_s).toString(), u"50keep"_s);
    // Links stay unless given.
    QCOMPARE(count(book.db, u"ClassRecord"_s, u"CID"_s, u"C1"_s), 1);
    // A given group list replaces the existing links: the link to group 1 goes and only group 2
    // remains.
    QVERIFY(store.update(r, QList<int>{2}));
    QCOMPARE(book.db.scalar(u"SELECT group_concat(CLASSID) FROM ClassRecord WHERE CID='C1'"_s).toString(), u"2"_s);
    // A gone group refuses the whole update.
    r.name = u"不要"_s;
    // Group 9 does not exist. Both the name change and the link change must be undone.
    QVERIFY_THROWS_EXCEPTION(DbError, store.update(r, QList<int>{9}));
    QCOMPARE(store.load(u"C1"_s)->name, u"新名"_s);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(CLASSID) FROM ClassRecord WHERE CID='C1'"_s).toString(), u"2"_s);
}

void TestContractStore::updateOfDeletedContractWritesNothing()
{
    TestBook book;
    ContractStore store(book.db);
    store.insert(sample(u"other"_s));
    ContractRecord r = sample(u"gone"_s);
    // update returns false when no row has the id, and it inserts nothing, even when an empty
    // group list is given.
    QVERIFY(!store.update(r, QList<int>{}));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 1);
    QCOMPARE(store.load(u"other"_s)->name, sample(u"other"_s).name);
}

// One field of a contract is written as the list's in-place edit writes it.
void TestContractStore::columnWriteChecksTheName_data()
{
    // Column names are matched regardless of case. Any name that is not exactly a Contract column
    // is refused before anything is written.
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("real column") << u"ContName"_s << true;
    QTest::newRow("other case") << u"contname"_s << true;
    QTest::newRow("unknown") << u"ContNope"_s << false;
    QTest::newRow("injection") << u"ContName=1; --"_s << false;
}

void TestContractStore::columnWriteChecksTheName()
{
    QFETCH(QString, column);
    QFETCH(bool, accepted);
    TestBook book;
    ContractStore store(book.db);
    store.insert(sample(u"C1"_s));
    RecordStore fields(book.db);
    if (accepted) {
        // An accepted name writes the text as given. A missing row raises RowGoneError instead of
        // silently writing nothing.
        fields.updateColumn(u"Contract"_s, column, u"C1"_s, u"it's 100%"_s);
        QCOMPARE(store.load(u"C1"_s)->name, u"it's 100%"_s);
        QVERIFY_THROWS_EXCEPTION(RowGoneError, fields.updateColumn(u"Contract"_s, column, u"gone"_s, u"x"_s));
    } else {
        // After a refused name, the record must still equal the untouched sample.
        QVERIFY_THROWS_EXCEPTION(DbError, fields.updateColumn(u"Contract"_s, column, u"C1"_s, u"x"_s));
        QCOMPARE(*store.load(u"C1"_s), sample(u"C1"_s));
    }
}

void TestContractStore::removeTakesDependentRows()
{
    TestBook book;
    ContractStore store(book.db);
    // Each of the three contracts gets a trade, an attachment and a link. Removing K1 and K2 must
    // take all of their dependent rows and leave every row of "keep".
    for (const QString &id : {u"K1"_s, u"K2"_s, u"keep"_s}) {
        store.insert(sample(id));
        book.db.exec(u"INSERT INTO Trade(ContID) VALUES(?)"_s, {id});
        book.db.exec(u"INSERT INTO Attachment(ContID) VALUES(?)"_s, {id});
        link(book.db, 1, id);
    }
    store.remove({u"K1"_s, u"K2"_s});
    for (const char *t : {"Trade", "Attachment"})
        QCOMPARE(book.db.scalar(u"SELECT group_concat(ContID) FROM "_s + QLatin1String(t)).toString(), u"keep"_s);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(CID) FROM ClassRecord"_s).toString(), u"keep"_s);
    QCOMPARE(book.db.scalar(u"SELECT group_concat(ID) FROM Contract"_s).toString(), u"keep"_s);
}

void TestContractStore::removeRollsBackOnFailure()
{
    TestBook book;
    ContractStore store(book.db);
    for (const QString &id : {u"K1"_s, u"K2"_s}) {
        store.insert(sample(id));
        book.db.exec(u"INSERT INTO Trade(ContID) VALUES(?)"_s, {id});
        link(book.db, 1, id);
    }
    // The second contract's row refuses to go: nothing of the first may go either.
    book.refuseWrites(u"keepK2"_s, u"DELETE ON Contract"_s, u"K2 is held"_s, u"old.ID = 'K2'"_s);
    // The trigger fires only for K2, after K1's rows could already be gone. A count of 2 in all
    // three tables afterwards shows the removal was undone as a whole.
    try {
        store.remove({u"K1"_s, u"K2"_s});
        QFAIL("the failure was not reported");
    } catch (const DbError &e) {
        // The trigger's own message must reach the DbError text.
        QVERIFY2(e.message().contains(u"K2 is held"_s), qPrintable(e.message()));
    }
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 2);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 2);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM ClassRecord"_s).toInt(), 2);
}

void TestContractStore::unreadableValuesLoadEmpty()
{
    VESK_FILE_BOOK_ONLY(); // a server refuses text in a number column
    TestBook book;
    // Stores a date that cannot be parsed, an impossible month, a date with a time part and
    // letters in a number column. load must still return a record.
    book.addContract({{u"ID"_s, u"C1"_s},
                      {u"ContSignDate"_s, u"not a date"_s},
                      {u"ContBegin"_s, u"2024-13-01"_s},
                      {u"ContEnd"_s, u"2024-05-06 12:30:00"_s},
                      {u"ContTotal"_s, u"abc"_s}});
    const auto r = ContractStore(book.db).load(u"C1"_s);
    QVERIFY(r);
    QVERIFY(r->signDate.isNull());
    QVERIFY(r->begin.isNull());
    QVERIFY(r->regDate.isNull());
    // A date followed by a time keeps its date part. Unparsed dates come back null, the optional
    // total comes back empty, and columns never written come back empty.
    QCOMPARE(r->end, QDate(2024, 5, 6));
    QVERIFY(!r->total);
    QVERIFY(r->name.isEmpty());
}

void TestContractStore::gbkTextsRead()
{
    VESK_FILE_BOOK_ONLY();
    TestBook book;
    // CAST AS TEXT keeps the GBK bytes as they are, so the column holds non-UTF-8 bytes typed as
    // text.
    Stmt ins(book.db, u"INSERT INTO Contract(ID, ContName, ContAName) VALUES('C1', CAST(? AS TEXT), CAST(? AS TEXT))"_s);
    ins.bind(1, QByteArray("\xba\xcf\xcd\xac", 4)); // 合同 in GBK
    ins.bind(2, QByteArray("\xbc\xd7", 2));         // 甲
    ins.exec();
    ContractStore store(book.db);
    ContractRecord r = *store.load(u"C1"_s);
    QCOMPARE(r.name, u"合同"_s);
    QCOMPARE(r.aName, u"甲"_s);
    // suggestions decodes the same bytes as load.
    QCOMPARE(store.suggestions().names, QStringList{u"合同"_s});
    QVERIFY(store.update(r));
    // Writing the record back re-encodes its texts, and the hex fixes the bytes that are now
    // stored.
    QCOMPARE(book.db.scalar(u"SELECT hex(ContName) FROM Contract"_s).toString(), u"E59088E5908C"_s);
}

void TestContractStore::suggestions()
{
    TestBook book;
    book.addContract({{u"ContName"_s, u"b"_s}, {u"ContAName"_s, u"甲1"_s}, {u"ContAUser"_s, u"u1"_s}});
    book.addContract({{u"ContName"_s, u"a"_s}, {u"ContAName"_s, u"甲1"_s}, {u"ContBUser"_s, u"v"_s}});
    book.addContract({{u"ContName"_s, u"b"_s}, {u"ContBName"_s, u"乙"_s}});
    const ContractStore::Suggestions s = ContractStore(book.db).suggestions();
    // Each list holds distinct values in sorted order. Values that are absent are left out: three
    // contracts give only one aName and one aUser.
    QCOMPARE(s.names, (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(s.aNames, QStringList{u"甲1"_s});
    QCOMPARE(s.bNames, QStringList{u"乙"_s});
    QCOMPARE(s.aUsers, QStringList{u"u1"_s});
    QCOMPARE(s.bUsers, QStringList{u"v"_s});
}

QTEST_GUILESS_MAIN(TestContractStore)
#include "tst_contractstore.moc"
