#include "views/GridFooter.h"

#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QHeaderView>
#include <QPainter>

GridFooter::GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("footer"));
    setAutoFillBackground(false);
}

QSize GridFooter::sizeHint() const { return QSize(100, fontMetrics().height() + 8); }

QString GridFooter::cellText(int column) const
{
    const GridModel *m = m_grid->gridModel();
    return m ? m->footerText(column) : QString();
}

int GridFooter::cellWidthHint(int column) const
{
    const QString text = cellText(column);
    // The box is inset by 2 and its text by 3 more on each side (paintEvent).
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 2 * (2 + 3) + 2;
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView *h = m_grid->horizontalHeader();
    if (h->isSectionHidden(column))
        return QRect();
    // The viewport's left edge, in footer coordinates.
    const int origin = m_grid->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    return QRect(origin + h->sectionViewportPosition(column), 0, h->sectionSize(column), height());
}

using namespace Qt::StringLiterals;

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const GridModel *m = m_grid->gridModel();
    const QHeaderView *h = m_grid->horizontalHeader();
    const int origin = m_grid->viewport()->mapTo(m_grid, QPoint(0, 0)).x() - x();
    p.setClipRect(QRect(origin, 0, width() - origin, height()));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    if (!m)
        return;
    if (m_loadingRows >= 0) {
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(rect().adjusted(origin + 6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, loadingText());
        return;
    }
    for (int v = 0; v < h->count(); ++v) {
        const int column = h->logicalIndex(v);
        if (h->isSectionHidden(column))
            continue;
        const QRect cell = cellRect(column);
        if (cell.right() < origin || cell.left() > width())
            continue;
        const QString text = m->footerText(column);
        if (text.isEmpty())
            continue;
        const QRect box = cell.adjusted(2, 2, -2, -2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        const Qt::Alignment align = (m->isNumericColumn(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        p.drawText(box.adjusted(3, 0, -3, 0), int(align), fontMetrics().elidedText(text, Qt::ElideRight, box.width() - 6));
    }
}

void GridFooter::showLoading(int rows)
{
    if (rows == m_loadingRows)
        return;
    m_loadingRows = rows;
    // Read out by screen readers as the list's state.
    setAccessibleDescription(loadingText());
    update();
}

QString GridFooter::loadingText() const
{
    return m_loadingRows < 0 ? QString() : u"正在读取… 已读 %L1 条"_s.arg(m_loadingRows);
}
