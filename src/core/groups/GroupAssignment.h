#pragma once
// The data side of the group assignment dialog: every group of the book in
// tree order (no access level applies), the groups a contract is linked
// to, and the replacement of its links. Throws DbError.
//
// Thread-safety: the thread of the Db.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Db;

class GroupAssignment {
public:
    struct Entry {
        int id = 0;
        int pid = 0;
        int depth = 1; // 1 for a top-level group
        QString caption;
    };

    // Every group reachable from the root, depth first, siblings by ClassSort
    // then ID; groups naming themselves as parent and orphans are left out.
    static std::vector<Entry> allGroups(Db &db);
    // Identifiers of the groups the contract is linked to, in the order linked.
    static QList<int> linkedGroups(Db &db, const QString &contractId);
    // The contract is afterwards linked to exactly `groupIds` (in that order), in one transaction.
    static void replaceLinks(Db &db, const QString &contractId, const QList<int> &groupIds);
    // The same without a transaction or a check that the groups exist, for
    // callers that write the links with other rows and check on their own.
    // The one writer of ClassRecord links.
    static void writeLinks(Db &db, const QString &contractId, const QList<int> &groupIds);
    // Each of the contracts linked to exactly `groupIds`.
    static void writeLinks(Db &db, const QStringList &contractIds, const QList<int> &groupIds);
    // Each contract linked to exactly its groups, in the order given (a
    // contract named twice ends with its last groups); the statements are
    // made once. `replace` false for contracts that have no links yet.
    using ContractGroups = std::vector<std::pair<QString, QList<int>>>;
    static void writeLinks(Db &db, const ContractGroups &groupsOfContract, bool replace = true);
    // Captions joined by "/".
    static QString groupText(const QStringList &captions);
};
