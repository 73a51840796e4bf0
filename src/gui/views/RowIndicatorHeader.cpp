#include "views/RowIndicatorHeader.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

RowIndicatorHeader::RowIndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
    setFixedWidth(m_width);
}

void RowIndicatorHeader::setRowNumbers(bool on)
{
    m_numbers = on;
    viewport()->update();
}

void RowIndicatorHeader::setIndicatorWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(width);
    updateGeometry();
    if (auto *view = qobject_cast<QAbstractItemView *>(parentWidget()))
        view->updateGeometry();
}

QSize RowIndicatorHeader::sizeHint() const
{
    // The base hint measures many sections; the width is ours anyway.
    return QSize(m_width, defaultSectionSize());
}

void RowIndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    painter->fillRect(rect, palette().button());
    // The frame stays black; the number and the marker follow the header's
    // text colour, so they stay visible on a dark header.
    painter->setPen(QPen(Qt::black, 1));
    // Frame on the left, right and bottom edges.
    painter->drawLine(rect.topLeft(), rect.bottomLeft());
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (m_numbers) {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(3, 2, -3, -2), Qt::AlignCenter, QString::number(logicalIndex + 1));
    } else {
        const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
        if (view && view->currentIndex().isValid() && view->currentIndex().row() == logicalIndex) {
            // A small triangle marks the current row.
            const int h = std::min(rect.height() - 4, rect.width() - 2) / 2;
            const QPointF c = QRectF(rect).center();
            QPainterPath tri;
            tri.moveTo(c.x() - h / 2.0, c.y() - h);
            tri.lineTo(c.x() + h / 2.0, c.y());
            tri.lineTo(c.x() - h / 2.0, c.y() + h);
            tri.closeSubpath();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(tri, palette().color(QPalette::ButtonText));
        }
    }
    painter->restore();
}
