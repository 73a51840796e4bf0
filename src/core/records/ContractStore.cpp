/*
 * Maps Contract rows to ContractRecord through three tables that pair each form column name with a
 * member pointer. formColumns, formValues, bindFormValues, formFields and load all walk the tables
 * texts first, then amounts, then dates, so SQL column lists and values line up by position.
 * insert and update write the row and, when given, the group links in one transaction. update goes
 * through writeOverVersion so that a row changed since it was read is not overwritten. remove
 * locks and deletes dependent rows, then the contracts. suggestions gathers distinct decoded
 * values sorted by a Chinese collator.
 */
#include "records/ContractStore.h"

#include "data/Db.h"
#include "groups/GroupAssignment.h"
#include "groups/GroupStore.h"
#include "records/PayPlan.h"
#include "records/RecordDates.h"

#include <QCollator>
#include <QLocale>
#include <QStringEncoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The form's text columns and where they live in the record.
struct TextColumn {
    const char16_t *name;
    QString ContractRecord::*member;
};
// The order here is the order of the form columns everywhere. load reads the values back by
// position, so a column is added here and nowhere else.
const TextColumn kTexts[] = {
    {u"ContNumber", &ContractRecord::number},     {u"ContName", &ContractRecord::name},
    {u"ContAName", &ContractRecord::aName},       {u"ContAUser", &ContractRecord::aUser},
    {u"ContBName", &ContractRecord::bName},       {u"ContBUser", &ContractRecord::bUser},
    {u"ContCName", &ContractRecord::cName},       {u"ContCUser", &ContractRecord::cUser},
    {u"ContContent", &ContractRecord::content},   {u"ContState", &ContractRecord::state},
    {u"ContType", &ContractRecord::type},         {u"ContProject", &ContractRecord::project},
    {u"ContMoneyType", &ContractRecord::moneyType}, {u"ContDept", &ContractRecord::dept},
    {u"ContCash", &ContractRecord::cash},         {u"ContEmployee", &ContractRecord::employee},
    {u"ContCheck", &ContractRecord::check},       {u"ContRemark", &ContractRecord::remark},
    {u"ContBorrow", &ContractRecord::borrow},     {u"ContFilePath", &ContractRecord::filePath},
    {u"ContOperator", &ContractRecord::operatorName}, {u"ContClassView", &ContractRecord::groupText},
};
struct AmountColumn {
    const char16_t *name;
    std::optional<double> ContractRecord::*member;
};
const AmountColumn kAmounts[] = {{u"ContTotal", &ContractRecord::total}, {u"ContGMoney", &ContractRecord::gMoney}};
struct DateColumn {
    const char16_t *name;
    QDate ContractRecord::*member;
};
const DateColumn kDates[] = {{u"ContSignDate", &ContractRecord::signDate},
                             {u"ContBegin", &ContractRecord::begin},
                             {u"ContEnd", &ContractRecord::end},
                             {u"ContRegDate", &ContractRecord::regDate}};

} // namespace

// With 22 texts, 2 amounts and 4 dates this gives 28 columns.
QStringList ContractStore::formColumns()
{
    QStringList cols;
    for (const TextColumn &c : kTexts)
        cols << QString::fromUtf16(c.name);
    for (const AmountColumn &c : kAmounts)
        cols << QString::fromUtf16(c.name);
    for (const DateColumn &c : kDates)
        cols << QString::fromUtf16(c.name);
    return cols;
}

namespace {
// Each form value of the record in the order of formColumns().
template <typename Text, typename Amount, typename Date>
void visitFormValues(const ContractRecord &r, Text text, Amount amount, Date date)
{
    for (const TextColumn &c : kTexts)
        text(r.*c.member);
    for (const AmountColumn &c : kAmounts)
        amount(r.*c.member);
    for (const DateColumn &c : kDates)
        date(r.*c.member);
}
} // namespace

