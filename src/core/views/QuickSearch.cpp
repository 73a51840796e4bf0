#include "views/QuickSearch.h"

#include "data/Db.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Column names of a table as the table spells them, keyed case-insensitively
// (SQLite matches identifiers without regard to ASCII case).
QHash<QString, QString> RealColumns(Db &db, const QString &table)
{
    QHash<QString, QString> columns;
    Stmt st(db, u"SELECT name FROM pragma_table_info(?)"_s);
    st.bind(1, table);
    while (st.step()) {
        const QString name = st.text(0);
        columns.insert(name.toLower(), name);
    }
    return columns;
}

// A real column name as an identifier: bare when it is a plain word, else
// quoted so an odd name from a book made elsewhere cannot change the statement.
QString Identifier(const QString &name)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (plain.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

QStringList SearchFields(Db &db, const QString &table)
{
    const QHash<QString, QString> real = RealColumns(db, table);
    QStringList fields;
    Stmt st(db,
        u"SELECT OldFieldName FROM VIEWCFG WHERE ((TableName = ?) AND (IsSeach <> 0) AND (ValueType =1)) "
        "ORDER BY SeachTaxis, ID"_s);
    st.bind(1, table);
    while (st.step()) {
        const auto it = real.constFind(st.text(0).toLower());
        if (it != real.cend())
            fields << it.value();
    }
    return fields;
}

ListQuery BuildSearchCondition(Db &db, const QString &table, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QStringList fields = SearchFields(db, table);
    if (fields.isEmpty())
        return {u"0 = 1"_s, {}};
    const QString pattern = u'%' + text + u'%';
    ListQuery condition;
    QStringList tests;
    for (const QString &field : fields) {
        tests << u"("_s + Identifier(field) + u" LIKE ?)"_s;
        condition.values << pattern;
    }
    condition.sql = u"("_s + tests.join(u" OR "_s) + u" )"_s;
    return condition;
}

QString TrimSearchText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

ListQuery QuickSearchStatement(Db &db, const QString &boxText, int level, const ListQuery &current)
{
    const QString text = TrimSearchText(boxText);
    if (text.isEmpty())
        return current;
    const ListQuery condition = BuildSearchCondition(db, u"Contract"_s, text);
    ListQuery query;
    query.sql = u"SELECT CI.* FROM Contract AS CI WHERE ((CI.RangeEdit < ?) AND ("_s + condition.sql + u"))"_s;
    query.values << level;
    query.values << condition.values;
    return query;
}
