#include "groups/CatalogFill.h"

#include "data/Db.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct GroupRow {
    qint64 id = 0;
    qint64 pid = 0;
    qint64 sort = 0;
    bool sortNull = false;
    int rcount = 0;
    QString caption;
};

struct TopSpec {
    const char16_t *caption;
    int kind;
    const char16_t *category; // dictionary category of its item groups, or none
};

const TopSpec kTop[] = {
    {u"收付类型", nkCashType, u"收付类型"},
    {u"执行情况", nkState, u"执行情况"},
    {u"业务员", nkEmployee, u"业务员"},
    {u"合同提醒", nkRemind, u"收付类型"},
    {u"合同分类", nkGroupRoot, nullptr},
};

bool cancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Reads every group visible at the level in one pass, then hangs them under
// the root depth first: siblings by ClassSort (NULL first, as the database
// orders it), ties by ID. A group whose parent is not shown is not reached,
// so hidden groups take their subtrees with them; orphans and groups that
// name themselves as parent are never reached either.
int loadGroups(Db &db, int level, CatalogNode *root, const std::atomic_bool *cancel)
{
    std::vector<GroupRow> rows;
    {
        Stmt st(db, CatalogFill::groupsStatement());
        st.bind(1, level);
        while (st.step()) {
            GroupRow r;
            r.id = st.int64(0);
            r.pid = st.isNull(1) ? -1 : st.int64(1);
            r.sortNull = st.isNull(2);
            r.sort = r.sortNull ? 0 : st.int64(2);
            r.caption = st.text(3);
            r.rcount = st.integer(4);
            // ID 0 is "合同分类" itself; a parentless row hangs nowhere.
            if (r.id == 0 || r.id == r.pid || st.isNull(1))
                continue;
            rows.push_back(std::move(r));
            if ((rows.size() & 1023) == 0 && cancelled(cancel))
                return 0;
        }
    }

    std::vector<int> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&rows](int a, int b) {
        const GroupRow &x = rows[size_t(a)];
        const GroupRow &y = rows[size_t(b)];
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
    ranges.reserve(qsizetype(rows.size()));
    for (int i = 0; i < int(order.size());) {
        const qint64 pid = rows[size_t(order[size_t(i)])].pid;
        int j = i + 1;
        while (j < int(order.size()) && rows[size_t(order[size_t(j)])].pid == pid)
            ++j;
        ranges.insert(pid, {i, j});
        i = j;
    }

    struct Frame {
        CatalogNode *node;
        int pos;
        int end;
    };
    int added = 0;
    std::vector<Frame> stack;
    const auto top = ranges.value(0, {0, 0});
    stack.push_back({root, top.first, top.second});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.pos >= f.end) {
            stack.pop_back();
            continue;
        }
        GroupRow &r = rows[size_t(order[size_t(f.pos++)])];
        rCatalogData d;
        d.ID = int(r.id);
        d.Caption = std::move(r.caption);
        d.ImageIndex = tiUserGroup;
        d.Count = r.rcount;
        d.IsSystem = false;
        d.Kind = nkUserGroup;
        CatalogNode *node = f.node->append(std::make_unique<CatalogNode>(std::move(d)));
        ++added;
        const auto sub = ranges.value(r.id, {0, 0});
        if (sub.first < sub.second)
            stack.push_back({node, sub.first, sub.second});
    }
    return added;
}

void loadItems(Db &db, const QString &category, CatalogNode *parent)
{
    Stmt st(db, CatalogFill::dictStatement());
    st.bind(1, u"合同页面"_s);
    st.bind(2, category);
    int position = 0;
    while (st.step()) {
        rCatalogData d;
        d.ID = st.integer(0) + 100;
        d.Caption = CatalogFill::itemCaption(position++, st.text(1));
        d.ImageIndex = tiItem;
        d.IsSystem = true;
        d.Kind = parent->data.Kind;
        parent->append(std::make_unique<CatalogNode>(std::move(d)));
    }
}

} // namespace

QString CatalogFill::groupsStatement()
{
    return u"SELECT ID, PID, ClassSort, Caption, RCount FROM ClassView WHERE RangeRefer < ?"_s;
}

QString CatalogFill::dictStatement()
{
    // Items without Taxis come first; equal Taxis keep the order they were entered.
    return u"SELECT ID, Content FROM DICT WHERE (SortName = ?) AND (SortSmName = ?) ORDER BY Taxis, ID"_s;
}

QString CatalogFill::itemCaption(int position, const QString &content)
{
    return QString::asprintf("%.2d-", position) + content;
}

std::vector<std::unique_ptr<CatalogNode>> CatalogFill::topLayout()
{
    std::vector<std::unique_ptr<CatalogNode>> nodes;
    for (const TopSpec &t : kTop) {
        rCatalogData d;
        d.ID = 0;
        d.Caption = QString::fromUtf16(t.caption);
        d.Kind = t.kind;
        d.IsSystem = true;
        d.ImageIndex = t.kind == nkGroupRoot ? tiGroupRoot : tiSystem;
        auto node = std::make_unique<CatalogNode>(std::move(d));
        node->row = int(nodes.size());
        nodes.push_back(std::move(node));
    }
    return nodes;
}

CatalogFillResult CatalogFill::fill(Db &db, int level, const std::atomic_bool *cancel)
{
    CatalogFillResult result;
    result.topNodes = topLayout();
    try {
        result.groupCount = loadGroups(db, level, result.topNodes[rowGroupRoot].get(), cancel);
        for (int row : {rowCashType, rowState, rowEmployee, rowRemind}) {
            if (cancelled(cancel))
                break;
            loadItems(db, QString::fromUtf16(kTop[row].category), result.topNodes[size_t(row)].get());
        }
    } catch (const DbError &e) {
        result.ok = false;
        result.error = e.message();
    }
    result.cancelled = cancelled(cancel);
    return result;
}
