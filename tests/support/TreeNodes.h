#pragma once
// Finding a node of a tree model by the start of its caption ("销售" finds
// "销售(3)"), searched depth first.

#include <QAbstractItemModel>
#include <QString>

inline QModelIndex findNode(QAbstractItemModel *model, const QString &prefix, const QModelIndex &parent = {})
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data().toString().startsWith(prefix))
            return i;
        const QModelIndex sub = findNode(model, prefix, i);
        if (sub.isValid())
            return sub;
    }
    return {};
}
