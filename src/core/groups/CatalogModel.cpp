#include "groups/CatalogModel.h"

#include "groups/TFillTreeThrd.h"

#include <QMimeData>

using namespace Qt::StringLiterals;

CatalogModel::CatalogModel(QObject *parent) : QAbstractItemModel(parent) {}

CatalogModel::~CatalogModel()
{
    // A worker still reading must not outlive the model it reports to.
    for (const QPointer<TFillTreeThrd> &w : std::as_const(m_workers))
        if (w)
            w->cancel();
    waitForWorkers();
}

QModelIndex CatalogModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const CatalogNode *p = parent.isValid() ? node(parent) : &m_root;
    if (!p || row >= p->childCount())
        return {};
    return createIndex(row, 0, p->child(row));
}

QModelIndex CatalogModel::parent(const QModelIndex &child) const
{
    const CatalogNode *n = node(child);
    if (!n || !n->parent || n->parent == &m_root)
        return {};
    return createIndex(n->parent->row, 0, n->parent);
}

int CatalogModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const CatalogNode *p = parent.isValid() ? node(parent) : &m_root;
    return p ? p->childCount() : 0;
}

int CatalogModel::columnCount(const QModelIndex &) const { return 1; }

bool CatalogModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QString CatalogModel::nodeText(const rCatalogData &d)
{
    if (d.Count != 0)
        return u"%1(%2)"_s.arg(d.Caption).arg(d.Count);
    return d.Caption;
}

QVariant CatalogModel::data(const QModelIndex &index, int role) const
{
    const CatalogNode *n = node(index);
    if (!n)
        return {};
    const rCatalogData &d = n->data;
    switch (role) {
    case Qt::DisplayRole:
        return nodeText(d);
    case CaptionRole:
        return d.Caption;
    case IdRole:
        return d.ID;
    case KindRole:
        return d.Kind;
    case IsSystemRole:
        return d.IsSystem;
    case CountRole:
        return d.Count;
    case ImageIndexRole:
        return index == m_focused ? int(tiFocused) : d.ImageIndex;
    default:
        return {};
    }
}

Qt::ItemFlags CatalogModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList CatalogModel::mimeTypes() const
{
    return {QString::fromLatin1(kCatalogNodeMime), QString::fromLatin1(kContractIdsMime)};
}

QMimeData *CatalogModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !node(indexes.first()))
        return nullptr;
    auto *mime = new QMimeData;
    // The path of rows is only valid for this model and this fill.
    const QString payload = u"%1;%2;%3"_s.arg(quintptr(this)).arg(m_generation).arg(nodePath(node(indexes.first())));
    mime->setData(QString::fromLatin1(kCatalogNodeMime), payload.toUtf8());
    return mime;
}

bool CatalogModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent) const
{
    if (!data || m_filling)
        return false;
    if (!parent.isValid() && row < 0)
        return false;
    return data->hasFormat(QString::fromLatin1(kCatalogNodeMime)) ||
           data->hasFormat(QString::fromLatin1(kContractIdsMime));
}

bool CatalogModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || !m_dropHandler)
        return false;
    CatalogNode *target = nullptr;
    if (row >= 0 && row < rowCount(parent))
        target = node(index(row, 0, parent));
    else
        target = node(parent);
    if (!target)
        return false;

    const QString groupMime = QString::fromLatin1(kCatalogNodeMime);
    if (data->hasFormat(groupMime)) {
        const QStringList parts = QString::fromUtf8(data->data(groupMime)).split(u';');
        if (parts.size() != 3 || parts[0] != QString::number(quintptr(this)) ||
            parts[1] != QString::number(m_generation))
            return false;
        CatalogNode *dragged = nodeAtPath(parts[2]);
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

Qt::DropActions CatalogModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

Qt::DropActions CatalogModel::supportedDragActions() const { return Qt::MoveAction; }

CatalogNode *CatalogModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<CatalogNode *>(index.internalPointer());
}

QModelIndex CatalogModel::indexOf(const CatalogNode *n) const
{
    if (!n || n == &m_root)
        return {};
    return createIndex(n->row, 0, const_cast<CatalogNode *>(n));
}

