#pragma once
// Cell editors of a list by the column's editor kind (VIEWCFG.DisplayFormat):
// text, combo box, date, calculator, currency, memo, time (hh:mm); check
// boxes toggle in place; pictures are shown, never edited.

#include <QStyledItemDelegate>

class GridModel;

class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridCellDelegate(QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Gives a text editor the context menu with our texts (剪切, 复制, ...).
    static void localizeContextMenu(QWidget *editor);
};
