#include "data/Db.h"
#include "data/server/PgConnection.h"
#include "data/RecordLists.h"
#include "groups/GroupFilter.h"
#include "records/ContractOverview.h"
#include "records/PayPlan.h"
#include "support/TestBook.h"
#include "support/TestServer.h"
#include "views/QuickSearch.h"

#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The rows of a result in a form both books compare in: numbers by value
// (SQLite answers 0 where the server answers 0.0), bytes as hex, NULL apart
// from every text; sorted, since the two order NULLs and ties differently.
QStringList comparable(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &row : rows) {
        QStringList cells;
        for (const QVariant &v : row) {
            if (!v.isValid() || v.isNull())
                cells << u"<null>"_s;
            else if (v.typeId() == QMetaType::QByteArray)
                cells << u"x'"_s + QString::fromLatin1(v.toByteArray().toHex()) + u'\'';
            else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double)
                cells << QString::number(v.toDouble(), 'g', 15);
            else
                cells << u'\'' + v.toString() + u'\'';
        }
        out << cells.join(u" | "_s);
    }
    out.sort();
    return out;
}

constexpr int kLevel = 3;
const QDate kToday(2024, 6, 15);

} // namespace

// The statements the program builds for its lists, groups, search and
// overview, run as written on a file book and on the server book copied
// from it, answer the same rows.
class TestServerStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameRowsOnBoth_data();
    void sameRowsOnBoth();

private:
    std::unique_ptr<TestBook> m_book;
    std::unique_ptr<TestServer> m_server;
    std::optional<PgConnection> m_conn;
    QList<QPair<QString, ListQuery>> m_statements;
};