QVariantList ContractStore::formValues(const ContractRecord &r)
{
    QVariantList values;
    values.reserve(qsizetype(std::size(kTexts) + std::size(kAmounts) + std::size(kDates)));
    // A null text becomes "", an empty amount a null QVariant (NULL), and a date whatever
    // RecordDates::toStored gives.
    visitFormValues(
        r, [&values](const QString &text) { values << QVariant(text.isNull() ? u""_s : text); },
        [&values](const std::optional<double> &amount) { values << (amount ? QVariant(*amount) : QVariant()); },
        [&values](const QDate &date) { values << RecordDates::toStored(date); });
    return values;
}

void ContractStore::bindFormValues(Stmt &statement, const ContractRecord &r, const QString &id, bool idFirst,
                                   QByteArray *buffer)
{
    // Statement parameters are numbered from 1.
    int i = 1;
    // Every parameter is bound again.
    statement.reset();
    QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Room for every text before the first is bound: the values point into the buffer.
    qsizetype room = utf8.requiredSpace(id.size()) + 1;
    visitFormValues(
        r, [&](const QString &text) { room += utf8.requiredSpace(text.size()); }, [](const std::optional<double> &) {},
        // A year of more than four digits makes a longer text.
        [&](const QDate &) { room += utf8.requiredSpace(32); });
    // The buffer only grows, so when reused for many rows it is allocated once it is large enough.
    // It is resized before anything points into it.
    if (buffer->size() < room)
        buffer->resize(room);
    char *out = buffer->data();
    // A null text is stored as "", as formValues() gives it.
    const auto text = [&](int at, QStringView value) {
        // appendToBuffer writes the UTF-8 at out and returns its end. The length bound is end
        // minus out, and out moves on so the next value does not overwrite this one.
        char *const end = utf8.appendToBuffer(out, value);
        statement.bindUtf8(at, out, end - out);
        out = end;
    };
    if (idFirst)
        text(i++, id);
    visitFormValues(
        r, [&](const QString &value) { text(i++, value); },
        [&](const std::optional<double> &amount) {
            if (amount)
                statement.bind(i++, *amount);
            else
                statement.bindNull(i++);
        },
        [&](const QDate &date) {
            // When writeStored puts the date into the buffer, those ten bytes are bound. Otherwise
            // a valid date is bound as the text of toStored, and an invalid (empty) date as NULL.
            if (RecordDates::writeStored(date, out)) {
                statement.bindUtf8(i++, out, 10);
                out += 10;
            } else if (date.isValid()) {
                text(i++, RecordDates::toStored(date).toString());
            } else {
                statement.bindNull(i++);
            }
        });
    // Not idFirst: id takes the parameter after the form values, as in update's WHERE (ID = ?).
    // idFirst suits a statement listing ID first, as insert's does.
    if (!idFirst)
        text(i, id);
}

// An exact, case-sensitive linear search; a null member pointer when the column is not a text
// column.
QString ContractRecord::*ContractStore::textMember(const QString &column)
{
    for (const TextColumn &c : kTexts)
        if (column == QStringView(c.name))
            return c.member;
    return nullptr;
}

std::optional<double> ContractRecord::*ContractStore::amountMember(const QString &column)
{
    for (const AmountColumn &c : kAmounts)
        if (column == QStringView(c.name))
            return c.member;
    return nullptr;
}

QDate ContractRecord::*ContractStore::dateMember(const QString &column)
{
    for (const DateColumn &c : kDates)
        if (column == QStringView(c.name))
            return c.member;
    return nullptr;
}

const QList<RecordField<ContractRecord>> &ContractStore::formFields()
{
    // Built once, on the first call, in formColumns() order.
    static const QList<RecordField<ContractRecord>> fields = [] {
        QList<RecordField<ContractRecord>> out;
        for (const TextColumn &c : kTexts)
            out.append({QString::fromUtf16(c.name), c.member});
        for (const AmountColumn &c : kAmounts)
            out.append({QString::fromUtf16(c.name), c.member});
        for (const DateColumn &c : kDates)
            out.append({QString::fromUtf16(c.name), c.member});
        return out;
    }();
    return fields;
}

