#pragma once
// Which version of a row a record was read at, and the refusal of a save
// over a row someone else changed since. On a server book several users
// edit the same contracts; a save must not silently overwrite another
// user's change, so the stores write a record read with a version only
// over that same version of its row (PostgreSQL's xmin, which every
// UPDATE of the row renews).
//
// Thread-safety: plain values.

#include "data/Db.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <utility>

// The row's xmin as text, read in the same statement as the row; empty for
// a file book and for a record not read from the book.
struct RowVersion {
    QString text;

    bool isEmpty() const { return text.isEmpty(); }
    // Not part of a record's values: two records holding the same values are
    // equal whatever version each was read at.
    bool operator==(const RowVersion &) const { return true; }
};

// A save refused because the row changed since the record was read; nothing
// was written. Carries the row as stored now, with its new version: saved
// again with that version, the record deliberately replaces it.
template <typename Record>
class ChangedMeanwhileError : public DbError {
public:
    ChangedMeanwhileError(const QString &message, Record current)
        : DbError(message, 0), m_current(std::move(current))
    {
    }
    const Record &current() const { return m_current; }

private:
    Record m_current;
};

// ",<version>" to add to a select list that reads a record, so that the
// version is that of exactly these values; empty on a book without versions.
inline QString versionSelect(const Db &db)
{
    const QString column = db.rowVersionColumn();
    return column.isEmpty() ? column : QStringLiteral(",") + column;
}

// The version a select list with versionSelect() gave at `column`; empty when it gave none.
inline RowVersion versionAt(const Stmt &st, int column)
{
    return {column < st.columnCount() ? st.text(column) : QString()};
}

// " AND <version> = ?", the condition of a WHERE that writes a row only
// over the version bound to it; empty on a book without versions.
inline QString versionCondition(const Db &db)
{
    const QString column = db.rowVersionColumn();
    return column.isEmpty() ? column : QStringLiteral(" AND ") + column + QStringLiteral(" = ?");
}

// Runs `sql`, an UPDATE or DELETE of one row whose WHERE holds "%1" where
// the version check goes, with `values` bound. A record read with a version
// is written only over that version of its row. True when the row was
// written; false when it is gone. When it is there but changed since,
// nothing is written and ChangedMeanwhileError<Record> carries the row as
// `reload()` (an std::optional<Record>) reads it now. A file book and a
// record read without a version write as before.
template <typename Record, typename Reload>
bool writeOverVersion(Db &db, const QString &sql, QVariantList values, const RowVersion &version,
                      const QString &message, Reload reload)
{
    const bool checked = !version.isEmpty() && !versionCondition(db).isEmpty();
    if (checked)
        values << version.text;
    db.exec(sql.arg(checked ? versionCondition(db) : QString()), values);
    if (db.changes() > 0)
        return true;
    if (checked)
        if (std::optional<Record> now = reload())
            throw ChangedMeanwhileError<Record>(message, std::move(*now));
    return false;
}
