/*
 * Reads and edits the DICT table on the shared Db, always with bound parameters. items() lists one
 * category's rows, and contents() reduces them to their texts. areas() groups every row's area and
 * category in ID order. add, change and remove write a single row or a batch of deletions.
 */
#include "records/DictionaryStore.h"

#include "data/Db.h"
#include <algorithm>

using namespace Qt::StringLiterals;

QList<DictionaryStore::Item> DictionaryStore::items(const QString &area, const QString &category)
{
    QList<Item> out;
    // NULL sorts before every number in SQLite. Older books hold GBK bytes,
    // so the names are compared in their UTF-8 form.
    Stmt st(m_db, u"SELECT ID, Content FROM DICT WHERE ((book_text(SortName) = ?) AND (book_text(SortSmName) = ?)) "
                  "ORDER BY Taxis NULLS FIRST, ID"_s);
    st.bind(1, area);
    st.bind(2, category);
    while (st.step())
        out << Item{st.int64(0), st.text(1)};
    return out;
}

QStringList DictionaryStore::contents(const QString &area, const QString &category)
{
    QStringList out;
    for (const Item &item : items(area, category))
        out << item.content;
    return out;
}

QList<DictionaryStore::Area> DictionaryStore::areas()
{
    QList<Area> out;
    Stmt st(m_db, u"SELECT SortName, SortSmName FROM DICT ORDER BY ID"_s);
    while (st.step()) {
        const QString area = st.text(0);
        const QString category = st.text(1);
        // Areas keep the order in which the ID-ordered rows first name them; rows (A,x), (B,y),
        // (A,z) give A:[x,z] and B:[y].
        auto it = std::find_if(out.begin(), out.end(), [&](const Area &a) { return a.name == area; });
        if (it == out.end()) {
            out << Area{area, {}};
            // Appending may reallocate the list, so the iterator is taken again from the new end
            // rather than kept from before.
            it = out.end() - 1;
        }
        // A category repeated within an area is kept once, at its first place.
        if (!it->categories.contains(category))
            it->categories << category;
    }
    return out;
}

qint64 DictionaryStore::add(const QString &area, const QString &category, const QString &content)
{
    m_db.exec(u"INSERT INTO DICT(SortName,SortSmName,Content) VALUES(?,?,?)"_s, {area, category, content});
    // Taken right after the insert on the same connection, so it is the ID of this row.
    return m_db.lastInsertRowId();
}

bool DictionaryStore::change(qint64 id, const QString &content)
{
    m_db.exec(u"UPDATE DICT SET Content = ? WHERE (ID = ?)"_s, {content, id});
    // An ID with no row updates nothing, so the result is false.
    return m_db.changes() > 0;
}

void DictionaryStore::remove(const QList<qint64> &ids)
{
    // The deletes commit together; an exception from any of them leaves commit unreached.
    Transaction tx(m_db);
    Stmt del(m_db, u"DELETE FROM DICT WHERE (ID = ?)"_s);
    for (qint64 id : ids) {
        // The statement is reset before each rebinding so it can run again.
        del.reset();
        del.bind(1, id);
        del.exec();
    }
    tx.commit();
}
