#include "records/ContractStore.h"
#include "records/PaymentStore.h"
#include "support/TestBook.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
PaymentRecord payment(const QString &contractId, const QDate &date, double fact)
{
    PaymentRecord p;
    p.contractId = contractId;
    p.employee = u"张三"_s;
    p.remark = u"it's 5% \n two lines"_s;
    p.cash = u"电汇"_s;
    p.operatorName = u"admin"_s;
    p.invoice = 0.1 + 0.2;
    p.fact = fact;
    p.date = date;
    p.outDate = date.addDays(1);
    p.regDate = QDate(2024, 1, 1);
    return p;
}
} // namespace

class TestPaymentStore : public QObject {
    Q_OBJECT
private slots:
    void insertListAndLoad();
    void datesStoredThroughDatetime();
    void updateKeepsRegDateAndContract();
    void refusedWhenContractGone();
    void updateOfDeletedPayment();
    void removeSeveral();
    void contractSummary();
};

void TestPaymentStore::insertListAndLoad()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentStore store(book.db);
    const qint64 late = store.insert(payment(c, QDate(2024, 5, 1), 2));
    const qint64 early = store.insert(payment(c, QDate(2024, 4, 1), 1.123456789));
    const QList<PaymentRecord> list = store.payments(c);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).id, early);
    QCOMPARE(list.at(1).id, late);
    PaymentRecord expected = payment(c, QDate(2024, 4, 1), 1.123456789);
    expected.id = early;
    QCOMPARE(*store.load(early), expected);
    // Only a server row has a version; the list reads it as load() does.
    QCOMPARE(store.load(early)->version.isEmpty(), !TestBook::onServer());
    QCOMPARE(list.at(0).version.text, store.load(early)->version.text);
    QVERIFY(!store.load(999));
    QVERIFY(store.payments(u"other"_s).isEmpty());
}

void TestPaymentStore::datesStoredThroughDatetime()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentRecord p = payment(c, QDate(2024, 2, 29), 0);
    p.outDate = QDate();
    PaymentStore(book.db).insert(p);
    Stmt st(book.db, u"SELECT TrDate, TrOutDate IS NULL, TrRegDate, typeof(TrInvoice), TrInvoice FROM Trade"_s);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), u"2024-02-29 00:00:00"_s);
    QCOMPARE(st.integer(1), 1);
    QCOMPARE(st.text(2), u"2024-01-01 00:00:00"_s);
    QCOMPARE(st.text(3), u"real"_s);
    QCOMPARE(st.real(4), 0.1 + 0.2);
}

void TestPaymentStore::updateKeepsRegDateAndContract()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentStore store(book.db);
    PaymentRecord p = payment(c, QDate(2024, 4, 1), 1);
    p.id = store.insert(p);
    PaymentRecord changed = p;
    changed.employee = u"李四"_s;
    changed.fact = 99.5;
    changed.date = QDate();
    changed.regDate = QDate(2030, 1, 1);
    QVERIFY(store.update(changed));
    const PaymentRecord back = *store.load(p.id);
    QCOMPARE(back.employee, u"李四"_s);
    QCOMPARE(back.fact, 99.5);
    QVERIFY(back.date.isNull());
    QCOMPARE(back.regDate, QDate(2024, 1, 1));
    QCOMPARE(back.contractId, c);
}

void TestPaymentStore::refusedWhenContractGone()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentStore store(book.db);
    PaymentRecord p = payment(c, QDate(2024, 4, 1), 1);
    p.id = store.insert(p);
    book.db.exec(u"DELETE FROM Contract"_s);
    for (int i = 0; i < 2; ++i) {
        try {
            if (i == 0)
                store.insert(payment(c, QDate(2024, 4, 2), 3));
            else
                store.update(p);
            QFAIL("a payment of a deleted contract was written");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), PaymentStore::missingContractMessage());
        }
    }
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 1);
}

void TestPaymentStore::updateOfDeletedPayment()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentRecord p = payment(c, QDate(2024, 4, 1), 1);
    p.id = 42;
    QVERIFY(!PaymentStore(book.db).update(p));
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Trade"_s).toInt(), 0);
}

void TestPaymentStore::removeSeveral()
{
    TestBook book;
    const QString c = book.addContract({});
    PaymentStore store(book.db);
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << store.insert(payment(c, QDate(2024, 4, 1 + i), i));
    store.remove({ids[0], ids[2], ids[3]});
    const QList<PaymentRecord> left = store.payments(c);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, ids[1]);
}

void TestPaymentStore::contractSummary()
{
    TestBook book;
    const QString c = book.addContract({{u"ContNumber"_s, u"N1"_s},
                                        {u"ContType"_s, u"收款"_s},
                                        {u"ContMoneyType"_s, u"美元"_s},
                                        {u"ContOperator"_s, u"admin"_s}});
    PaymentStore store(book.db);
    const auto s = store.contractSummary(c);
    QVERIFY(s);
    QCOMPARE(QStringList({s->number, s->type, s->moneyType, s->operatorName}),
             (QStringList{u"N1"_s, u"收款"_s, u"美元"_s, u"admin"_s}));
    QVERIFY(!store.contractSummary(u"gone"_s));
}

QTEST_GUILESS_MAIN(TestPaymentStore)
#include "tst_paymentstore.moc"
