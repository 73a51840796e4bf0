#pragma once
// A list printed as it is shown: the grid's shown columns in their on-screen
// order under their captions, the rows in the displayed order, and the
// footer's summaries after the last row. Painted page by page straight from
// the model, the column header on every page, so a list of a million rows
// costs no more memory than one of ten.
//
// Columns keep their on-screen widths (widened to show their caption and
// summary whole); those that do not fit across one page
// go on to the next (each page of rows is followed by the pages of its
// further columns), so no caption or cell is squeezed past reading.
//
// The model must hold every row (GridModel::finishLoading) before layout.
// Thread-safety: GUI thread only.

#include "views/PrintPages.h"

#include <QFont>
#include <QList>
#include <QStringList>

class DataGrid;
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

    GridPrintPages(const DataGrid &grid, const QString &title);

    QString title() const override { return m_title; }
    QPageLayout::Orientation orientation() const override { return QPageLayout::Landscape; }
    int layout(QPaintDevice &device, const QSizeF &size) override;
    void paintPage(QPainter &painter, int page) override;

    // Of the last layout.
    int rowsPerPage() const { return m_perPage; }
    PageRows rowsOfPage(int page) const;
    // Model columns a page shows, in their order.
    QList<int> columnsOfPage(int page) const;

private:
    void paintRow(QPainter &p, double y, const QList<int> &band, const QStringList &texts, bool header) const;

    const GridModel *m_model;
    QString m_title;
    QList<int> m_columns;      // model columns, in on-screen order
    QList<int> m_screenWidths; // pixels on screen
    QStringList m_captions;
    QList<bool> m_numeric;
    QStringList m_summaries; // empty when the grid shows no footer
    // Of the last layout, in device pixels.
    QList<double> m_widths;
    QList<QList<int>> m_bands; // indexes into m_columns
    QList<PageRows> m_blocks;
    QFont m_font;
    QFont m_bold;
    double m_pageWidth = 0;
    double m_rowHeight = 0;
    double m_titleHeight = 0;
    double m_pad = 0;
    int m_perPage = 1;
};