namespace {

// The first column's text of every row, NULLs skipped.
QStringList column(Db &db, const QString &sql)
{
    QStringList out;
    Stmt st(db, sql);
    while (st.step())
        if (!st.isNull(0))
            out << st.text(0);
    return out;
}
} // namespace

QString ContractStore::missingGroupMessage()
{
    return u"所选的分组已被删除，合同没有保存。请重新选择隶属分组。"_s;
}

QString ContractStore::changedMeanwhileMessage()
{
    return u"合同没有保存：在您打开之后，其他用户已经修改了这份合同。"_s;
}

std::optional<ContractRecord> ContractStore::load(const QString &id)
{
    const QStringList cols = formColumns();
    // The version select follows the form columns, so versionAt reads it at the index after the
    // last date.
    Stmt st(m_db, u"SELECT %1%2 FROM Contract WHERE (ID = ?)"_s.arg(cols.join(u','), versionSelect(m_db)));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    ContractRecord r;
    r.id = id;
    int i = 0;
    for (const TextColumn &c : kTexts) {
        r.*c.member = st.text(i);
        ++i;
    }
    for (const AmountColumn &c : kAmounts) {
        // A text that is no number (written by someone else) stays empty.
        const StorageClass type = st.columnClass(i);
        // Only integer or real storage gives an amount; anything else leaves it nullopt.
        if (type == StorageClass::Integer || type == StorageClass::Real)
            r.*c.member = st.real(i);
        ++i;
    }
    for (const DateColumn &c : kDates) {
        r.*c.member = RecordDates::fromStored(st.value(i));
        ++i;
    }
    r.version = versionAt(st, i);
    return r;
}

bool ContractStore::exists(const QString &id)
{
    // A valid variant means a row was found.
    return m_db.scalar(u"SELECT 1 FROM Contract WHERE (ID = ?)"_s, {id}).isValid();
}

QList<int> ContractStore::linkedGroups(const QString &id) { return GroupAssignment::linkedGroups(m_db, id); }

void ContractStore::writeLinks(const QString &id, const QList<int> &groupIds)
{
    try {
        // A group gone since it was chosen becomes a constraint error with the form's message. The
        // transaction is then never committed.
        GroupStore::requireGroups(m_db, groupIds);
    } catch (const RowGoneError &) {
        // Said as the contract form words it: the contract was not saved.
        throw DbError(missingGroupMessage(), DbError::kConstraint);
    }
    GroupAssignment::writeLinks(m_db, id, groupIds);
}

RowVersion ContractStore::insert(const ContractRecord &record, const QList<int> &groupIds)
{
    const QStringList cols = formColumns();
    Transaction tx(m_db);
    QVariantList values{record.id};
    // ID, the form values, then 0 for RangeEdit, matching the column list.
    values << formValues(record) << 0;
    const QString sql =
        u"INSERT INTO Contract(ID,%1,RangeEdit) VALUES(?%2,?)"_s.arg(cols.join(u','), u",?"_s.repeated(cols.size()));
    RowVersion version;
    // Only on a book with a row-version column does RETURNING hand back the new row's version;
    // otherwise the version stays empty.
    if (const QString column = m_db.rowVersionColumn(); !column.isEmpty()) {
        // A form that stays open on the new contract saves over this version only.
        Stmt st(m_db, sql + u" RETURNING "_s + column);
        st.bindAll(values);
        if (st.step())
            version.text = st.text(0);
    } else {
        m_db.exec(sql, values);
    }
    writeLinks(record.id, groupIds);
    tx.commit();
    return version;
}

