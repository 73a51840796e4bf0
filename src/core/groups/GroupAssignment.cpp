#include "groups/GroupAssignment.h"

#include "data/Db.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

std::vector<GroupAssignment::Entry> GroupAssignment::allGroups(Db &db)
{
    struct Row {
        qint64 id, pid, sort;
        bool sortNull;
        QString caption;
    };
    std::vector<Row> rows;
    {
        Stmt st(db, u"SELECT ID, PID, ClassSort, Caption FROM ClassView"_s);
        while (st.step()) {
            if (st.isNull(1) || st.int64(0) == 0 || st.int64(0) == st.int64(1))
                continue;
            rows.push_back({st.int64(0), st.int64(1), st.int64(2), st.isNull(2), st.text(3)});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row &x, const Row &y) {
        if (x.pid != y.pid)
            return x.pid < y.pid;
        if (x.sortNull != y.sortNull)
            return x.sortNull;
        if (x.sort != y.sort)
            return x.sort < y.sort;
        return x.id < y.id;
    });
    QHash<qint64, std::pair<size_t, size_t>> ranges;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i + 1;
        while (j < rows.size() && rows[j].pid == rows[i].pid)
            ++j;
        ranges.insert(rows[i].pid, {i, j});
        i = j;
    }

    std::vector<Entry> out;
    out.reserve(rows.size());
    struct Frame {
        size_t pos, end;
    };
    std::vector<Frame> stack;
    const auto top = ranges.value(0, {0, 0});
    stack.push_back({top.first, top.second});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.pos >= f.end) {
            stack.pop_back();
            continue;
        }
        const Row &r = rows[f.pos++];
        out.push_back({int(r.id), int(r.pid), int(stack.size()), r.caption});
        const auto sub = ranges.value(r.id, {0, 0});
        if (sub.first < sub.second)
            stack.push_back({sub.first, sub.second});
    }
    return out;
}

QList<int> GroupAssignment::linkedGroups(Db &db, const QString &contractId)
{
    QList<int> ids;
    Stmt st(db, u"SELECT ClassRecord.CLASSID FROM ClassRecord WHERE ClassRecord.CID = ?"_s);
    st.bind(1, contractId);
    while (st.step())
        if (!st.isNull(0))
            ids << st.integer(0);
    return ids;
}

void GroupAssignment::replaceLinks(Db &db, const QString &contractId, const QList<int> &groupIds)
{
    Transaction tx(db);
    db.exec(u"Delete from ClassRecord WHERE (ClassRecord.CID = ?)"_s, {contractId});
    Stmt ins(db, u"INSERT INTO ClassRecord(CLASSID,CID) VALUES(?,?)"_s);
    for (int id : groupIds) {
        ins.reset();
        ins.bind(1, id);
        ins.bind(2, contractId);
        ins.exec();
    }
    tx.commit();
}

QString GroupAssignment::groupText(const QStringList &captions) { return captions.join(u'/'); }
