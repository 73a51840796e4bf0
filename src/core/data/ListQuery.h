#pragma once
// The current list statement of the contract list: fixed SQL text with "?"
// placeholders plus its values, without ORDER BY.

#include <QString>
#include <QVariantList>

struct ListQuery {
    QString sql;
    QVariantList values;

    bool isEmpty() const { return sql.isEmpty(); }
    bool operator==(const ListQuery &o) const { return sql == o.sql && values == o.values; }
};
