#include "groups/GroupStore.h"

#include "data/Db.h"
#include "groups/GroupAssignment.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

int GroupStore::allocateId(Db &db) { return claimId(db, firstFreeId(db)); }

int GroupStore::firstFreeId(Db &db)
{
    // max(...,0): identifiers stay above 0, which belongs to "合同分类".
    return db.scalar(u"SELECT max(coalesce(max(ID), 0), 0) + 1 FROM ClassView"_s).toInt();
}

int GroupStore::claimId(Db &db, int from)
{
    // Another user adding groups at the same moment draws other identifiers.
    return int(db.claimFreeKey(u"ClassView"_s, u"ID"_s, from));
}

void GroupStore::requireGroups(Db &db, const QList<int> &ids)
{
    // Held until the caller's transaction ends: a group deleted meanwhile waits for it.
    Stmt st(db, u"SELECT 1 FROM ClassView WHERE ID = ?"_s + db.rowLockClause(RowLock::KeyShare));
    for (int id : ids) {
        if (id == 0) // "合同分类" has no row
            continue;
        st.reset();
        st.bind(1, id);
        if (!st.step())
            throw RowGoneError(groupGoneMessage());
    }
}

QString GroupStore::groupGoneMessage() { return u"分组已不存在（可能已在另一个窗口中删除）。"_s; }

int GroupStore::addGroup(Db &db, int pid, const QString &caption)
{
    Transaction tx(db);
    requireGroups(db, {pid});
    const int id = insertGroup(db, pid, caption);
    tx.commit();
    return id;
}

int GroupStore::insertGroup(Db &db, int pid, const QString &caption) { return Inserter(db).insert(pid, caption); }

GroupStore::Inserter::Inserter(Db &db)
    : m_db(db), m_insert(db, u"INSERT INTO ClassView (ClassSort,ID,PID,Caption,RangeRefer) VALUES(?,?,?,?,0)"_s),
      m_next(firstFreeId(db))
{
}

int GroupStore::Inserter::insert(int pid, const QString &caption)
{
    const int id = claimId(m_db, m_next);
    m_insert.reset();
    m_insert.bind(1, id).bind(2, id).bind(3, pid).bind(4, caption);
    m_insert.exec();
    m_next = id + 1;
    return id;
}

void GroupStore::deleteGroupTree(Db &db, int id)
{
    Transaction tx(db);
    db.exec(u"WITH RECURSIVE sub(ID) AS (SELECT ? UNION SELECT V.ID FROM ClassView AS V, sub "
            "WHERE (V.PID = sub.ID) AND (V.ID <> 0)) DELETE FROM ClassView WHERE ID IN (SELECT ID FROM sub)"_s,
            {id});
    tx.commit();
}

QString GroupStore::renameInGroupText(const QString &text, const QString &oldName, const QString &newName)
{
    if (text.isEmpty())
        return newName;
    QStringList names = text.split(u'/');
    for (QString &n : names)
        if (n == oldName)
            n = newName;
    return names.join(u'/');
}

void GroupStore::renameGroup(Db &db, int id, const QString &oldCaption, const QString &newCaption)
{
    Transaction tx(db);
    db.exec(u"UPDATE ClassView SET Caption = ? WHERE ID = ?"_s, {newCaption, id});
    struct Link {
        QString cid;
        QString text;
    };
    QList<Link> links;
    {
        Stmt st(db, u"SELECT DISTINCT CI.ID, CI.ContClassView FROM ClassRecord AS C, Contract AS CI "
                    "WHERE (C.CLASSID = ?) AND (CI.ID = C.CID)"_s);
        st.bind(1, id);
        while (st.step())
            links.append({st.text(0), st.text(1)});
    }
    Stmt upd(db, u" UPDATE Contract SET ContClassView = ? WHERE (Contract.ID = ?)"_s);
    for (const Link &l : std::as_const(links)) {
        const QString text = renameInGroupText(l.text, oldCaption, newCaption);
        if (text == l.text)
            continue;
        upd.reset();
        upd.bind(1, text);
        upd.bind(2, l.cid);
        upd.exec();
    }
    tx.commit();
}

void GroupStore::swapSort(Db &db, int a, int b, const QList<int> &shownSiblings)
{
    Q_ASSERT(shownSiblings.contains(a) && shownSiblings.contains(b));
    Transaction tx(db);
    requireGroups(db, {a, b});
    // The swap gives the order shown only when the stored values already
    // follow the tree: strictly ascending, none NULL. Equal values, a group
    // added or dropped since the last fill, break that.
    Stmt st(db, u"SELECT ClassSort IS NULL, ClassSort FROM ClassView WHERE (ID = ?)"_s);
    QHash<int, qint64> sortOf;
    bool follows = true;
    qint64 previous = 0;
    for (int i = 0; i < shownSiblings.size(); ++i) {
        st.reset();
        st.bind(1, shownSiblings.at(i));
        const bool found = st.step();
        const qint64 value = found && !st.integer(0) ? st.int64(1) : 0;
        if (!found || st.integer(0) || (i > 0 && value <= previous))
            follows = false;
        sortOf.insert(shownSiblings.at(i), value);
        previous = value;
    }
    if (follows) {
        db.exec(u"UPDATE ClassView SET ClassSort = ? WHERE ID = ?"_s, {sortOf.value(b), a});
        db.exec(u"UPDATE ClassView SET ClassSort = ? WHERE ID = ?"_s, {sortOf.value(a), b});
    } else {
        // Number the siblings by the order shown after the move. Hidden
        // siblings keep their values: where they fall changes nothing shown.
        QList<int> order = shownSiblings;
        order.swapItemsAt(order.indexOf(a), order.indexOf(b));
        for (int i = 0; i < order.size(); ++i)
            db.exec(u"UPDATE ClassView SET ClassSort = ? WHERE ID = ?"_s, {i + 1, order.at(i)});
    }
    tx.commit();
}

bool GroupStore::isWithin(Db &db, int id, int ancestor)
{
    // Walks upwards by the primary key; a cycle ends the walk.
    Stmt st(db, u"SELECT PID FROM ClassView WHERE ID = ?"_s);
    QSet<qint64> seen;
    qint64 cur = id;
    while (true) {
        if (cur == ancestor)
            return true;
        if (cur == 0 || seen.contains(cur))
            return false;
        seen.insert(cur);
        st.reset();
        st.bind(1, cur);
        if (!st.step() || st.isNull(0))
            return false;
        cur = st.int64(0);
    }
}

bool GroupStore::reparentGroup(Db &db, int id, int pid)
{
    Transaction tx(db);
    requireGroups(db, {id, pid});
    if (pid != 0 && isWithin(db, pid, id))
        return false;
    db.exec(u"UPDATE ClassView SET PID = ? WHERE ID = ?"_s, {pid, id});
    tx.commit();
    return true;
}

void GroupStore::moveContractsToGroup(Db &db, const QStringList &contractIds, int groupId, const QString &caption)
{
    Transaction tx(db);
    requireGroups(db, {groupId});
    GroupAssignment::writeLinks(db, contractIds, {groupId});
    Stmt upd(db, u" UPDATE Contract SET ContClassView = ? WHERE (Contract.ID = ?)"_s);
    for (const QString &cid : contractIds) {
        upd.reset();
        upd.bind(1, caption);
        upd.bind(2, cid);
        upd.exec();
    }
    tx.commit();
}
