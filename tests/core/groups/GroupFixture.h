#pragma once
// Small helpers for books with user groups and links, and a text dump of
// the group tree for comparisons.

#include "data/Db.h"
#include "groups/GroupItemModel.h"

#include <QStringList>
#include <QVariant>

namespace fixture {

// A ClassView row; pass QVariant() for a NULL level or sort.
inline void group(Db &db, int id, const QVariant &pid, const QString &caption, const QVariant &level = 0,
                  const QVariant &sort = QVariant(), const QVariant &rcount = QVariant())
{
    db.exec(QStringLiteral("INSERT INTO ClassView(ID,PID,ClassSort,Caption,RangeRefer,RCount) VALUES(?,?,?,?,?,?)"),
            {id, pid, sort.isValid() ? sort : QVariant(id), caption, level, rcount});
}

inline void link(Db &db, int groupId, const QString &cid)
{
    db.exec(QStringLiteral("INSERT INTO ClassRecord(CLASSID,CID) VALUES(?,?)"), {groupId, cid});
}

// One line per node below `parent`, indented by two blanks per level: the node's text.
inline void dump(const QAbstractItemModel &m, const QModelIndex &parent, int depth, QStringList &out)
{
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        out << QString(depth * 2, QLatin1Char(' ')) + i.data().toString();
        dump(m, i, depth + 1, out);
    }
}

inline QStringList dump(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    dump(m, parent, 0, out);
    return out;
}

// Finds the node whose text is `text` anywhere in the tree.
inline QModelIndex find(const QAbstractItemModel &m, const QString &text, const QModelIndex &parent = QModelIndex())
{
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        if (i.data(GroupItemModel::CaptionRole).toString() == text || i.data().toString() == text)
            return i;
        const QModelIndex sub = find(m, text, i);
        if (sub.isValid())
            return sub;
    }
    return {};
}

// Fills the model from the book on this thread.
inline void fillNow(GroupItemModel &m, Db &db, int level = 100)
{
    m.adoptFill(GroupTreeFill::fill(db, level));
}

} // namespace fixture
