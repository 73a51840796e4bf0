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
