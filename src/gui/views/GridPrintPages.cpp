#include "views/GridPrintPages.h"

#include "views/DataGrid.h"
#include "views/GridModel.h"
#include "views/PagePrinter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// The texts of at most this many rows, spread over the list, set the
// columns' widths: a list of a million rows is not measured cell by cell.
constexpr int kMeasuredRows = 2000;
// A free text takes at most this share of the page; the rest is cut.
constexpr double kWidestShare = 0.4;
// The table is printed no smaller than this, in points.
constexpr double kLeastPointSize = 7.0;

// A cell prints on one line.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}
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

GridPrintPages::Fit GridPrintPages::fitColumns(const QList<double> &needed, const QList<double> &heading,
    double pageWidth, double minScale, double widest)
{
    Fit fit;
    for (int i = 0; i < needed.size(); ++i)
        fit.widths << std::min(needed.at(i), std::max(heading.value(i), pageWidth * widest));
    minScale = std::clamp(minScale, 0.01, 1.0);
    const auto across = [&fit, pageWidth](double scale) { return bands(fit.widths, pageWidth / scale).size(); };
    const qsizetype fewest = across(minScale);
    if (across(1) == fewest)
        return fit;
    // The pages across only grow with the scale: the largest that keeps the fewest.
    double low = minScale, high = 1;
    for (int step = 0; step < 40; ++step) {
        const double mid = (low + high) / 2;
        (across(mid) == fewest ? low : high) = mid;
    }
    fit.scale = low;
    return fit;
}

GridPrintPages::GridPrintPages(const DataGrid &grid, const QString &title) : m_model(grid.gridModel()), m_title(title)
{
    if (!m_model)
        return;
    m_columns = grid.visibleColumnsInOrder();
    bool anySummary = false;
    for (int c : std::as_const(m_columns)) {
        m_captions << m_model->column(c).caption;
        m_numeric << m_model->isNumericColumn(c);
        const QString summary = grid.isFooterVisible() ? m_model->footerText(c) : QString();
        anySummary = anySummary || !summary.isEmpty();
        m_summaries << summary;
    }
    if (!anySummary)
        m_summaries.clear();
}

QList<double> GridPrintPages::neededWidths(
    const QFontMetricsF &fm, const QFontMetricsF &bold, QList<double> &heading) const
{
    // A little room beyond the padding: the eliding must never bite.
    const double room = 2 * m_pad + fm.horizontalAdvance(u' ');
    QList<double> needed;
    heading.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        double w = bold.horizontalAdvance(m_captions.at(i));
        if (!m_summaries.isEmpty())
            w = std::max(w, bold.horizontalAdvance(m_summaries.at(i)));
        heading << w + room;
        needed << w + room;
    }
    const int rows = m_model ? m_model->rowCount() : 0;
    const int step = std::max(1, (rows + kMeasuredRows - 1) / kMeasuredRows);
    for (int r = 0; r < rows; r += step) {
        for (int i = 0; i < m_columns.size(); ++i) {
            const double w = fm.horizontalAdvance(oneLine(m_model->displayText(r, m_columns.at(i)))) + room;
            needed[i] = std::max(needed.at(i), w);
        }
    }
    return needed;
}

int GridPrintPages::layout(QPaintDevice &device, const QSizeF &size)
{
    m_font = QFont(PagePrinter::font(), &device);
    m_bold = m_font;
    m_bold.setBold(true);
    const QFontMetricsF fm(m_font, &device);
    const QFontMetricsF bold(m_bold, &device);
    m_pad = fm.height() * 0.25;
    m_rowHeight = fm.height() + 2 * m_pad;
    m_titleHeight = m_rowHeight * 1.5;

    QList<double> heading;
    const QList<double> needed = neededWidths(fm, bold, heading);
    const double points = m_font.pointSizeF();
    const double minScale = points > kLeastPointSize ? kLeastPointSize / points : 1.0;
    const Fit fit = fitColumns(needed, heading, size.width(), minScale, kWidestShare);
    m_scale = fit.scale;
    m_widths = fit.widths;
    m_pageWidth = size.width() / m_scale;
    m_bands = bands(m_widths, m_pageWidth);

    const double height = size.height() / m_scale;
    m_perPage = std::max(1, int(std::floor((height - m_titleHeight - m_rowHeight) / m_rowHeight)));
    const int rows = m_model ? m_model->rowCount() : 0;
    m_blocks = paginate(rows, m_perPage, !m_summaries.isEmpty());
    m_area = size;
    return pageCount();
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

QRectF GridPrintPages::rowRect(int page, int row) const
{
    const PageRows rows = rowsOfPage(page);
    if (m_bands.isEmpty() || row < rows.first || row >= rows.first + rows.count)
        return {};
    double width = 0;
    for (int i : m_bands.at(page % int(m_bands.size())))
        width += m_widths.at(i);
    const double top = m_titleHeight + m_rowHeight * (1 + row - rows.first);
    return QRectF(0, top * m_scale, width * m_scale, m_rowHeight * m_scale);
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
        p.drawText(inner, int(align), fm.elidedText(oneLine(texts.value(i)), Qt::ElideRight, inner.width()));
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

    p.save();
    p.scale(m_scale, m_scale);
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
    p.restore();
}
