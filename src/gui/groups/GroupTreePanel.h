#pragma once
// The content of the main window's left panel: the group toolbar bxbarSort
// above the group tree VSTreeSort, the context menu pmSort and the group
// commands (actStAdd ... actStRange).
//
// Selecting a node emits listRequested with the contract list statement
// (ORDER BY included); the list then hands its row count back through
// setFocusedNodeCount. Contracts dragged from the list with the mime type
// "application/x-veskcont-contract-ids" may be dropped on a user group.
//
// Thread-safety: GUI thread only.

#include "data/ListQuery.h"
#include "groups/GroupNodeData.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class Db;
class GroupCommands;
class GroupTreeModel;
class GroupTreeView;
class QAction;
class QMenu;
class QToolBar;

class GroupTreePanel : public QWidget {
    Q_OBJECT
public:
    // On the open book of the data module (DataModule::bookDb()).
    explicit GroupTreePanel(QWidget *parent = nullptr);
    // On another connection (tests).
    explicit GroupTreePanel(Db &db, QWidget *parent = nullptr);
    ~GroupTreePanel() override;

    GroupTreeView *tree() const { return m_tree; }
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *menu() const { return m_menu; }
    GroupTreeModel *model() const { return m_model.get(); }
    GroupCommands *commands() const { return m_commands.get(); }
    // actStAdd, actStAddSub, actStDel, actStEdit, actStDown, actStUp,
    // actStRefresh, actStCollapse or actStRange.
    QAction *action(const QString &name) const;

    // The node selected last: ID, Caption and IsSystem (a new contract's preset group).
    GroupNodeData currentGroup() const;
    // The statement that last filled the contract list, without ORDER BY;
    // the quick search and the reminder list replace it.
    ListQuery currentListQuery() const;
    void setCurrentListQuery(const ListQuery &query);

public slots:
    // actStRefresh: clears the tree and starts a fill of the open book.
    void refresh();
    // The row count of the list loaded for the selected node.
    void setFocusedNodeCount(int count);
    // Counts again the nodes that show a count (contracts were added or removed).
    void recountShownNodes();

signals:
    void listRequested(const ListQuery &query);
    // Contracts dropped on a group now belong to it alone.
    void contractsMoved(const QStringList &contractIds, int groupId);

private:
    void build();
    void applyCommandState();
    QAction *makeAction(const QString &name, const QString &caption, int image);
    QAction *m_add = nullptr;
    QAction *m_addSub = nullptr;
    QAction *m_del = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_up = nullptr;
    QAction *m_down = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_collapse = nullptr;
    QAction *m_range = nullptr;

    Db &m_db;
    std::unique_ptr<GroupTreeModel> m_model;
    std::unique_ptr<GroupCommands> m_commands;
    GroupTreeView *m_tree = nullptr;
    QToolBar *m_toolBar = nullptr;
    QMenu *m_menu = nullptr;
};