bool ContractStore::update(const ContractRecord &record, const std::optional<QList<int>> &groupIds)
{
    QStringList sets;
    for (const QString &c : formColumns())
        sets << c + u"=?"_s;
    // One statement alone is written whole by itself: without links to
    // write, no transaction holds the row (and other writers) any longer.
    std::optional<Transaction> tx;
    if (groupIds)
        tx.emplace(m_db);
    QVariantList values = formValues(record);
    // The ID goes last for the WHERE. The %1 there is left for writeOverVersion. A false from it
    // returns before any link is written.
    values << record.id;
    // Another user's change since the record was read must not be overwritten unseen.
    if (!writeOverVersion<ContractRecord>(m_db, u"UPDATE Contract SET "_s + sets.join(u',') + u" WHERE (ID = ?%1)"_s,
                                          values, record.version, changedMeanwhileMessage(),
                                          [&] { return load(record.id); }))
        return false;
    if (groupIds) {
        writeLinks(record.id, *groupIds);
        tx->commit();
    }
    return true;
}

void ContractStore::remove(const QStringList &ids)
{
    Transaction tx(m_db);
    // The contracts first: a payment, installment or attachment being added
    // holds its contract (lockContract), so it is either refused or already
    // committed, and then deleted below. In one order, so two users
    // deleting the same contracts do not wait on each other.
    const QString lock = m_db.rowLockClause(RowLock::Update);
    // Rows are locked only where the database gives a lock clause. The sorted copy fixes the
    // order; the deletes below keep the given order.
    if (!lock.isEmpty()) {
        QStringList sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        Stmt st(m_db, u"SELECT 1 FROM Contract WHERE (ID = ?)"_s + lock);
        for (const QString &id : std::as_const(sorted)) {
            st.reset();
            st.bind(1, id);
            // The result is not needed; the step takes the lock.
            st.step();
        }
    }
    // Prepared once and rebound for each ID.
    Stmt trade(m_db, u"DELETE FROM Trade WHERE (ContID = ?)"_s);
    Stmt attach(m_db, u"DELETE FROM Attachment WHERE (ContID = ?)"_s);
    Stmt links(m_db, u"DELETE FROM ClassRecord WHERE (CID = ?)"_s);
    Stmt contract(m_db, u"DELETE FROM Contract WHERE (ID = ?)"_s);
    for (const QString &id : ids) {
        // The payments, attachments and links go before the contract row itself.
        for (Stmt *st : {&trade, &attach, &links, &contract}) {
            st->reset();
            st->bind(1, id);
            st->exec();
        }
    }
    // The plans of all given contracts are removed in one call, inside the same transaction.
    PayPlanStore::removeForContracts(m_db, ids);
    tx.commit();
}

QCollator ContractStore::suggestionOrder() { return QCollator(QLocale(QLocale::Chinese, QLocale::China)); }

ContractStore::Suggestions ContractStore::suggestions(const std::atomic_bool *cancel)
{
    // Decoded in SQL, so a text stored both as GBK (older versions) and as
    // UTF-8 comes once.
    const QCollator order = suggestionOrder();
    auto distinct = [&](const char16_t *col) {
        // Checked before each column; once set, this and the remaining columns come back empty.
        if (cancel && cancel->load())
            return QStringList();
        const QString c = QString::fromUtf16(col);
        QStringList list = column(m_db, u"SELECT DISTINCT book_text(%1) FROM Contract"_s.arg(c));
        // Drops empty texts; NULLs were already skipped by column().
        list.removeAll(QString());
        // stable_sort keeps texts the collator ranks equal in the order the query gave them.
        std::stable_sort(list.begin(), list.end(),
                         [&](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
        return list;
    };
    Suggestions s;
    s.names = distinct(u"ContName");
    s.aNames = distinct(u"ContAName");
    s.bNames = distinct(u"ContBName");
    s.aUsers = distinct(u"ContAUser");
    s.bUsers = distinct(u"ContBUser");
    return s;
}
