#include "groups/GroupTreePanel.h"
#include "app/ObjectNames.h"

#include "data/DataModule.h"
#include "groups/GroupCommands.h"
#include "groups/GroupTreeModel.h"
#include "groups/GroupTreeView.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GroupTreePanel::GroupTreePanel(QWidget *parent) : GroupTreePanel(DataModule::instance().bookDb(), parent) {}

GroupTreePanel::GroupTreePanel(Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    m_model = std::make_unique<GroupTreeModel>();
    m_commands = std::make_unique<GroupCommands>(*m_model, m_db);
    build();
}

GroupTreePanel::~GroupTreePanel()
{
    // The view goes before the model it shows, the commands before the model they change.
    delete m_tree;
    m_tree = nullptr;
    m_commands.reset();
    m_model.reset();
}

QAction *GroupTreePanel::makeAction(const QString &name, const QString &caption, int image)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    a->setStatusTip(caption);
    if (image >= 0)
        a->setIcon(GroupTreeModel::sortImage(image));
    return a;
}

void GroupTreePanel::build()
{
    m_add = makeAction(ObjectNames::actStAdd, u"添加分组"_s, 0);
    m_addSub = makeAction(ObjectNames::actStAddSub, u"添加子分组"_s, 1);
    m_del = makeAction(ObjectNames::actStDel, u"删除分组"_s, 2);
    m_edit = makeAction(ObjectNames::actStEdit, u"编辑分组"_s, 3);
    m_down = makeAction(ObjectNames::actStDown, u"向下移动"_s, 4);
    m_up = makeAction(ObjectNames::actStUp, u"向上移动"_s, 5);
    m_refresh = makeAction(ObjectNames::actStRefresh, u"刷新分组"_s, 6);
    QAction *collapse = m_collapse = makeAction(ObjectNames::actStCollapse, u"全部收起"_s, -1);
    QAction *range = m_range = makeAction(ObjectNames::actStRange, u"设置权限"_s, -1);

    QAction *add = m_add, *addSub = m_addSub, *del = m_del, *edit = m_edit;
    QAction *down = m_down, *up = m_up, *refreshAct = m_refresh;

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(ObjectNames::bxbarSort);
    m_toolBar->setFloatable(false);
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->addActions({add, addSub, del, edit, refreshAct, down, up});

    m_tree = new GroupTreeView(this);
    m_tree->setModel(m_model.get());

    m_menu = new QMenu(this);
    m_menu->setObjectName(ObjectNames::pmSort);
    m_menu->addAction(refreshAct);
    m_menu->addSeparator();
    m_menu->addActions({addSub, add, edit});
    m_menu->addSeparator();
    m_menu->addAction(del);
    m_menu->addSeparator();
    m_menu->addAction(collapse);
    m_menu->addSeparator();
    m_menu->addActions({up, down, range});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree);

    GroupCommands *cmd = m_commands.get();
    auto focused = [this] { return m_tree->currentIndex(); };
    connect(add, &QAction::triggered, this, [cmd, focused] { cmd->addGroup(focused()); });
    connect(addSub, &QAction::triggered, this, [cmd, focused] { cmd->addSubGroup(focused()); });
    connect(del, &QAction::triggered, this, [cmd, focused] { cmd->deleteGroup(focused()); });
    connect(edit, &QAction::triggered, this, [cmd, focused] { cmd->editGroup(focused()); });
    connect(up, &QAction::triggered, this, [cmd, focused] { cmd->moveUp(focused()); });
    connect(down, &QAction::triggered, this, [cmd, focused] { cmd->moveDown(focused()); });
    connect(range, &QAction::triggered, this, [cmd, focused] { cmd->setRange(focused()); });
    connect(refreshAct, &QAction::triggered, this, &GroupTreePanel::refresh);
    connect(collapse, &QAction::triggered, m_tree, &QTreeView::collapseAll);

    // Ctrl+Up/Ctrl+Down do what the move commands do, refusals included.
    connect(m_tree, &GroupTreeView::moveUpRequested, this, [cmd, focused] { cmd->moveUp(focused()); });
    connect(m_tree, &GroupTreeView::moveDownRequested, this, [cmd, focused] { cmd->moveDown(focused()); });
    connect(m_tree, &GroupTreeView::focusedNodeChanged, cmd, &GroupCommands::selectNode);
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_tree->viewport()->mapToGlobal(pos)); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { m_model->setFocusedIndex(current); });
    connect(m_model.get(), &GroupItemModel::expandRequested, m_tree, &QTreeView::expand);

    connect(cmd, &GroupCommands::listRequested, this, &GroupTreePanel::listRequested);
    connect(cmd, &GroupCommands::contractsMoved, this, &GroupTreePanel::contractsMoved);
    connect(cmd, &GroupCommands::refreshRequested, this, &GroupTreePanel::refresh);
    connect(cmd, &GroupCommands::commandStateChanged, this, &GroupTreePanel::applyCommandState);
    applyCommandState();
}

QAction *GroupTreePanel::action(const QString &name) const
{
    for (QAction *a : {m_add, m_addSub, m_del, m_edit, m_up, m_down, m_refresh, m_collapse, m_range})
        if (a && a->objectName() == name)
            return a;
    return nullptr;
}

void GroupTreePanel::applyCommandState()
{
    const GroupCommands::CommandState s = m_commands->commandState();
    m_add->setEnabled(s.add);
    m_addSub->setEnabled(s.addSub);
    m_del->setEnabled(s.del);
    m_edit->setEnabled(s.edit);
    m_up->setEnabled(s.up);
    m_down->setEnabled(s.down);
    m_refresh->setEnabled(s.refresh);
}

GroupNodeData GroupTreePanel::currentGroup() const { return m_commands->currentGroup(); }

ListQuery GroupTreePanel::currentListQuery() const { return m_commands->currentListQuery(); }

void GroupTreePanel::setCurrentListQuery(const ListQuery &query) { m_commands->setCurrentListQuery(query); }

void GroupTreePanel::refresh() { m_commands->refresh(); }

void GroupTreePanel::setFocusedNodeCount(int count) { m_commands->setListedNodeCount(count); }

void GroupTreePanel::recountShownNodes() { m_commands->recountShownNodes(); }
