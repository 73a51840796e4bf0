/*
 * Builds the SQL for the contract list's quick search. searchFields reads from VIEWCFG the
 * searchable fields of value type 1 for a table, in their search order, and maps them to the
 * table's real column names. buildSearchCondition ORs one book_contains test per field, each with
 * its own placeholder and bound value. quickSearchStatement trims the box text and combines that
 * condition with a RangeEdit limit.
 */
#include "views/QuickSearch.h"

#include "data/BookSchema.h"
#include "data/Db.h"

#include <QHash>

using namespace Qt::StringLiterals;


QStringList searchFields(Db &db, const QString &table)
{
    const QHash<QString, QString> real = tableColumnLookup(db, table);
    QStringList fields;
    Stmt st(db,
        u"SELECT OldFieldName FROM VIEWCFG WHERE ((TableName = ?) AND (IsSeach <> 0) AND (ValueType =1)) "
        "ORDER BY SeachTaxis NULLS FIRST, ID"_s);
    st.bind(1, table);
    while (st.step()) {
        // Lookup uses the lowercase name, and configured fields with no matching column are
        // skipped.
        const auto it = real.constFind(st.text(0).toLower());
        if (it != real.cend())
            fields << it.value();
    }
    return fields;
}

ListQuery buildSearchCondition(Db &db, const QString &table, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QStringList fields = searchFields(db, table);
    // When no field is searchable, the condition matches no row rather than every row.
    if (fields.isEmpty())
        return {u"0 = 1"_s, {}};
    // book_contains is LIKE '%text%' on the decoded text in one call.
    ListQuery condition;
    QStringList tests;
    for (const QString &field : fields) {
        tests << u"book_contains("_s + quoteIdentifier(field) + u", ?)"_s;
        condition.values << text;
    }
    condition.sql = u"("_s + tests.join(u" OR "_s) + u" )"_s;
    return condition;
}

QString trimSearchText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only code points up to 0x20 count as blank, so control characters and the ASCII space are
    // stripped while other Unicode spaces stay.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

ListQuery quickSearchStatement(Db &db, const QString &boxText, int level, const ListQuery &current)
{
    const QString text = trimSearchText(boxText);
    // Text that is empty after trimming leaves the current query unchanged.
    if (text.isEmpty())
        return current;
    const ListQuery condition = buildSearchCondition(db, u"Contract"_s, text);
    ListQuery query;
    query.sql = u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < ?) AND ("_s + condition.sql + u"))"_s;
    // The level is bound first because its placeholder comes before the condition's in the SQL;
    // the condition's values follow in field order.
    query.values << level;
    query.values << condition.values;
    return query;
}
