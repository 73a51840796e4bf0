#pragma once
// The tree control of the group tree (object name VSTreeSort): no header,
// whole-row selection, a double-click toggles a node, Ctrl+Up/Ctrl+Down
// ask to move the focused group, and a drop always lands on the node under
// the pointer. Nothing is focused until the user picks a node.
//
// Thread-safety: GUI thread only.

#include <QTreeView>

class GroupTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit GroupTreeView(QWidget *parent = nullptr);

signals:
    // The focused node changed to another node (never emitted for "no node").
    void focusedNodeChanged(const QModelIndex &current);
    void moveUpRequested();
    void moveDownRequested();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
