#include "groups/GroupHierarchy.h"

#include "data/Db.h"

#include <QHash>
#include <algorithm>

bool GroupHierarchy::readKey(const Stmt &st, Key &key)
{
    if (st.isNull(1))
        return false;
    key.id = st.int64(0);
    key.pid = st.int64(1);
    key.sortNull = st.isNull(2);
    key.sort = key.sortNull ? 0 : st.int64(2);
    return key.id != 0 && key.id != key.pid;
}

std::vector<GroupHierarchy::Visit> GroupHierarchy::depthFirst(const std::vector<Key> &keys)
{
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        const Key &x = keys[size_t(a)];
        const Key &y = keys[size_t(b)];
        if (x.pid != y.pid)
            return x.pid < y.pid;
        if (x.sortNull != y.sortNull)
            return x.sortNull;
        if (x.sort != y.sort)
            return x.sort < y.sort;
        return x.id < y.id;
    });

    // parent ID -> [first, end) in `order`
    QHash<qint64, std::pair<int, int>> ranges;
    ranges.reserve(qsizetype(keys.size()));
    for (int i = 0; i < int(order.size());) {
        const qint64 pid = keys[size_t(order[size_t(i)])].pid;
        int j = i + 1;
        while (j < int(order.size()) && keys[size_t(order[size_t(j)])].pid == pid)
            ++j;
        ranges.insert(pid, {i, j});
        i = j;
    }

    struct Frame {
        int pos;
        int end;
    };
    std::vector<Visit> out;
    out.reserve(keys.size());
    std::vector<Frame> stack;
    const auto top = ranges.value(0, {0, 0});
    stack.push_back({top.first, top.second});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.pos >= f.end) {
            stack.pop_back();
            continue;
        }
        const int index = order[size_t(f.pos++)];
        out.push_back({index, int(stack.size())});
        const auto sub = ranges.value(keys[size_t(index)].id, {0, 0});
        if (sub.first < sub.second)
            stack.push_back({sub.first, sub.second});
    }
    return out;
}
