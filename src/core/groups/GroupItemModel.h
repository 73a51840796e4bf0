#pragma once
// The item model of the group tree: one column, one node record per row.
// The tree is filled by GroupTreeFillThread and handed over in one reset; group
// commands change single nodes through the mutators below. Drops of group
// nodes and of contract identifiers are passed to a GroupDropHandler.
//
// Thread-safety: GUI thread only (the fill worker never touches the model).

#include "app/ProgramInfo.h"
#include "groups/GroupTreeFill.h"

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

class GroupTreeFillThread;

// Mime type of a group tree node dragged inside its own tree.
inline constexpr char kGroupNodeMime[] = "application/x-veskcont-group-node";

class GroupDropHandler {
public:
    virtual ~GroupDropHandler() = default;
    // True when the drop changed something.
    virtual bool dropGroup(GroupNode *dragged, GroupNode *target) = 0;
    virtual bool dropContracts(const QStringList &contractIds, GroupNode *target) = 0;
};

class GroupItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles {
        CaptionRole = Qt::UserRole + 1,
        IdRole,
        KindRole,
        IsSystemRole,
        CountRole,
        ImageIndexRole, // the picture to show: TreeImage::Focused for the focused node
    };

    explicit GroupItemModel(QObject *parent = nullptr);
    ~GroupItemModel() override;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // The node dropped on is `parent` when row is -1, else the row-th child of `parent`.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // Text of a node: "%s(%d)" with Caption and Count, or Caption alone when Count is 0.
    static QString nodeText(const GroupNodeData &d);

    GroupNode *node(const QModelIndex &index) const;
    QModelIndex indexOf(const GroupNode *node) const;
    QModelIndex topIndex(GroupTreeFill::TopRow row) const;
    QModelIndex groupRootIndex() const { return topIndex(GroupTreeFill::rowGroupRoot); }

    // The focused node shows picture 2.
    void setFocusedIndex(const QModelIndex &index);
    QModelIndex focusedIndex() const { return m_focused; }

    void setDropHandler(GroupDropHandler *handler) { m_dropHandler = handler; }

    // Fill: removes every node and starts a worker on its own read-only
    // connection to `bookPath`. A fill started earlier is discarded when it
    // ends. An empty path just leaves the tree empty.
    void startFill(const QString &bookPath, int level);
    // Hands a finished tree over at once, as a fill started and ended now would.
    void adoptFill(GroupTreeFillResult &&result);
    bool isFilling() const { return m_filling; }
    quint64 generation() const { return m_generation; }
    // Removes every node; a running fill is discarded.
    void clear();
    // Blocks until every worker this model started has ended (for shutdown and tests).
    void waitForWorkers();

    // Mutators used by the group commands.
    QModelIndex insertNode(GroupNode *parent, int row, const GroupNodeData &data);
    void removeNode(GroupNode *node);
    void setCaption(GroupNode *node, const QString &caption);
    void setCount(GroupNode *node, int count);
    // Moves `node` to position `row` of `newParent` (row counted before the move).
    void moveNode(GroupNode *node, GroupNode *newParent, int row);

signals:
    void fillingChanged(bool filling);
    // After a fill of the current book was handed over; ok is false when a statement failed.
    void fillFinished(bool ok, const QString &error);
    // The view should expand this node (after a fill: "合同分类"; after a drop: the target).
    void expandRequested(const QModelIndex &index);

private:
    void handOver(quint64 generation, std::shared_ptr<GroupTreeFillResult> result);
    void setFilling(bool filling);
    QString nodePath(const GroupNode *node) const;
    GroupNode *nodeAtPath(const QString &path) const;

    GroupNode m_root;
    QPersistentModelIndex m_focused;
    GroupDropHandler *m_dropHandler = nullptr;
    quint64 m_generation = 0;
    bool m_filling = false;
    QList<QPointer<GroupTreeFillThread>> m_workers;
};
