#include "data/BookSchema.h"

#include "data/BookTables.h"
#include "data/Db.h"

using namespace Qt::StringLiterals;

namespace {
// A server's catalog: names as the book writes them (the server folds them).
QStringList serverColumns(Db &db, const QString &table, QStringList *types = nullptr)
{
    QStringList names;
    Stmt st(db, u"SELECT column_name, upper(data_type) FROM information_schema.columns "
                "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) ORDER BY ordinal_position"_s);
    st.bind(1, table);
    while (st.step()) {
        names << bookName(st.text(0));
        if (types)
            *types << st.text(1);
    }
    return names;
}
} // namespace

QString realTableName(Db &db, const QString &table)
{
    if (db.isServer())
        return bookName(db.scalar(u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = current_schema() "
                                  "AND lower(tablename) = lower(?)"_s,
                                  {table})
                            .toString());
    return db.scalar(u"SELECT name FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"_s, {table})
        .toString();
}

QStringList tableColumnNames(Db &db, const QString &table)
{
    if (db.isServer())
        return serverColumns(db, table);
    QStringList names;
    const QString real = realTableName(db, table);
    if (real.isEmpty())
        return names;
    // The name comes from sqlite_master itself; pragma_table_info takes it bound.
    Stmt st(db, u"SELECT name FROM pragma_table_info(?)"_s);
    st.bind(1, real);
    while (st.step())
        names << st.text(0);
    return names;
}

QHash<QString, QString> tableColumnLookup(Db &db, const QString &table)
{
    QHash<QString, QString> columns;
    for (const QString &name : tableColumnNames(db, table))
        columns.insert(name.toLower(), name);
    return columns;
}

QHash<QString, QString> tableColumnTypes(Db &db, const QString &table)
{
    QHash<QString, QString> types;
    if (db.isServer()) {
        // The nine tables keep the types a file book declares (DATE is text on a server).
        QStringList serverTypes;
        const QStringList names = serverColumns(db, table, &serverTypes);
        const QHash<QString, QString> declared = bookDeclaredTypes(table);
        for (qsizetype i = 0; i < names.size(); ++i)
            types.insert(names.at(i).toLower(), declared.value(names.at(i).toLower(), serverTypes.at(i)));
        return types;
    }
    Stmt st(db, u"SELECT name, type FROM pragma_table_info(?)"_s);
    st.bind(1, table);
    while (st.step())
        types.insert(st.text(0).toLower(), st.text(1));
    return types;
}

QString realColumnName(Db &db, const QString &table, const QString &name)
{
    if (name.isEmpty())
        return QString();
    return tableColumnLookup(db, table).value(name.toLower());
}

QString quoteIdentifier(const QString &name)
{
    const auto plain = [](const QString &s) {
        if (s.isEmpty() || s.at(0).isDigit())
            return false;
        for (QChar c : s)
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'_')
                return false;
        return true;
    };
    if (plain(name))
        return name;
    QString q = name;
    q.replace(u'"', u"\"\""_s);
    return u'"' + q + u'"';
}
