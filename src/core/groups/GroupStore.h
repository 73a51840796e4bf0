#pragma once
// The statements of the group commands. Each change of several rows runs
// in one transaction: it is written whole or not at all. Throws DbError.
//
// Thread-safety: the thread of the Db.

#include "data/Db.h"

#include <QString>
#include <QStringList>

class GroupStore {
public:
    // The first free identifier above the largest in ClassView (1 for an
    // empty table), claimed for the caller's transaction, which inserts it:
    // on a server book another user adding groups meanwhile draws others
    // (Db::claimFreeKey), and may skip a few.
    static int allocateId(Db &db);
    // Inserts a group with ClassSort = ID and level 0 below `pid`; returns its ID.
    static int addGroup(Db &db, int pid, const QString &caption);
    // The same without a transaction or a check of the parent, for callers
    // that add groups with other rows in a transaction of their own.
    static int insertGroup(Db &db, int pid, const QString &caption);
    // Many groups inserted in one transaction of the caller's, as insertGroup()
    // does: one statement, the identifiers counted on from the first free
    // one, each claimed as allocateId() claims it.
    class Inserter {
    public:
        explicit Inserter(Db &db);
        int insert(int pid, const QString &caption);

    private:
        Db &m_db;
        Stmt m_insert;
        int m_next;
    };
    // Throws RowGoneError when one of the groups has no row (0, "合同分类", always exists).
    // Writes that depend on a group call this inside their transaction; on
    // a server book the groups then stay until it ends.
    static void requireGroups(Db &db, const QList<int> &ids);
    static QString groupGoneMessage();
    // Deletes the group and its whole subtree, hidden groups included.
    // Links in ClassRecord and the contracts are left as they are.
    static void deleteGroupTree(Db &db, int id);
    // Renames the group and rewrites the group text of every linked contract.
    static void renameGroup(Db &db, int id, const QString &oldCaption, const QString &newCaption);
    // The group text with every "/"-separated name equal to `oldName` replaced; an
    // empty text becomes `newName`.
    static QString renameInGroupText(const QString &text, const QString &oldName, const QString &newName);
    // Moves group a to the place of its neighbour b among `shownSiblings`
    // (their parent's children as the tree shows them, before the move), so
    // that the next fill shows the order the move shows: swaps the ClassSort
    // values of a and b when the stored values follow the shown order, else
    // numbers the shown siblings 1, 2, ... in their order after the move.
    // Throws RowGoneError when a or b has no row.
    static void swapSort(Db &db, int a, int b, const QList<int> &shownSiblings);
    // True when `id` lies in the subtree of `ancestor` in the book (itself included).
    static bool isWithin(Db &db, int id, int ancestor);
    // Makes `id` a child of `pid`; refuses (false, nothing written) when `pid` lies in
    // the subtree of `id`, which would cut both off from the root.
    static bool reparentGroup(Db &db, int id, int pid);
    // Each contract afterwards belongs to group `groupId` alone, with `caption` as its group text.
    static void moveContractsToGroup(Db &db, const QStringList &contractIds, int groupId, const QString &caption);

private:
    static int firstFreeId(Db &db);
    static int claimId(Db &db, int from);
};
