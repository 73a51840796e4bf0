#include "groups/GroupTreeView.h"
#include "app/ObjectNames.h"

#include "groups/GroupItemModel.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

using namespace Qt::StringLiterals;

GroupTreeView::GroupTreeView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(ObjectNames::VSTreeSort);
    setHeaderHidden(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Drops land on the node under the pointer, so no between-rows line.
    setDropIndicatorShown(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setIconSize(QSize(16, 16));
}

void GroupTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (current.isValid() && current != previous)
        emit focusedNodeChanged(current);
}

void GroupTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Up) {
        emit moveUpRequested();
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_Down) {
        emit moveDownRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void GroupTreeView::focusInEvent(QFocusEvent *event)
{
    // Unlike the item view default, getting the keyboard focus does not make
    // the first node current: a node is focused only when the user picks one.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void GroupTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // A removed focused node leaves nothing focused rather than focusing a neighbour.
    for (QModelIndex i = currentIndex(); i.isValid(); i = i.parent()) {
        if (i.parent() == parent && i.row() >= start && i.row() <= end) {
            selectionModel()->clear();
            break;
        }
    }
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void GroupTreeView::startDrag(Qt::DropActions)
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty() || !model())
        return;
    QMimeData *mime = model()->mimeData({rows.first()});
    if (!mime)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The drop itself moves the node; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction);
}

void GroupTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event); // auto-scroll near the edges
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid() && model() &&
        model()->canDropMimeData(event->mimeData(), event->proposedAction(), -1, 0, target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void GroupTreeView::dropEvent(QDropEvent *event)
{
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || !model()) {
        event->ignore();
        return;
    }
    // Contracts dropped from the list stay in the list: offer a copy to their source.
    Qt::DropAction action = event->proposedAction();
    if (!event->mimeData()->hasFormat(QString::fromLatin1(kGroupNodeMime)) &&
        (event->possibleActions() & Qt::CopyAction))
        action = Qt::CopyAction;
    model()->dropMimeData(event->mimeData(), action, -1, 0, target);
    event->setDropAction(action);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
