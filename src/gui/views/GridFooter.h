#pragma once
// The footer row under a list: one summary cell under each shown column,
// following the columns' widths, order and horizontal scrolling.

#include <QWidget>

class DataGrid;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(DataGrid *grid);

    QSize sizeHint() const override;
    // Text shown under a model column ("" when it has no summary).
    QString cellText(int column) const;
    // The column width that shows the cell's text whole (0 without text).
    int cellWidthHint(int column) const;
    // The cell's rectangle in footer coordinates (empty for hidden columns).
    QRect cellRect(int column) const;
    // While a list is read in steps the footer says how many rows are in
    // (-1: none being read; the summaries show again).
    void showLoading(int rows);
    QString loadingText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DataGrid *m_grid;
    int m_loadingRows = -1;
};
