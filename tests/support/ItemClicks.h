#pragma once
// A user's double click on a cell of an item view. QTest's double click
// sends only the second press; the view needs the first one to know the cell.
// GUI tests only.

#include <QAbstractItemView>
#include <QTest>

inline void doubleClickCell(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}
