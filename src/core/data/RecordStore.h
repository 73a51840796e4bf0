#pragma once
// The one write path for single fields of a book's records: the grid's
// in-place edit and the record forms write through here. Nothing is shown:
// a failure comes back as a DbError carrying the database's message.
//
// Thread-safety: as the Db it was given.

#include <QString>
#include <QVariant>

class Db;

class RecordStore {
public:
    explicit RecordStore(Db &db) : m_db(db) {}

    // Sets one column of the row whose ID is `id`. Table and column are
    // checked against the book first. Throws DbError, also when no row has
    // that ID any more (deleted meanwhile): such a write is never taken as saved.
    void updateColumn(const QString &table, const QString &column, const QVariant &id, const QVariant &value);
    // The same for a value the user changed from `seen`. A server book is
    // shared by several users: there the write is refused with
    // changedMeanwhileMessage() when the column no longer holds `seen`,
    // instead of overwriting another user's change.
    void updateColumn(const QString &table, const QString &column, const QVariant &id, const QVariant &value,
                      const QVariant &seen);

    // Message of the error thrown for a row that no longer exists.
    static QString recordGoneMessage();
    static QString changedMeanwhileMessage();

private:
    void update(const QString &table, const QString &column, const QVariant &id, const QVariant &value,
                const QVariant *seen);

    Db &m_db;
};
