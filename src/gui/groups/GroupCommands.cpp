#include "groups/GroupCommands.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "groups/GroupFilter.h"
#include "groups/GroupStore.h"

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"提示"_s;
const QString kNoFocus = u"当前没有选中任何分组!"_s;
const QString kSystemAdd = u"系统分组不能添加子分组"_s;
const QString kSystemDelete = u"系统分组不能进行删除操作!"_s;
const QString kSystemEdit = u"系统分组不能进行编辑操作"_s;
const QString kSystemMove = u"系统分组不能进行移动操作"_s;

// Seconds of a timed message box; 0 in the settings still counts down from 10.
int timedSeconds()
{
    const int s = appState().settings.dlgCloseTime;
    return s > 0 ? s : 10;
}
} // namespace

GroupCommands::GroupCommands(GroupItemModel &model, Db &db, QObject *parent)
    : QObject(parent), m_model(model), m_db(db)
{
    m_model.setDropHandler(this);
    m_lastState = commandState();
    connect(&m_model, &GroupItemModel::fillingChanged, this, &GroupCommands::updateCommandState);
}

GroupCommands::~GroupCommands()
{
    m_model.setDropHandler(nullptr);
}

QString GroupCommands::ownDescendantRefusal() { return u"不能把分组移动到它自己的子分组中"_s; }

void GroupCommands::refuse(const QString &text)
{
    Prompts::current().message(text, kCaption, PromptIcon::Warning, timedSeconds());
}

void GroupCommands::reportError(const QString &whatFailed, const DbError &e)
{
    Prompts::current().fail(whatFailed, e.message());
    // Another copy of the program changed the book: show what is there now.
    if (dynamic_cast<const RowGoneError *>(&e))
        emit refreshRequested();
}

GroupNode *GroupCommands::focusedNode(const QModelIndex &focused)
{
    return m_model.node(focused);
}

std::optional<QString> GroupCommands::askName(const QString &caption, const QString &label, const QString &initial)
{
    std::optional<QString> name = Prompts::current().inputText(caption, label, initial);
    if (!name || name->isEmpty())
        return std::nullopt;
    return name;
}

GroupCommands::CommandState GroupCommands::commandState() const
{
    if (m_model.isFilling())
        return {false, false, false, false, false, false, false};
    if (m_db.isReadOnly()) // a read-only book is listed, never changed
        return {false, false, false, false, false, false, m_kindState.refresh};
    return m_kindState;
}

void GroupCommands::updateCommandState()
{
    const CommandState s = commandState();
    if (s == m_lastState)
        return;
    m_lastState = s;
    emit commandStateChanged();
}

void GroupCommands::selectNode(const QModelIndex &index)
{
    GroupNode *n = m_model.node(index);
    if (!n)
        return;
    m_model.setFocusedIndex(index);
    m_currentGroup = n->data;

    const bool user = !n->data.isSystem;
    m_kindState.add = m_kindState.del = m_kindState.edit = m_kindState.up = m_kindState.down = user;
    m_kindState.addSub = user || n->data.kind == GroupKind::GroupRoot;
    updateCommandState();

    m_currentList = GroupFilter::forNode(n->data, appState().currentLevel, appState().settings.remindDay,
                                         AppEnv::today());
    if (m_currentList.isEmpty())
        return;
    m_listedNode = index;
    emit listRequested(GroupFilter::ordered(m_currentList));
}

void GroupCommands::setListedNodeCount(int count)
{
    m_model.setCount(m_model.node(m_listedNode), count);
}

void GroupCommands::recountShownNodes()
{
    if (m_model.isFilling())
        return;
    const GroupNode *listed = m_model.node(m_listedNode);
    QList<QPair<GroupNode *, int>> counts;
    try {
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeLast();
            for (int r = 0; r < m_model.rowCount(parent); ++r) {
                const QModelIndex i = m_model.index(r, 0, parent);
                pending << i;
                GroupNode *n = m_model.node(i);
                if (!n || (n->data.count == 0 && n != listed))
                    continue;
                const ListQuery q = GroupFilter::forNode(n->data, appState().currentLevel,
                                                         appState().settings.remindDay, AppEnv::today());
                if (q.isEmpty())
                    continue;
                const ListQuery count = GroupFilter::countOf(q);
                counts << qMakePair(n, m_db.scalar(count.sql, count.values).toInt());
            }
        }
    } catch (const DbError &e) {
        reportError(u"分组的合同数读取失败，显示的仍是原来的数目。"_s, e);
        return;
    }
    for (const auto &[node, count] : counts)
        m_model.setCount(node, count);
}

void GroupCommands::refresh()
{
    if (m_model.isFilling())
        return;
    m_model.startFill(m_db.isOpen() ? m_db.path() : QString(), appState().currentLevel);
}

void GroupCommands::addGroup(const QModelIndex &focused)
{
    GroupNode *n = commandTarget(focused);
    if (!n)
        return;
    if (n->data.isSystem)
        return refuse(kSystemAdd);
    addNamedGroup(n->parent, n->row + 1, u"请输入新的分组名称"_s);
}

void GroupCommands::addSubGroup(const QModelIndex &focused)
{
    GroupNode *n = commandTarget(focused);
    if (!n)
        return;
    if (n->data.isSystem && n->data.kind != GroupKind::GroupRoot)
        return refuse(kSystemAdd);
    addNamedGroup(n, n->childCount(), u"请输入新的子分组名称"_s);
}