void TestServerStatements::initTestCase()
{
    VESK_REQUIRE_SERVER();
    m_book = std::make_unique<TestBook>();
    TestBook &book = *m_book;
    Db &db = book.db;
    const QString a = book.addContract({{u"ContName"_s, u"采购合同 ABC"_s}, {u"ContAName"_s, u"甲方公司"_s},
        {u"ContTotal"_s, 1000.5}, {u"ContState"_s, u"执行中"_s}, {u"ContType"_s, u"付款"_s},
        {u"ContEmployee"_s, u"张三"_s}, {u"ContRegDate"_s, u"2024-01-02"_s}, {u"ContEnd"_s, u"2024-07-01"_s},
        {u"ContFile"_s, QByteArray("\0PK\x01", 4)}, {u"RangeEdit"_s, 0}});
    const QString b = book.addContract({{u"ContName"_s, u"销售合同"_s}, {u"ContAName"_s, u"abc 贸易"_s},
        {u"ContTotal"_s, 200}, {u"ContState"_s, u"完成"_s}, {u"ContType"_s, u"收款"_s},
        {u"ContEnd"_s, u"2024-05-31"_s}, {u"RangeEdit"_s, 1}});
    const QString c = book.addContract({{u"ContName"_s, u"空值合同"_s}, {u"ContType"_s, u"收款"_s},
        {u"ContState"_s, u"执行中"_s}, {u"ContEnd"_s, u"2024-06-20"_s}, {u"RangeEdit"_s, 2}});
    // Beyond the access level: listed by none of the statements.
    book.addContract({{u"ContName"_s, u"保密采购合同"_s}, {u"ContState"_s, u"执行中"_s},
        {u"ContEnd"_s, u"2024-06-01"_s}, {u"RangeEdit"_s, 9}});

    db.exec(u"INSERT INTO Trade (ContID, TrDate, TrFact, TrInvoice, TrRemark) VALUES (?,?,?,?,?)"_s,
        {a, u"2024-03-01"_s, 300.25, 300.25, u"首付"_s});
    db.exec(u"INSERT INTO Trade (ContID, TrDate, TrFact) VALUES (?,?,?)"_s, {a, u"2024-05-20"_s, 100});
    db.exec(u"INSERT INTO Trade (ContID, TrDate, TrFact) VALUES (?,?,?)"_s, {b, u"2024-06-02"_s, 200});
    db.exec(u"INSERT INTO Attachment (ContID, AttTitle, AttAttach, AttFileSize) VALUES (?,?,?,?)"_s,
        {a, u"扫描件"_s, QByteArray("\0\0abc", 5), u"5"_s});
    PayPlanStore plans(db);
    plans.add({0, a, QDate(2024, 4, 1), 500, u"二期"_s});
    plans.add({0, a, QDate(2024, 6, 30), 500.5, u"尾款"_s});
    plans.add({0, c, QDate(2024, 6, 25), 80, QString()});

    // 北京 (5) with a visible subgroup (6) and a hidden one (7).
    db.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (5, 0, 1, ?, 0)"_s, {u"北京"_s});
    db.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (6, 5, 1, ?, 0)"_s, {u"朝阳"_s});
    db.exec(u"INSERT INTO ClassView (ID, PID, ClassSort, Caption, RangeRefer) VALUES (7, 5, 2, ?, 9)"_s, {u"密"_s});
    db.exec(u"INSERT INTO ClassRecord (CLASSID, CID) VALUES (5, ?), (6, ?), (6, ?), (7, ?)"_s, {a, a, b, c});
    // Quick search looks at the names and the first party.
    db.exec(u"UPDATE VIEWCFG SET IsSeach = 1 WHERE TableName = 'Contract' AND OldFieldName IN ('ContName', "
            "'ContAName')"_s);

    m_server = std::make_unique<TestServer>();
    const CopyBookRun copied = copyBook({book.path, m_server->uri()});
    QVERIFY2(copied.code == 0, qPrintable(copied.err));
    m_conn.emplace(m_server->connect());

    GroupNodeData group;
    group.id = 5;
    group.caption = u"北京"_s;
    GroupNodeData state;
    state.id = 102;
    state.caption = u"02-执行中"_s;
    state.isSystem = true;
    state.kind = GroupKind::State;
    GroupNodeData remind;
    remind.id = 105;
    remind.caption = u"01-收款"_s;
    remind.isSystem = true;
    remind.kind = GroupKind::Remind;
    const ListQuery all = RecordLists::allContracts(kLevel);
    const ListQuery inGroup = GroupFilter::forNode(group, kLevel, 30, kToday);
    const OverviewStatements overview = overviewStatements(kLevel, 30, kToday);
    m_statements = {
        {u"all contracts"_s, all},
        {u"all contracts, group order"_s, GroupFilter::ordered(all)},
        {u"one contract"_s, RecordLists::contract(a)},
        {u"payments of a contract"_s, RecordLists::paymentsOf(a)},
        {u"one payment"_s, RecordLists::payment(1)},
        {u"attachments of a contract"_s, RecordLists::attachmentsOf(a)},
        {u"group and its subgroups"_s, GroupFilter::ordered(inGroup)},
        {u"group count"_s, GroupFilter::countOf(inGroup)},
        {u"state item group"_s, GroupFilter::forNode(state, kLevel, 30, kToday)},
        {u"reminder item group"_s, GroupFilter::forNode(remind, kLevel, 30, kToday)},
        {u"due contracts"_s, GroupFilter::dueContracts(kLevel, 30, kToday)},
        {u"quick search, Chinese"_s, quickSearchStatement(db, u" 采购 "_s, kLevel, all)},
        {u"quick search, letters in other case"_s, quickSearchStatement(db, u"Abc"_s, kLevel, all)},
        {u"overview installments"_s, overview.installments},
        {u"overview ending"_s, overview.ending},
        {u"overview owed"_s, overview.owed},
        {u"overview months"_s, overview.months},
    };
}

void TestServerStatements::sameRowsOnBoth_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < m_statements.size(); ++i)
        QTest::newRow(qPrintable(m_statements.at(i).first)) << i;
}

void TestServerStatements::sameRowsOnBoth()
{
    QFETCH(int, index);
    const ListQuery &q = m_statements.at(index).second;
    QList<QVariantList> fileRows;
    QStringList fileColumns;
    Stmt st(m_book->db, q.fullSql());
    st.bindAll(q.values);
    for (int i = 0; i < st.columnCount(); ++i)
        fileColumns << st.columnName(i).toLower();
    while (st.step()) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        fileRows << row;
    }
    // Every statement lists something here, and not everything.
    QVERIFY(!fileRows.isEmpty());

    PgRows server;
    try {
        server = m_conn->query(q.fullSql(), q.values);
    } catch (const DbError &e) {
        QFAIL(qPrintable(e.message() + u"\n"_s + q.fullSql()));
    }
    // The server names result columns as it folded them; an expression's
    // column it names otherwise ("count" for count(*)).
    static const QRegularExpression plain(u"^[a-z_][a-z0-9_]*$"_s);
    QCOMPARE(server.columns.size(), fileColumns.size());
    for (int i = 0; i < fileColumns.size(); ++i)
        if (plain.match(fileColumns.at(i)).hasMatch())
            QCOMPARE(server.columns.at(i), fileColumns.at(i));
    QCOMPARE(comparable(server.rows), comparable(fileRows));
}

QTEST_GUILESS_MAIN(TestServerStatements)
#include "tst_serverstatements.moc"
