#pragma once
// What the group tree does for the user: the selection handler with the
// current group and the current list statement, the group commands with
// their refusals and questions, the drops of groups and contracts, and the
// enabling of the commands. Every message goes through Prompts.
//
// Thread-safety: GUI thread only.

#include "data/ListQuery.h"
#include "groups/GroupItemModel.h"

#include <QObject>

class Db;
class DbError;

class GroupCommands : public QObject, public GroupDropHandler {
    Q_OBJECT
public:
    // Enabled state of the commands that the node selection and a fill decide.
    struct CommandState {
        bool add = true;      // actStAdd
        bool addSub = true;   // actStAddSub
        bool del = true;      // actStDel
        bool edit = true;     // actStEdit
        bool up = true;       // actStUp
        bool down = true;     // actStDown
        bool refresh = true;  // actStRefresh
        bool operator==(const CommandState &) const = default;
    };

    // `db` is the connection of the open book (the GUI thread's).
    GroupCommands(GroupItemModel &model, Db &db, QObject *parent = nullptr);
    ~GroupCommands() override;

    GroupItemModel &model() const { return m_model; }
    Db &db() const { return m_db; }

    // Selection handler: run when the focused node changes to another node.
    void selectNode(const QModelIndex &index);
    // The record of the node selected last (ID, Caption, IsSystem are what others read).
    const GroupNodeData &currentGroup() const { return m_currentGroup; }
    // The statement that last filled the contract list, without ORDER BY.
    ListQuery currentListQuery() const { return m_currentList; }
    void setCurrentListQuery(const ListQuery &query) { m_currentList = query; }
    // Writes the row count of the list just loaded into the node that asked for it.
    void setListedNodeCount(int count);
    // Counts again every node that shows a count (contracts were added,
    // changed or deleted). A failure is said once; the nodes keep their counts.
    void recountShownNodes();

    CommandState commandState() const;

    // The commands; `focused` is the tree's focused node (may be invalid).
    void refresh();
    void addGroup(const QModelIndex &focused);
    void addSubGroup(const QModelIndex &focused);
    void deleteGroup(const QModelIndex &focused);
    void editGroup(const QModelIndex &focused);
    void moveUp(const QModelIndex &focused);
    void moveDown(const QModelIndex &focused);
    void setRange(const QModelIndex &focused);

    // GroupDropHandler
    bool dropGroup(GroupNode *dragged, GroupNode *target) override;
    bool dropContracts(const QStringList &contractIds, GroupNode *target) override;

    // Message texts that are ours rather than the book's.
    static QString ownDescendantRefusal();

signals:
    // A node was selected: load the contract list with this statement (ORDER BY included).
    void listRequested(const ListQuery &query);
    void commandStateChanged();
    // Contracts dropped on a group now belong to it alone.
    void contractsMoved(const QStringList &contractIds, int groupId);
    // The tree no longer matches the book (a group it shows was deleted elsewhere).
    void refreshRequested();

private:
    void refuse(const QString &text);
    void reportError(const QString &whatFailed, const DbError &e);
    GroupNode *focusedNode(const QModelIndex &focused);
    // The node a group command works on: none while a fill runs, none
    // (after the refusal) when nothing is focused.
    GroupNode *commandTarget(const QModelIndex &focused);
    // Asks for a name, stores the group under parent and shows it at row.
    void addNamedGroup(GroupNode *parent, int row, const QString &label);
    void move(const QModelIndex &focused, int step);
    std::optional<QString> askName(const QString &caption, const QString &label, const QString &initial);
    void updateCommandState();

    GroupItemModel &m_model;
    Db &m_db;
    GroupNodeData m_currentGroup;
    ListQuery m_currentList;
    QPersistentModelIndex m_listedNode;
    CommandState m_kindState;
    CommandState m_lastState;
};
