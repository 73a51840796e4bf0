#pragma once
// A list printed as it is shown: the grid's shown columns in their on-screen
// order under their captions, the rows in the displayed order, and the
// footer's summaries after the last row. Painted page by page straight from
// the model, the column header on every page, so a list of a million rows
// costs no more memory than one of ten.
//
// Each column is as wide as its caption, summary and texts need (a long
// free text at most a share of the page, cut with "…"), never as narrow as
// it happens to be on screen. When the columns are too wide for the page,
// the whole table is printed smaller, down to a size still easy to read,
// so that a row stays on one page; only when that is not enough do the
// columns that do not fit go on to the next page (each page of rows is
// followed by the pages of its further columns), as few pages across as
// that size allows.
//
// The model must hold every row (GridModel::finishLoading) before layout.
// Thread-safety: GUI thread only.

#include "views/PrintPages.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class DataGrid;
class QFontMetricsF;
class GridModel;

class GridPrintPages : public PrintPages {
public:
    // The rows one page holds.
    struct PageRows {
        int first = 0;
        int count = 0;
        bool summary = false; // the footer's summaries follow the rows
        bool operator==(const PageRows &) const = default;
    };
    // `rows` split into pages of at most `perPage` rows; the summary takes
    // one row's room on the last page (a page of its own when that page is
    // full). No rows still make one page: the header alone.
    static QList<PageRows> paginate(int rows, int perPage, bool summary);
    // Consecutive columns of these widths grouped so that each group fits
    // `pageWidth` (a column wider than the page stands alone).
    static QList<QList<int>> bands(const QList<double> &widths, double pageWidth);

    // Column widths and the size they are printed at on a page `pageWidth`
    // wide: `needed` is what each column's texts take, `heading` what its
    // caption and summary take (never cut). A column is at most
    // `widest` × the page wide, unless its heading needs more. The table
    // takes as few pages across (bands()) as it would at `minScale`, at the
    // largest scale up to 1 that still does: one page when it fits.
    struct Fit {
        double scale = 1;
        QList<double> widths; // before scaling
    };
    static Fit fitColumns(const QList<double> &needed, const QList<double> &heading, double pageWidth,
        double minScale, double widest);

    GridPrintPages(const DataGrid &grid, const QString &title);

    QString title() const override { return m_title; }
    QPageLayout::Orientation orientation() const override { return QPageLayout::Landscape; }
    int layout(QPaintDevice &device, const QSizeF &size) override;
    void paintPage(QPainter &painter, int page) override;

    // Of the last layout.
    int pageCount() const { return int(m_blocks.size() * m_bands.size()); }
    // Pages side by side that hold one page of rows.
    int pagesAcross() const { return int(m_bands.size()); }
    // The area the pages were laid out on, in device pixels.
    QSizeF area() const { return m_area; }
    int rowsPerPage() const { return m_perPage; }
    PageRows rowsOfPage(int page) const;
    // Model columns a page shows, in their order.
    QList<int> columnsOfPage(int page) const;
    // The factor the table is printed smaller by (1: its full size).
    double scale() const { return m_scale; }
    // Where model row `row` is painted on `page`, in the layout's device
    // pixels; null when the page does not show it.
    QRectF rowRect(int page, int row) const;

private:
    void paintRow(QPainter &p, double y, const QList<int> &band, const QStringList &texts, bool header) const;

    const GridModel *m_model;
    QString m_title;
    QList<double> neededWidths(const QFontMetricsF &fm, const QFontMetricsF &bold, QList<double> &heading) const;

    QList<int> m_columns; // model columns, in on-screen order
    QStringList m_captions;
    QList<bool> m_numeric;
    QStringList m_summaries; // empty when the grid shows no footer
    // Of the last layout, in device pixels before scaling.
    QList<double> m_widths;
    QList<QList<int>> m_bands; // indexes into m_columns
    QList<PageRows> m_blocks;
    QFont m_font;
    QFont m_bold;
    QSizeF m_area;
    double m_scale = 1;
    double m_pageWidth = 0; // before scaling
    double m_rowHeight = 0;
    double m_titleHeight = 0;
    double m_pad = 0;
    int m_perPage = 1;
};
