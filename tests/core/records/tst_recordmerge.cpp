#include "records/ContractStore.h"
#include "records/PaymentStore.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Sets the field of `column` from a QVariant: text, amount (invalid = empty) or date.
template <typename Record>
void setField(const QList<RecordField<Record>> &fields, Record &r, const QString &column, const QVariant &value)
{
    for (const RecordField<Record> &f : fields) {
        if (f.column != column)
            continue;
        if (auto *m = std::get_if<QString Record::*>(&f.member))
            r.*(*m) = value.toString();
        else if (auto *m = std::get_if<std::optional<double> Record::*>(&f.member))
            r.*(*m) = value.isValid() ? std::optional(value.toDouble()) : std::nullopt;
        else if (auto *m = std::get_if<double Record::*>(&f.member))
            r.*(*m) = value.toDouble();
        else if (auto *m = std::get_if<QDate Record::*>(&f.member))
            r.*(*m) = value.toDate();
        return;
    }
    QFAIL(qPrintable(u"no field "_s + column));
}

// Base, mine and theirs alike except `column`; mine and theirs also differ
// from the base in a field of their own, which both must survive.
template <typename Record>
void checkMerge(const QList<RecordField<Record>> &fields, Record base, const QString &column, const QString &mineOnly,
                const QString &theirsOnly)
{
    QFETCH(QVariant, baseValue);
    QFETCH(QVariant, mineValue);
    QFETCH(QVariant, theirsValue);
    QFETCH(QVariant, merged);
    QFETCH(bool, conflict);
    setField(fields, base, column, baseValue);
    Record mine = base;
    Record theirs = base;
    setField(fields, mine, column, mineValue);
    setField(fields, theirs, column, theirsValue);
    setField(fields, mine, mineOnly, u"我的"_s);
    setField(fields, theirs, theirsOnly, u"他的"_s);
    theirs.version.text = u"42"_s;

    const MergedRecord<Record> out = mergeRecords(fields, base, mine, theirs);
    Record expected = base;
    setField(fields, expected, column, merged);
    setField(fields, expected, mineOnly, u"我的"_s);
    setField(fields, expected, theirsOnly, u"他的"_s);
    QCOMPARE(out.record, expected);
    QCOMPARE(out.record.version.text, u"42"_s); // saved again, over the row's new version
    QCOMPARE(out.conflicts, conflict ? QStringList{column} : QStringList());

    // The user keeps the other user's value of a conflicting field.
    Record chosen = out.record;
    QVERIFY(copyField(fields, column, chosen, theirs));
    setField(fields, expected, column, theirsValue);
    QCOMPARE(chosen, expected);
    QVERIFY(!copyField(fields, u"NoSuchColumn"_s, chosen, theirs));
}

// emptyAmount: whether the record's amount may be empty (a payment's may not).
void mergeRows(bool emptyAmount)
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("baseValue");
    QTest::addColumn<QVariant>("mineValue");
    QTest::addColumn<QVariant>("theirsValue");
    QTest::addColumn<QVariant>("merged");
    QTest::addColumn<bool>("conflict");
    const QVariant none;
    struct Values {
        const char *kind;
        QString column;
        QVariant base, other, third;
    };
    // One text, one amount (empty is a value too), one date per record.
    const Values kinds[] = {
        {"text", u"?Remark"_s, u"原来"_s, u"改了"_s, u"另改"_s},
        {"amount", u"?Amount"_s, 1000.0, 3000.0, 2000.0},
        {"emptied amount", u"?Amount"_s, 1000.0, none, 2000.0},
        {"date", u"?Date"_s, QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 1)},
    };
    for (const Values &v : kinds) {
        if (!emptyAmount && !v.other.isValid())
            continue;
        const QByteArray k(v.kind);
        QTest::newRow(k + ": nobody changed it") << v.column << v.base << v.base << v.base << v.base << false;
        QTest::newRow(k + ": only theirs changed") << v.column << v.base << v.base << v.other << v.other << false;
        QTest::newRow(k + ": only mine changed") << v.column << v.base << v.other << v.base << v.other << false;
        QTest::newRow(k + ": both to the same") << v.column << v.base << v.other << v.other << v.other << false;
        QTest::newRow(k + ": both differently") << v.column << v.base << v.other << v.third << v.other << true;
    }
}

// The placeholder column of mergeRows() for this record's kind of field.
QString columnOf(const QString &placeholder, const QString &remark, const QString &amount, const QString &date)
{
    if (placeholder == u"?Remark"_s)
        return remark;
    return placeholder == u"?Amount"_s ? amount : date;
}
} // namespace

class TestRecordMerge : public QObject {
    Q_OBJECT
private slots:
    void contract_data() { mergeRows(true); }
    void contract();
    void payment_data() { mergeRows(false); }
    void payment();
};

void TestRecordMerge::contract()
{
    QFETCH(QString, column);
    ContractRecord base;
    base.id = u"C1"_s;
    base.name = u"采购合同"_s;
    base.total = 1000.0;
    checkMerge(ContractStore::formFields(), base, columnOf(column, u"ContRemark"_s, u"ContTotal"_s, u"ContEnd"_s),
               u"ContBName"_s, u"ContName"_s);
}

void TestRecordMerge::payment()
{
    QFETCH(QString, column);
    PaymentRecord base;
    base.id = 7;
    base.contractId = u"C1"_s;
    base.invoice = 1000;
    checkMerge(PaymentStore::formFields(), base, columnOf(column, u"TrRemark"_s, u"TrInvoice"_s, u"TrDate"_s),
               u"TrEmployee"_s, u"TrCash"_s);
}

QTEST_MAIN(TestRecordMerge)
#include "tst_recordmerge.moc"