GroupNode *GroupCommands::commandTarget(const QModelIndex &focused)
{
    if (m_model.isFilling())
        return nullptr;
    GroupNode *n = focusedNode(focused);
    if (!n)
        refuse(kNoFocus);
    return n;
}

void GroupCommands::addNamedGroup(GroupNode *parent, int row, const QString &label)
{
    const auto name = askName(u"添加新分组输入窗口"_s, label, u"新分组"_s);
    if (!name)
        return;
    int id = 0;
    try {
        id = GroupStore::addGroup(m_db, parent->data.id, *name);
    } catch (const DbError &e) {
        return reportError(u"分组没有添加。"_s, e);
    }
    GroupNodeData d;
    d.id = id;
    d.caption = *name;
    m_model.insertNode(parent, row, d);
}

void GroupCommands::deleteGroup(const QModelIndex &focused)
{
    GroupNode *n = commandTarget(focused);
    if (!n)
        return;
    if (n->childCount() > 0) {
        Prompts::current().message(u"当前分组下有子分组,请先删除子分组再进行删除操作."_s, QString(),
                                   PromptIcon::Warning);
        return;
    }
    if (n->data.isSystem)
        return refuse(kSystemDelete);
    if (!Prompts::current().askYesNo(u"你确认要删除 "_s + n->data.caption, kCaption, PromptIcon::Question))
        return;
    try {
        GroupStore::deleteGroupTree(m_db, n->data.id);
    } catch (const DbError &e) {
        return reportError(u"分组没有删除。"_s, e);
    }
    m_model.removeNode(n);
}

void GroupCommands::editGroup(const QModelIndex &focused)
{
    GroupNode *n = commandTarget(focused);
    if (!n)
        return;
    if (n->data.isSystem)
        return refuse(kSystemEdit);
    const QString old = n->data.caption;
    const auto name = askName(u"编辑分组"_s, u"请输入新的分组名称"_s, old);
    if (!name || *name == old)
        return;
    try {
        GroupStore::renameGroup(m_db, n->data.id, old, *name);
    } catch (const DbError &e) {
        return reportError(u"分组名称没有修改。"_s, e);
    }
    m_model.setCaption(n, *name);
}

void GroupCommands::moveUp(const QModelIndex &focused) { move(focused, -1); }

void GroupCommands::moveDown(const QModelIndex &focused) { move(focused, +1); }

void GroupCommands::move(const QModelIndex &focused, int step)
{
    GroupNode *n = commandTarget(focused);
    if (!n)
        return;
    if (n->data.isSystem)
        return refuse(kSystemMove);
    GroupNode *parent = n->parent;
    const int siblingRow = n->row + step;
    if (siblingRow < 0 || siblingRow >= parent->childCount())
        return;
    GroupNode *sibling = parent->child(siblingRow);
    QList<int> shown;
    for (int r = 0; r < parent->childCount(); ++r)
        shown << parent->child(r)->data.id;
    try {
        GroupStore::swapSort(m_db, n->data.id, sibling->data.id, shown);
    } catch (const DbError &e) {
        return reportError(u"分组没有移动。"_s, e);
    }
    m_model.moveNode(n, parent, step < 0 ? siblingRow : siblingRow + 1);
}

void GroupCommands::setRange(const QModelIndex &)
{
    // The current user never holds the administrator right.
    Prompts::current().inform(u"只有管理员可以进行此操作。"_s);
}

bool GroupCommands::dropGroup(GroupNode *dragged, GroupNode *target)
{
    if (m_model.isFilling() || !dragged || !target || dragged == target)
        return false;
    Prompts &p = Prompts::current();
    if (dragged->data.isSystem) {
        p.message(kSystemMove, kCaption, PromptIcon::Question);
        return false;
    }
    if (target->data.isSystem && target->data.kind != GroupKind::GroupRoot) {
        p.message(u"不能移动到系统分组中"_s, kCaption, PromptIcon::Question);
        return false;
    }
    // The hierarchy has to stay a tree that hangs from "合同分类".
    if (target->isWithin(dragged)) {
        p.message(ownDescendantRefusal(), kCaption, PromptIcon::Warning);
        return false;
    }
    if (!p.askYesNo(u"您确认要移动目录吗？"_s, kCaption, PromptIcon::Question))
        return false;
    bool moved = false;
    try {
        moved = GroupStore::reparentGroup(m_db, dragged->data.id, target->data.id);
    } catch (const DbError &e) {
        reportError(u"分组没有移动。"_s, e);
        return false;
    }
    if (!moved) {
        p.message(ownDescendantRefusal(), kCaption, PromptIcon::Warning);
        return false;
    }
    // Shown where the book now has it: the last child of the target.
    m_model.moveNode(dragged, target, target->childCount());
    emit m_model.expandRequested(m_model.indexOf(target));
    return true;
}

bool GroupCommands::dropContracts(const QStringList &contractIds, GroupNode *target)
{
    if (m_model.isFilling() || !target || contractIds.isEmpty())
        return false;
    Prompts &p = Prompts::current();
    if (target->data.isSystem) {
        p.message(kSystemMove, kCaption, PromptIcon::Question);
        return false;
    }
    if (!p.askYesNo(u"您确认要把当前选中的记录移动到此目录下吗？"_s, kCaption, PromptIcon::Question))
        return false;
    try {
        GroupStore::moveContractsToGroup(m_db, contractIds, target->data.id, target->data.caption);
    } catch (const DbError &e) {
        reportError(u"合同没有移动到分组。"_s, e);
        return false;
    }
    emit contractsMoved(contractIds, target->data.id);
    return true;
}
