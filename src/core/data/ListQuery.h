#pragma once
// A statement of the contract list: fixed SQL text with "?" placeholders,
// its values, and the order it is listed in. The current list statement
// (what quick search narrows and a refresh repeats) is sql and values;
// the order travels beside it and is added here only.

#include <QString>
#include <QVariantList>

struct ListQuery {
    ListQuery() = default;
    ListQuery(QString text, QVariantList vals = {}, QString order = {})
        : sql(std::move(text)), values(std::move(vals)), orderBy(std::move(order))
    {
    }

    QString sql;
    QVariantList values;
    QString orderBy; // a fixed fragment such as "ContRegDate DESC", or empty

    bool isEmpty() const { return sql.isEmpty(); }
    // The statement run: sql, then " ORDER BY " and orderBy when there is one.
    QString fullSql() const { return orderBy.isEmpty() ? sql : sql + QStringLiteral(" ORDER BY ") + orderBy; }
    // The same statement, listed in that order.
    ListQuery orderedBy(const QString &order) const { return {sql, values, order}; }
    bool operator==(const ListQuery &o) const { return sql == o.sql && values == o.values && orderBy == o.orderBy; }
};
