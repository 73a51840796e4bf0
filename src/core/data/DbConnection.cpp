/*
 * Default exec: prepares the statement, binds the values from 1 in order, and steps through every
 * row.
 */
#include "data/DbConnection.h"

void DbConnection::exec(const QString &sql, const QVariantList &values)
{
    const std::unique_ptr<DbStatement> st = prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        st->bind(i + 1, values.at(i));
    while (st->step()) {
    }
}
