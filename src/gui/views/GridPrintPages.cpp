#include "views/GridPrintPages.h"

#include "views/DataGrid.h"
#include "views/GridModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Widths are kept as seen on a screen of this many dots per inch.
constexpr double kScreenDpi = 96.0;
constexpr int kMinPrintWidth = 20;
} // namespace

QList<GridPrintPages::PageRows> GridPrintPages::paginate(int rows, int perPage, bool summary)
{
    perPage = std::max(perPage, 1);
    QList<PageRows> out;
    for (int first = 0; first < rows; first += perPage)
        out.append({first, std::min(perPage, rows - first), false});
    if (out.isEmpty() || (summary && out.last().count == perPage))
        out.append({rows, 0, false});
    out.last().summary = summary;
    return out;
}

QList<QList<int>> GridPrintPages::bands(const QList<double> &widths, double pageWidth)
{
    QList<QList<int>> out;
    double used = 0;
    for (int i = 0; i < widths.size(); ++i) {
        if (out.isEmpty() || used + widths.at(i) > pageWidth) {
            out.append(QList<int>());
            used = 0;
        }
        out.last().append(i);
        used += widths.at(i);
    }
    if (out.isEmpty())
        out.append(QList<int>());
    return out;
}

GridPrintPages::GridPrintPages(const DataGrid &grid, const QString &title) : m_model(grid.gridModel()), m_title(title)
{
    if (!m_model)
        return;
    m_columns = grid.visibleColumnsInOrder();
    bool anySummary = false;
    for (int c : std::as_const(m_columns)) {
        m_screenWidths << std::max(grid.columnWidth(c), kMinPrintWidth);
        m_captions << m_model->column(c).caption;
        m_numeric << m_model->isNumericColumn(c);
        const QString summary = grid.isFooterVisible() ? m_model->footerText(c) : QString();
        anySummary = anySummary || !summary.isEmpty();
        m_summaries << summary;
    }
    if (!anySummary)
        m_summaries.clear();
}

int GridPrintPages::layout(QPaintDevice &device, const QSizeF &size)
{
    m_font = QFont(QApplication::font(), &device);
    m_bold = m_font;
    m_bold.setBold(true);
    const QFontMetricsF fm(m_font, &device);
    m_pad = fm.height() * 0.25;
    m_rowHeight = fm.height() + 2 * m_pad;
    m_titleHeight = m_rowHeight * 1.5;
    m_pageWidth = size.width();

    // As wide as on screen, and at least as its caption and summary need
    // (on paper they cannot be widened); never wider than the page.
    const double scale = device.logicalDpiX() / kScreenDpi;
    const QFontMetricsF bold(m_bold, &device);
    m_widths.clear();
    for (int i = 0; i < m_screenWidths.size(); ++i) {
        double w = std::max(m_screenWidths.at(i) * scale, bold.horizontalAdvance(m_captions.at(i)) + 3 * m_pad);
        if (!m_summaries.isEmpty())
            w = std::max(w, bold.horizontalAdvance(m_summaries.at(i)) + 3 * m_pad);
        m_widths << std::min(w, m_pageWidth);
    }
    m_bands = bands(m_widths, m_pageWidth);

    m_perPage = std::max(1, int(std::floor((size.height() - m_titleHeight - m_rowHeight) / m_rowHeight)));
    const int rows = m_model ? m_model->rowCount() : 0;
    m_blocks = paginate(rows, m_perPage, !m_summaries.isEmpty());
    return int(m_blocks.size() * m_bands.size());
}

GridPrintPages::PageRows GridPrintPages::rowsOfPage(int page) const
{
    return m_bands.isEmpty() ? PageRows() : m_blocks.value(page / int(m_bands.size()));
}

QList<int> GridPrintPages::columnsOfPage(int page) const
{
    QList<int> out;
    if (m_bands.isEmpty())
        return out;
    for (int i : m_bands.at(page % int(m_bands.size())))
        out << m_columns.at(i);
    return out;
}

void GridPrintPages::paintRow(
    QPainter &p, double y, const QList<int> &band, const QStringList &texts, bool header) const
{
    double width = 0;
    for (int i : band)
        width += m_widths.at(i);
    const QRectF row(0, y, width, m_rowHeight);
    if (header)
        p.fillRect(row, QColor(0xE8, 0xE8, 0xE8));
    const QFontMetricsF fm(p.font(), p.device());
    double x = 0;
    for (int i : band) {
        const QRectF cell(x, y, m_widths.at(i), m_rowHeight);
        const QRectF inner = cell.adjusted(m_pad, 0, -m_pad, 0);
        const Qt::Alignment align = (header || !m_numeric.at(i) ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        p.setPen(Qt::black);
        p.drawText(inner, int(align), fm.elidedText(texts.value(i), Qt::ElideRight, inner.width()));
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(cell.topRight(), cell.bottomRight());
        x += m_widths.at(i);
    }
    p.drawLine(row.bottomLeft(), row.bottomRight());
    if (header)
        p.drawLine(row.topLeft(), row.topRight());
    p.drawLine(row.topLeft(), row.bottomLeft());
}

void GridPrintPages::paintPage(QPainter &p, int page)
{
    if (m_bands.isEmpty() || page < 0 || page >= m_blocks.size() * m_bands.size())
        return;
    const PageRows rows = rowsOfPage(page);
    const QList<int> &band = m_bands.at(page % int(m_bands.size()));
    const int total = m_model ? m_model->rowCount() : 0;

    p.setFont(m_bold);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 0, m_pageWidth, m_titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        u"%1　共 %L2 条"_s.arg(m_title).arg(total));
    double y = m_titleHeight;
    paintRow(p, y, band, m_captions, true);
    y += m_rowHeight;

    p.setFont(m_font);
    // Cells of the whole row by column index; only the band's are read.
    QStringList texts;
    for (int r = rows.first; r < rows.first + rows.count; ++r) {
        texts.clear();
        for (int i = 0; i < m_columns.size(); ++i)
            texts << (band.contains(i) ? m_model->displayText(r, m_columns.at(i)) : QString());
        paintRow(p, y, band, texts, false);
        y += m_rowHeight;
    }
    if (rows.summary) {
        p.setFont(m_bold);
        paintRow(p, y, band, m_summaries, false);
    }
}
