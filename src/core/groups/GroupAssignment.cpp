#include "groups/GroupAssignment.h"

#include "data/Db.h"
#include "groups/GroupHierarchy.h"
#include "groups/GroupStore.h"

using namespace Qt::StringLiterals;

std::vector<GroupAssignment::Entry> GroupAssignment::allGroups(Db &db)
{
    std::vector<GroupHierarchy::Key> keys;
    QStringList captions;
    {
        Stmt st(db, u"SELECT ID, PID, ClassSort, Caption FROM ClassView"_s);
        while (st.step()) {
            GroupHierarchy::Key key;
            if (!GroupHierarchy::readKey(st, key))
                continue;
            keys.push_back(key);
            captions << st.text(3);
        }
    }
    std::vector<Entry> out;
    out.reserve(keys.size());
    for (const GroupHierarchy::Visit &v : GroupHierarchy::depthFirst(keys)) {
        const GroupHierarchy::Key &k = keys[size_t(v.index)];
        out.push_back({int(k.id), int(k.pid), v.depth, captions.at(v.index)});
    }
    return out;
}

QList<int> GroupAssignment::linkedGroups(Db &db, const QString &contractId)
{
    QList<int> ids;
    Stmt st(db, u"SELECT CLASSID FROM ClassRecord WHERE (CID = ?) ORDER BY AUTOID"_s);
    st.bind(1, contractId);
    while (st.step())
        if (!st.isNull(0))
            ids << st.integer(0);
    return ids;
}

void GroupAssignment::replaceLinks(Db &db, const QString &contractId, const QList<int> &groupIds)
{
    Transaction tx(db);
    GroupStore::requireGroups(db, groupIds);
    writeLinks(db, contractId, groupIds);
    tx.commit();
}

void GroupAssignment::writeLinks(Db &db, const QString &contractId, const QList<int> &groupIds)
{
    writeLinks(db, QStringList{contractId}, groupIds);
}

void GroupAssignment::writeLinks(Db &db, const QStringList &contractIds, const QList<int> &groupIds)
{
    ContractGroups groupsOfContract;
    groupsOfContract.reserve(size_t(contractIds.size()));
    for (const QString &cid : contractIds)
        groupsOfContract.emplace_back(cid, groupIds);
    writeLinks(db, groupsOfContract);
}

void GroupAssignment::writeLinks(Db &db, const ContractGroups &groupsOfContract, bool replace)
{
    if (groupsOfContract.empty())
        return;
    Stmt del(db, u"DELETE FROM ClassRecord WHERE (CID = ?)"_s);
    Stmt ins(db, u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(?,?)"_s);
    for (const auto &[cid, groups] : groupsOfContract) {
        if (replace) {
            del.reset();
            del.bind(1, cid);
            del.exec();
        }
        for (int id : groups) {
            ins.reset();
            ins.bind(1, id);
            ins.bind(2, cid);
            ins.exec();
        }
    }
}

QString GroupAssignment::groupText(const QStringList &captions) { return captions.join(u'/'); }
