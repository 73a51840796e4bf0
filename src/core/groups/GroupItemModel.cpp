#include "groups/GroupItemModel.h"

#include "groups/GroupTreeFillThread.h"

#include <QMimeData>

using namespace Qt::StringLiterals;

GroupItemModel::GroupItemModel(QObject *parent) : QAbstractItemModel(parent) {}

GroupItemModel::~GroupItemModel()
{
    // A worker still reading must not outlive the model it reports to.
    for (const QPointer<GroupTreeFillThread> &w : std::as_const(m_workers))
        if (w)
            w->cancel();
    waitForWorkers();
}

QModelIndex GroupItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const GroupNode *p = parent.isValid() ? node(parent) : &m_root;
    if (!p || row >= p->childCount())
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex GroupItemModel::parent(const QModelIndex &child) const
{
    const GroupNode *n = node(child);
    if (!n || !n->parent || n->parent == &m_root)
        return {};
    return createIndex(n->parent->row, 0, n->parent);
}

int GroupItemModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const GroupNode *p = parent.isValid() ? node(parent) : &m_root;
    return p ? p->childCount() : 0;
}

int GroupItemModel::columnCount(const QModelIndex &) const { return 1; }

bool GroupItemModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QString GroupItemModel::nodeText(const GroupNodeData &d)
{
    if (d.count != 0)
        return u"%1(%2)"_s.arg(d.caption).arg(d.count);
    return d.caption;
}

QVariant GroupItemModel::data(const QModelIndex &index, int role) const
{
    const GroupNode *n = node(index);
    if (!n)
        return {};
    const GroupNodeData &d = n->data;
    switch (role) {
    case Qt::DisplayRole:
        return nodeText(d);
    case CaptionRole:
        return d.caption;
    case IdRole:
        return d.id;
    case KindRole:
        return int(d.kind);
    case IsSystemRole:
        return d.isSystem;
    case CountRole:
        return d.count;
    case ImageIndexRole:
        return int(index == m_focused ? TreeImage::Focused : d.image);
    default:
        return {};
    }
}

Qt::ItemFlags GroupItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList GroupItemModel::mimeTypes() const
{
    return {QString::fromLatin1(kGroupNodeMime), QString::fromLatin1(kContractIdsMime)};
}

QMimeData *GroupItemModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !node(indexes.first()))
        return nullptr;
    auto *mime = new QMimeData;
    // The path of rows is only valid for this model and this fill.
    const QString payload = u"%1;%2;%3"_s.arg(quintptr(this)).arg(m_generation).arg(nodePath(node(indexes.first())));
    mime->setData(QString::fromLatin1(kGroupNodeMime), payload.toUtf8());
    return mime;
}

bool GroupItemModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    if (!data || m_filling)
        return false;
    if (!parent.isValid() && row < 0)
        return false;
    return data->hasFormat(QString::fromLatin1(kGroupNodeMime)) ||
           data->hasFormat(QString::fromLatin1(kContractIdsMime));
}

bool GroupItemModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !m_dropHandler)
        return false;
    GroupNode *target = nullptr;
    if (row >= 0 && row < rowCount(parent))
        target = node(index(row, 0, parent));
    else
        target = node(parent);
    if (!target)
        return false;

    const QString groupMime = QString::fromLatin1(kGroupNodeMime);
    if (data->hasFormat(groupMime)) {
        const QStringList parts = QString::fromUtf8(data->data(groupMime)).split(u';');
        if (parts.size() != 3 || parts[0] != QString::number(quintptr(this)) ||
            parts[1] != QString::number(m_generation))
            return false;
        GroupNode *dragged = nodeAtPath(parts[2]);
        if (!dragged)
            return false;
        return m_dropHandler->dropGroup(dragged, target);
    }

    QStringList ids;
    const QStringList lines = QString::fromUtf8(data->data(QString::fromLatin1(kContractIdsMime))).split(u'\n');
    for (const QString &line : lines) {
        const QString id = line.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    if (ids.isEmpty())
        return false;
    return m_dropHandler->dropContracts(ids, target);
}

Qt::DropActions GroupItemModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions GroupItemModel::supportedDragActions() const { return Qt::MoveAction; }

GroupNode *GroupItemModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<GroupNode *>(index.internalPointer());
}

QModelIndex GroupItemModel::indexOf(const GroupNode *n) const
{
    if (!n || n == &m_root)
        return {};
    return createIndex(n->row, 0, const_cast<GroupNode *>(n));
}

QModelIndex GroupItemModel::topIndex(GroupTreeFill::TopRow row) const
{
    return index(int(row), 0);
}

