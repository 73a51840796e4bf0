#pragma once
// The data module: owns the two book connections for the whole run.
// The book connection is the open contract book every list and statement uses;
// the spare connection tests another file's password before switching to it.
//
// Thread-safety: GUI thread only. A worker thread opens its own Db on the
// same file instead of touching these connections.

#include "data/books/BookLock.h"
#include "data/Db.h"

#include <QObject>
#include <QString>

class DataModule : public QObject {
    Q_OBJECT
public:
    static DataModule &instance();

    Db &bookDb() { return m_bookDb; }
    Db &spareDb() { return m_spareDb; }
    // Held for the open book while this copy of the program has it open.
    BookLock &bookLock() { return m_lock; }

    // The window caption last announced ("<file name> - 青杉合同管理").
    QString caption() const { return m_caption; }
    // Caption for a book path: its file name, " - " and the program title.
    static QString captionFor(const QString &path);
    // Announces the caption of a book path.
    void announceBook(const QString &path);
    // Puts back an earlier caption (after a refused switch).
    void restoreCaption(const QString &caption);
    // Tells listeners that the book connection now holds a usable book.
    void announceOpened(const QString &path);

signals:
    void captionChanged(const QString &caption);
    void bookOpened(const QString &path);

private:
    DataModule() = default;
    Db m_bookDb;
    Db m_spareDb;
    BookLock m_lock;
    QString m_caption;
};
