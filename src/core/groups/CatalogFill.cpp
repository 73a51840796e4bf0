#include "groups/CatalogFill.h"

#include "data/Db.h"
#include "groups/GroupHierarchy.h"

using namespace Qt::StringLiterals;

namespace {

struct GroupRow {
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
// the root in tree order. Hidden groups take their subtrees with them.
int loadGroups(Db &db, int level, CatalogNode *root, const std::atomic_bool *cancel)
{
    std::vector<GroupHierarchy::Key> keys;
    std::vector<GroupRow> rows;
    {
        Stmt st(db, CatalogFill::groupsStatement());
        st.bind(1, level);
        while (st.step()) {
            GroupHierarchy::Key key;
            if (!GroupHierarchy::readKey(st, key))
                continue;
            keys.push_back(key);
            rows.push_back({st.integer(4), st.text(3)});
            if ((rows.size() & 1023) == 0 && cancelled(cancel))
                return 0;
        }
    }

    // parents[d] is the node that groups of depth d + 1 hang under
    std::vector<CatalogNode *> parents{root};
    int added = 0;
    for (const GroupHierarchy::Visit &v : GroupHierarchy::depthFirst(keys)) {
        GroupRow &r = rows[size_t(v.index)];
        rCatalogData d;
        d.ID = int(keys[size_t(v.index)].id);
        d.Caption = std::move(r.caption);
        d.ImageIndex = tiUserGroup;
        d.Count = r.rcount;
        d.IsSystem = false;
        d.Kind = nkUserGroup;
        parents.resize(size_t(v.depth));
        parents.push_back(parents.back()->append(std::make_unique<CatalogNode>(std::move(d))));
        ++added;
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