void GroupItemModel::setFocusedIndex(const QModelIndex &index)
{
    if (index == m_focused)
        return;
    const QModelIndex old = m_focused;
    m_focused = index;
    const QList<int> roles{ImageIndexRole, Qt::DecorationRole};
    if (old.isValid())
        emit dataChanged(old, old, roles);
    if (m_focused.isValid())
        emit dataChanged(m_focused, m_focused, roles);
}

void GroupItemModel::setFilling(bool filling)
{
    if (m_filling == filling)
        return;
    m_filling = filling;
    emit fillingChanged(filling);
}

void GroupItemModel::clear()
{
    ++m_generation;
    beginResetModel();
    m_root.children.clear();
    m_focused = QPersistentModelIndex();
    endResetModel();
    setFilling(false);
}

void GroupItemModel::startFill(const QString &bookPath, int level)
{
    clear();
    m_workers.removeAll(QPointer<GroupTreeFillThread>());
    if (bookPath.isEmpty())
        return;
    setFilling(true);
    auto *worker = new GroupTreeFillThread(bookPath, level, m_generation, this,
                                     [this](quint64 generation, std::shared_ptr<GroupTreeFillResult> result) {
                                         handOver(generation, std::move(result));
                                     });
    m_workers.append(worker);
    worker->start();
}

void GroupItemModel::adoptFill(GroupTreeFillResult &&result)
{
    ++m_generation; // whatever was running or dragged belongs to the old tree
    setFilling(false);
    handOver(m_generation, std::make_shared<GroupTreeFillResult>(std::move(result)));
}

void GroupItemModel::waitForWorkers()
{
    for (const QPointer<GroupTreeFillThread> &w : std::as_const(m_workers))
        if (w)
            w->wait();
}

void GroupItemModel::handOver(quint64 generation, std::shared_ptr<GroupTreeFillResult> result)
{
    if (generation != m_generation) // a fill of a book that is no longer open
        return;
    beginResetModel();
    m_root.children = std::move(result->topNodes);
    for (int i = 0; i < m_root.childCount(); ++i) {
        m_root.child(i)->parent = &m_root;
        m_root.child(i)->row = i;
    }
    m_focused = QPersistentModelIndex();
    endResetModel();
    setFilling(false);
    if (m_root.childCount() > GroupTreeFill::rowGroupRoot)
        emit expandRequested(groupRootIndex());
    emit fillFinished(result->ok, result->error);
}

QModelIndex GroupItemModel::insertNode(GroupNode *parent, int row, const GroupNodeData &data)
{
    if (!parent)
        parent = &m_root;
    row = qBound(0, row, parent->childCount());
    beginInsertRows(indexOf(parent), row, row);
    GroupNode *n = parent->insert(row, std::make_unique<GroupNode>(data));
    endInsertRows();
    return indexOf(n);
}

void GroupItemModel::removeNode(GroupNode *n)
{
    if (!n || !n->parent)
        return;
    GroupNode *p = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(p), row, row);
    p->take(row);
    endRemoveRows();
}

void GroupItemModel::setCaption(GroupNode *n, const QString &caption)
{
    if (!n)
        return;
    n->data.caption = caption;
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole, CaptionRole});
}

void GroupItemModel::setCount(GroupNode *n, int count)
{
    if (!n || n->data.count == count)
        return;
    n->data.count = count;
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole, CountRole});
}

void GroupItemModel::moveNode(GroupNode *n, GroupNode *newParent, int row)
{
    if (!n || !n->parent || !newParent || newParent->isWithin(n))
        return;
    GroupNode *oldParent = n->parent;
    const int oldRow = n->row;
    row = qBound(0, row, newParent->childCount());
    if (!beginMoveRows(indexOf(oldParent), oldRow, oldRow, indexOf(newParent), row))
        return; // already there
    std::unique_ptr<GroupNode> taken = oldParent->take(oldRow);
    if (oldParent == newParent && row > oldRow)
        --row;
    newParent->insert(row, std::move(taken));
    endMoveRows();
}

QString GroupItemModel::nodePath(const GroupNode *n) const
{
    QStringList rows;
    for (; n && n != &m_root; n = n->parent)
        rows.prepend(QString::number(n->row));
    return rows.join(u'/');
}

GroupNode *GroupItemModel::nodeAtPath(const QString &path) const
{
    const GroupNode *n = &m_root;
    for (const QString &part : path.split(u'/')) {
        bool ok = false;
        const int r = part.toInt(&ok);
        if (!ok || r < 0 || r >= n->childCount())
            return nullptr;
        n = n->child(r);
    }
    return n == &m_root ? nullptr : const_cast<GroupNode *>(n);
}
