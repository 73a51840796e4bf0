#pragma once
// The group tree model with the pictures of ImageListTree.
//
// Thread-safety: GUI thread only.

#include "groups/GroupItemModel.h"

#include <QIcon>

class GroupTreeModel : public GroupItemModel {
    Q_OBJECT
public:
    explicit GroupTreeModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Picture `imageIndex` of ImageListTree (0, 1, 2, 7 or 18); a null icon otherwise.
    static QIcon treeImage(int imageIndex);
    // Picture `imageIndex` of ilSort (0 to 6), the images of the group commands.
    static QIcon sortImage(int imageIndex);
};
