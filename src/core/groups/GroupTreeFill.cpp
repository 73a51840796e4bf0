#include "groups/GroupTreeFill.h"

#include "data/Db.h"
#include "groups/GroupHierarchy.h"

using namespace Qt::StringLiterals;

namespace {

struct GroupRow {
    int rcount = 0;
    QString caption;
};

struct TopGroup {
    const char16_t *caption;
    GroupKind kind;
    const char16_t *category; // dictionary category of its item groups, or none
};

const TopGroup kTop[] = {
    {u"收付类型", GroupKind::CashType, u"收付类型"},
    {u"执行情况", GroupKind::State, u"执行情况"},
    {u"业务员", GroupKind::Employee, u"业务员"},
    {u"合同提醒", GroupKind::Remind, u"收付类型"},
    {u"合同分类", GroupKind::GroupRoot, nullptr},
};

bool cancelled(const std::atomic_bool *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Reads every group visible at the level in one pass, then hangs them under
// the root in tree order. Hidden groups take their subtrees with them.
int loadGroups(Db &db, int level, GroupNode *root, const std::atomic_bool *cancel)
{
    std::vector<GroupHierarchy::Key> keys;
    std::vector<GroupRow> rows;
    {
        Stmt st(db, GroupTreeFill::groupsStatement());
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
    std::vector<GroupNode *> parents{root};
    int added = 0;
    for (const GroupHierarchy::Visit &v : GroupHierarchy::depthFirst(keys)) {
        GroupRow &r = rows[size_t(v.index)];
        GroupNodeData d;
        d.id = int(keys[size_t(v.index)].id);
        d.caption = std::move(r.caption);
        d.image = TreeImage::UserGroup;
        d.count = r.rcount;
        d.isSystem = false;
        d.kind = GroupKind::UserGroup;
        parents.resize(size_t(v.depth));
        parents.push_back(parents.back()->append(std::make_unique<GroupNode>(std::move(d))));
        ++added;
    }
    return added;
}

void loadItems(Db &db, const QString &category, GroupNode *parent)
{
    Stmt st(db, GroupTreeFill::dictStatement());
    st.bind(1, u"合同页面"_s);
    st.bind(2, category);
    int position = 0;
    while (st.step()) {
        GroupNodeData d;
        d.id = st.integer(0) + 100;
        d.caption = GroupTreeFill::itemCaption(position++, st.text(1));
        d.image = TreeImage::Item;
        d.isSystem = true;
        d.kind = parent->data.kind;
        parent->append(std::make_unique<GroupNode>(std::move(d)));
    }
}

} // namespace

QString GroupTreeFill::groupsStatement()
{
    return u"SELECT ID, PID, ClassSort, Caption, RCount FROM ClassView WHERE RangeRefer < ?"_s;
}

QString GroupTreeFill::dictStatement()
{
    // Items without Taxis come first; equal Taxis keep the order they were entered.
    return u"SELECT ID, Content FROM DICT WHERE (book_text(SortName) = ?) AND (book_text(SortSmName) = ?) ORDER BY Taxis NULLS FIRST, ID"_s;
}

QString GroupTreeFill::itemCaption(int position, const QString &content)
{
    return QString::asprintf("%.2d-", position) + content;
}

std::vector<std::unique_ptr<GroupNode>> GroupTreeFill::topLayout()
{
    std::vector<std::unique_ptr<GroupNode>> nodes;
    for (const TopGroup &t : kTop) {
        GroupNodeData d;
        d.id = 0;
        d.caption = QString::fromUtf16(t.caption);
        d.kind = t.kind;
        d.isSystem = true;
        d.image = t.kind == GroupKind::GroupRoot ? TreeImage::GroupRoot : TreeImage::System;
        auto node = std::make_unique<GroupNode>(std::move(d));
        node->row = int(nodes.size());
        nodes.push_back(std::move(node));
    }
    return nodes;
}

GroupTreeFillResult GroupTreeFill::fill(Db &db, int level, const std::atomic_bool *cancel)
{
    GroupTreeFillResult result;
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
