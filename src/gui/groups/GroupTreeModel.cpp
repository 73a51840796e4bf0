#include "groups/GroupTreeModel.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
QIcon cachedIcon(const QString &path)
{
    static QHash<QString, QIcon> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QIcon(path));
    return *it;
}
} // namespace

GroupTreeModel::GroupTreeModel(QObject *parent) : GroupItemModel(parent) {}

QVariant GroupTreeModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DecorationRole && index.isValid())
        return treeImage(GroupItemModel::data(index, ImageIndexRole).toInt());
    return GroupItemModel::data(index, role);
}

QIcon GroupTreeModel::treeImage(int imageIndex)
{
    switch (TreeImage(imageIndex)) {
    case TreeImage::GroupRoot:
    case TreeImage::UserGroup:
    case TreeImage::Focused:
    case TreeImage::System:
    case TreeImage::Item:
        return cachedIcon(u":/groups/tree/%1.png"_s.arg(imageIndex));
    default:
        return {};
    }
}

QIcon GroupTreeModel::sortImage(int imageIndex)
{
    if (imageIndex < 0 || imageIndex > 6)
        return {};
    return cachedIcon(u":/groups/sort/%1.png"_s.arg(imageIndex));
}
