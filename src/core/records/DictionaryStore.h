#pragma once
// The data dictionary (DICT): the choice lists of the record forms, grouped
// by area (SortName) and category (SortSmName). Every value is bound;
// failures are thrown as DbError with the database's message.
//
// Thread-safety: the thread of the Db.

#include <QList>
#include <QString>
#include <QStringList>

class Db;

class DictionaryStore {
public:
    struct Item {
        qint64 id = 0;
        QString content;
    };
    struct Area {
        QString name;
        QStringList categories; // in order of first appearance
    };

    // The area of every category the forms use.
    static QString formArea() { return QStringLiteral("合同页面"); }

    explicit DictionaryStore(Db &db) : m_db(db) {}

    // Items of one category in Taxis order; rows without Taxis (added
    // through the dictionary dialog) come first, equal keys by ID.
    QList<Item> items(const QString &area, const QString &category);
    // Their texts, as a combo box offers them.
    QStringList contents(const QString &area, const QString &category);
    // Areas and their categories, in order of first appearance.
    QList<Area> areas();

    // Appends an item (Taxis stays NULL) and returns its ID.
    qint64 add(const QString &area, const QString &category, const QString &content);
    // False when the row no longer exists.
    bool change(qint64 id, const QString &content);
    // Deletes the rows in one transaction.
    void remove(const QList<qint64> &ids);

private:
    Db &m_db;
};
