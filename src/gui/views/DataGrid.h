#pragma once
// The list grid every list of the program uses: a QTableView over a
// GridModel with multi-row selection, the row indicator, sorting by a click
// on a column header, the footer row of summaries, the header menu that
// shows or hides columns (not stored), cell editors by the column's editor
// kind, the strip that shows an advanced search filter in force, and
// signals when the user has resized or moved a column.
//
// The grid keeps each column's width even while the column is hidden, so
// the widths it reports are those the user last saw.

#include "views/GridColumn.h"
#include "views/ViewConfig.h"

#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>

class GridFilterStrip;
class GridFooter;
class GridModel;
class RowIndicatorHeader;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    // The grid makes its own GridModel; setModel() may replace it.
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setModel(QAbstractItemModel *model) override;
    // The model when it is a GridModel, else nullptr.
    GridModel *gridModel() const;

    // --- columns
    // Replaces the columns: captions, widths, visibility, editors, footer
    // items; the on-screen order becomes the given order.
    void setColumns(const QList<GridColumn> &columns);
    // The width a column has (or had before it was hidden).
    int storedColumnWidth(int column) const;
    // Every column with its bound field and width, in collection order.
    QList<ColumnWidth> columnWidths() const;
    // Bound fields of every column in on-screen order, hidden ones included.
    QStringList fieldsInViewOrder() const;
    // Model columns shown, in on-screen order.
    QList<int> visibleColumnsInOrder() const;

    // --- row indicator
    void setRowNumbers(bool on);
    void setIndicatorWidth(int width);
    int indicatorWidth() const;
    RowIndicatorHeader *indicator() const { return m_indicator; }

    // --- footer, header menu, fitting
    void setFooterVisible(bool on);
    bool isFooterVisible() const { return m_footerVisible; }
    GridFooter *footer() const { return m_footer; }
    // The strip under the rows while an advanced search filter is in force.
    GridFilterStrip *filterStrip() const { return m_filterStrip; }
    // The header menu offers showing and hiding columns.
    void setQuickCustomization(bool on) { m_quickCustomization = on; }
    bool quickCustomization() const { return m_quickCustomization; }
    // Columns are scaled to fill the grid's width.
    void setFitColumnsToWidth(bool on);
    bool fitsColumnsToWidth() const { return m_fit; }
    // "自动调整列宽": every shown column as wide as its header, its rows on
    // screen and its footer need; announced as a user's resize
    // (columnSizeChanged), so the widths are stored. Does nothing in a
    // grid that fits its columns to its width.
    void fitColumnsToContents();
    static QString fitColumnsText(); // "自动调整列宽"
    // Fits the columns to their contents, as "自动调整列宽" does, the first
    // time the grid is shown with rows (for a list nobody has sized yet).
    void setFitToContentsWhenFilled(bool on);
    bool fitsToContentsWhenFilled() const { return m_fitWhenFilled; }
    // The header's context menu, built for a column (for tests and shortcuts).
    QMenu *createHeaderMenu(int column);

    // --- rows
    int currentRow() const;
    void setCurrentRow(int row);
    // Displayed rows that are selected, ascending; the current row when none.
    QList<int> selectedRows() const;

    // --- reading the rows again under the user
    // Whether a cell editor is open.
    bool isEditing() const { return state() == QAbstractItemView::EditingState; }
    // Runs `work` now, or once the cell being edited is closed (its value
    // written first): rows read again under an open editor would take what
    // is typed away. Of the work asked for meanwhile only the last runs.
    void whenNotEditing(std::function<void()> work);
    // Where the user is in the list: the selected rows by key, the current
    // row and the scroll position.
    struct Place {
        QStringList selected; // only when more than one row is selected
        int row = -1;         // the current row
        int top = 0;
        int left = 0;
    };
    Place place() const;
    // After the rows were read again and the current row was set: selects
    // the kept rows still listed and scrolls so that the current row stands
    // where the kept one stood.
    void restorePlace(const Place &place);

signals:
    void columnSizeChanged();
    void columnPositionChanged();
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void onSectionClicked(int column);
    void onSectionResized(int column, int oldSize, int newSize);
    void onSectionMoved();
    void showHeaderMenu(const QPoint &pos);
    void placeFooter();
    void onFilterActiveChanged(bool active);
    void fitColumns();
    void ensureCurrentRow();
    // After the rows are laid out: the pending fit, when the grid shows rows.
    void scheduleFitWhenFilled();

    GridModel *m_ownModel = nullptr;
    RowIndicatorHeader *m_indicator = nullptr;
    GridFooter *m_footer = nullptr;
    GridFilterStrip *m_filterStrip = nullptr;
    QList<int> m_widths;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_footerVisible = false;
    bool m_quickCustomization = false;
    bool m_fit = false;
    bool m_building = false;
    bool m_inGeometry = false;
    bool m_headerPressed = false;
    bool m_userResized = false;
    bool m_fitWhenFilled = false;
    int m_lastRow = -1;
    std::function<void()> m_afterEditing;
};