QModelIndex CatalogModel::topIndex(CatalogFill::TopRow row) const
{
    return index(int(row), 0);
}

void CatalogModel::setFocusedIndex(const QModelIndex &index)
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

void CatalogModel::setFilling(bool filling)
{
    if (m_filling == filling)
        return;
    m_filling = filling;
    emit fillingChanged(filling);
}

void CatalogModel::clear()
{
    ++m_generation;
    beginResetModel();
    m_root.children.clear();
    m_focused = QPersistentModelIndex();
    endResetModel();
    setFilling(false);
}

void CatalogModel::startFill(const QString &bookPath, int level)
{
    clear();
    m_workers.removeAll(QPointer<TFillTreeThrd>());
    if (bookPath.isEmpty())
        return;
    setFilling(true);
    auto *worker = new TFillTreeThrd(bookPath, level, m_generation, this,
                                     [this](quint64 generation, std::shared_ptr<CatalogFillResult> result) {
                                         handOver(generation, std::move(result));
                                     });
    m_workers.append(worker);
    worker->start();
}

void CatalogModel::adoptFill(CatalogFillResult &&result)
{
    ++m_generation; // whatever was running or dragged belongs to the old tree
    setFilling(false);
    handOver(m_generation, std::make_shared<CatalogFillResult>(std::move(result)));
}

void CatalogModel::waitForWorkers()
{
    for (const QPointer<TFillTreeThrd> &w : std::as_const(m_workers))
        if (w)
            w->wait();
}

void CatalogModel::handOver(quint64 generation, std::shared_ptr<CatalogFillResult> result)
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
    if (m_root.childCount() > CatalogFill::rowGroupRoot)
        emit expandRequested(groupRootIndex());
    emit fillFinished(result->ok, result->error);
}

QModelIndex CatalogModel::insertNode(CatalogNode *parent, int row, const rCatalogData &data)
{
    if (!parent)
        parent = &m_root;
    row = qBound(0, row, parent->childCount());
    beginInsertRows(indexOf(parent), row, row);
    CatalogNode *n = parent->insert(row, std::make_unique<CatalogNode>(data));
    endInsertRows();
    return indexOf(n);
}

void CatalogModel::removeNode(CatalogNode *n)
{
    if (!n || !n->parent)
        return;
    CatalogNode *p = n->parent;
    const int row = n->row;
    beginRemoveRows(indexOf(p), row, row);
    p->take(row);
    endRemoveRows();
}

void CatalogModel::setCaption(CatalogNode *n, const QString &caption)
{
    if (!n)
        return;
    n->data.Caption = caption;
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole, CaptionRole});
}

void CatalogModel::setCount(CatalogNode *n, int count)
{
    if (!n || n->data.Count == count)
        return;
    n->data.Count = count;
    const QModelIndex i = indexOf(n);
    emit dataChanged(i, i, {Qt::DisplayRole, CountRole});
}

void CatalogModel::moveNode(CatalogNode *n, CatalogNode *newParent, int row)
{
    if (!n || !n->parent || !newParent || newParent->isWithin(n))
        return;
    CatalogNode *oldParent = n->parent;
    const int oldRow = n->row;
    row = qBound(0, row, newParent->childCount());
    if (!beginMoveRows(indexOf(oldParent), oldRow, oldRow, indexOf(newParent), row))
        return; // already there
    std::unique_ptr<CatalogNode> taken = oldParent->take(oldRow);
    if (oldParent == newParent && row > oldRow)
        --row;
    newParent->insert(row, std::move(taken));
    endMoveRows();
}

QString CatalogModel::nodePath(const CatalogNode *n) const
{
    QStringList rows;
    for (; n && n != &m_root; n = n->parent)
        rows.prepend(QString::number(n->row));
    return rows.join(u'/');
}

CatalogNode *CatalogModel::nodeAtPath(const QString &path) const
{
    const CatalogNode *n = &m_root;
    for (const QString &part : path.split(u'/')) {
        bool ok = false;
        const int r = part.toInt(&ok);
        if (!ok || r < 0 || r >= n->childCount())
            return nullptr;
        n = n->child(r);
    }
    return n == &m_root ? nullptr : const_cast<CatalogNode *>(n);
}
