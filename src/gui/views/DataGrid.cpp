/*
 * Implements the list grid on a QTableView. The constructor wires the header, the footer, the
 * filter strip and the grid's own GridModel, and setModel reconnects whichever model is set, so
 * that resets keep a current row, repaint the footer and retry a pending fit. Each column's width
 * is kept in two places: on screen and in m_widths, which holds the user's widths through hiding
 * and fitting to the grid's width. m_building marks the size changes the code makes, so that only
 * a left-button drag on the header counts as the user's resize. Row tracking flows through
 * currentChanged and ensureCurrentRow into currentRowChanged. Reloads go through whenNotEditing,
 * place and restorePlace so that an open editor and the user's position survive them.
 */
#include "views/DataGrid.h"
#include "app/ObjectNames.h"
#include "app/ProgramInfo.h"
#include "app/Prompts.h"

#include "i18n/ComponentTexts.h"
#include "views/FilterBinding.h"
#include "views/GridCellDelegate.h"
#include "views/GridFilterStrip.h"
#include "views/GridFooter.h"
#include "views/GridModel.h"
#include "views/RowIndicatorHeader.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <utility>

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    // The row indicator replaces the vertical header. Rows are the font height plus 6 pixels tall,
    // so a 14-pixel font gives 20-pixel rows; updateGeometries uses this height for the per-row
    // scroll range.
    m_indicator = new RowIndicatorHeader(this);
    setVerticalHeader(m_indicator);
    m_indicator->setDefaultSectionSize(fontMetrics().height() + 6);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts on a click on an already selected cell, on the edit key, or on typing. A
    // plain click only selects.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new GridCellDelegate(this));
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setHighlightSections(false);
    h->setMinimumSectionSize(kMinColumnWidth);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    // Watching the header viewport lets eventFilter see presses and releases, which tells a user's
    // drag-resize apart from the resizes the code makes.
    h->viewport()->installEventFilter(this);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
    connect(h, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
    connect(h, &QHeaderView::sectionMoved, this, &DataGrid::onSectionMoved);
    connect(h, &QHeaderView::customContextMenuRequested, this, &DataGrid::showHeaderMenu);

    m_footer = new GridFooter(this);
    m_footer->hide();
    // The footer's cells line up under the columns, so a horizontal scroll must repaint it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));

    m_filterStrip = new GridFilterStrip(this);
    connect(m_filterStrip, &GridFilterStrip::activeChanged, this, &DataGrid::onFilterActiveChanged);

    // The own model is a child of the grid, so it stays alive after setModel replaces it.
    m_ownModel = new GridModel(this);
    setModel(m_ownModel);
}

DataGrid::~DataGrid() = default;

GridModel *DataGrid::gridModel() const { return qobject_cast<GridModel *>(model()); }

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Links to the previous model are dropped first, so that model can no longer reset the footer
    // or the current row.
    for (const auto &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    QTableView::setModel(model);
    // m_widths starts again from the widths the view gives the new model's columns; setColumns
    // later overwrites them.
    m_widths.clear();
    if (model) {
        for (int c = 0; c < model->columnCount(); ++c)
            m_widths << columnWidth(c);
        // A reset or a layout change such as a sort may leave no current index; ensureCurrentRow
        // then picks row 0 or reports where the row moved. A reset and inserted rows also retry a
        // pending fit-to-contents, because the first fit needs rows to measure.
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::ensureCurrentRow)
                           << connect(model, &QAbstractItemModel::layoutChanged, this, &DataGrid::ensureCurrentRow)
                           << connect(model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update))
                           << connect(model, &QAbstractItemModel::dataChanged, m_footer, qOverload<>(&QWidget::update))
                           << connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::scheduleFitWhenFilled)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, &DataGrid::scheduleFitWhenFilled);
    }
    // Load progress shows in the footer. showLoading(-1) ends it when the load finishes or fails;
    // after a reload it shows the source row count while loading goes on.
    if (auto *gm = gridModel()) {
        m_modelConnections << connect(gm, &GridModel::footerChanged, m_footer, qOverload<>(&QWidget::update))
                           << connect(gm, &GridModel::loadProgress, m_footer, &GridFooter::showLoading)
                           << connect(gm, &GridModel::loadFinished, m_footer, [this] { m_footer->showLoading(-1); })
                           << connect(gm, &GridModel::loadFailed, m_footer, [this] { m_footer->showLoading(-1); })
                           << connect(gm, &GridModel::reloaded, m_footer, [this, gm] {
                                  m_footer->showLoading(gm->isLoading() ? gm->sourceRowCount() : -1);
                              });
        // The model writes; the grid says why a write failed.
        m_modelConnections << connect(gm, &GridModel::writeFailed, this,
                                      [](const QString &text) { Prompts::current().error(text, programTitle()); });
    }
    m_filterStrip->setBinding(FilterBinding::of(gridModel()));
}

// ---------------------------------------------------------------- columns

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // Without a GridModel there is no column description to apply, so the call is ignored.
    GridModel *m = gridModel();
    if (!m)
        return;
    // While this is set, onSectionResized does not take the widths set below as the user's, and
    // onSectionMoved emits no columnPositionChanged.
    m_building = true;
    m->setColumns(columns);
    QHeaderView *h = horizontalHeader();
    h->setSortIndicatorShown(false);
    // A rebuild starts from the collection order.
    for (int v = 0; v < h->count(); ++v) {
        // This moves logical column v to visual position v. For example, the order [2,0,1] becomes
        // [0,2,1] at v=0 and [0,1,2] at v=1.
        const int at = h->visualIndex(v);
        if (at != v)
            h->moveSection(at, v);
    }
    m_widths.clear();
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &col = columns.at(c);
        m_widths << col.width;
        setColumnWidth(c, col.width);
        // An alwaysHidden column never shows, whatever visible says. A hidden column keeps its
        // width in m_widths.
        setColumnHidden(c, !col.visible || col.alwaysHidden);
    }
    m_building = false;
    if (m_fit)
        fitColumns();
    m_footer->update();
}

int DataGrid::storedColumnWidth(int column) const
{
    // A column the grid holds no width for reports 0 instead of failing.
    if (column < 0 || column >= m_widths.size())
        return 0;
    return m_widths.at(column);
}

QList<ColumnWidth> DataGrid::columnWidths() const
{
    QList<ColumnWidth> out;
    if (const GridModel *m = gridModel())
        for (int c = 0; c < m->columnCount(); ++c)
            out.append({m->column(c).field, storedColumnWidth(c)});
    return out;
}

QStringList DataGrid::fieldsInViewOrder() const
{
    QStringList out;
    const GridModel *m = gridModel();
    if (!m)
        return out;
    const QHeaderView *h = horizontalHeader();
    // logicalIndex maps the on-screen position to the model column, so a dragged column is listed
    // where the user put it.
    for (int v = 0; v < h->count(); ++v)
        out << m->column(h->logicalIndex(v)).field;
    return out;
}

QList<int> DataGrid::visibleColumnsInOrder() const
{
    QList<int> out;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            out << c;
    }
    return out;
}

void DataGrid::onSectionResized(int column, int, int newSize)
{
    // Hiding a column resizes its section to 0. Skipping non-positive sizes keeps the width it
    // had.
    if (newSize > 0 && column >= 0 && column < m_widths.size())
        m_widths[column] = newSize;
    // A resize counts as the user's only while the left button is down on the header and the code
    // is not setting widths. The signal waits for the release in eventFilter, so one drag emits
    // columnSizeChanged once.
    if (!m_building && m_headerPressed)
        m_userResized = true;
    if (m_footerVisible)
        m_footer->update();
}

void DataGrid::onSectionMoved()
{
    if (m_footerVisible)
        m_footer->update();
    if (!m_building)
        emit columnPositionChanged();
}

void DataGrid::onSectionClicked(int column)
{
    GridModel *m = gridModel();
    if (!m || column < 0)
        return;
    // A click on the column already sorted ascending sorts it descending; any other click sorts
    // ascending. For example, clicking column 2 three times gives ascending, then descending, then
    // ascending.
    const Qt::SortOrder order = m->sortColumn() == column && m->sortOrder() == Qt::AscendingOrder
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m->sort(column, order);
    horizontalHeader()->setSortIndicator(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A double-click counts as a press too, so a resize it causes is taken as the user's.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                m_headerPressed = true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_headerPressed = false;
                if (m_userResized) {
                    m_userResized = false;
                    emit columnSizeChanged();
                }
            }
            break;
        default:
            break;
        }
    }
    // The event is never consumed; the header keeps its normal handling.
    return QTableView::eventFilter(watched, event);
}

QMenu *DataGrid::createHeaderMenu(int column)
{
    auto *menu = new QMenu(this);
    GridModel *m = gridModel();
    // column is -1 for a click beyond the last section. Then only fitting and the field chooser
    // can be offered.
    if (m && column >= 0) {
        QAction *asc = menu->addAction(componentText("cxSGridSortColumnAsc"));
        asc->setObjectName(QStringLiteral("sortAscending"));
        connect(asc, &QAction::triggered, this, [this, column] {
            gridModel()->sort(column, Qt::AscendingOrder);
            horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
            horizontalHeader()->setSortIndicatorShown(true);
        });
        QAction *desc = menu->addAction(componentText("cxSGridSortColumnDesc"));
        desc->setObjectName(QStringLiteral("sortDescending"));
        connect(desc, &QAction::triggered, this, [this, column] {
            gridModel()->sort(column, Qt::DescendingOrder);
            horizontalHeader()->setSortIndicator(column, Qt::DescendingOrder);
            horizontalHeader()->setSortIndicatorShown(true);
        });
        QAction *clear = menu->addAction(componentText("cxSGridClearSorting"));
        clear->setObjectName(QStringLiteral("clearSorting"));
        // Clearing is offered only while a sort column is set; sort(-1) asks the model for no sort
        // column.
        clear->setEnabled(m->sortColumn() >= 0);
        connect(clear, &QAction::triggered, this, [this] {
            gridModel()->sort(-1);
            horizontalHeader()->setSortIndicatorShown(false);
        });
    }
    // The entry is left out in a grid that fits its columns to its width, where
    // fitColumnsToContents does nothing.
    if (m && !m_fit) {
        menu->addSeparator();
        QAction *fit = menu->addAction(fitColumnsText());
        fit->setObjectName(ObjectNames::actFitColumns);
        connect(fit, &QAction::triggered, this, &DataGrid::fitColumnsToContents);
    }
    if (m && m_quickCustomization) {
        menu->addSeparator();
        QMenu *chooser = menu->addMenu(componentText("cxSGridFieldChooser"));
        chooser->setObjectName(QStringLiteral("fieldChooser"));
        for (int c = 0; c < m->columnCount(); ++c) {
            const GridColumn &col = m->column(c);
            // alwaysHidden columns are not offered, so the user can never show them.
            if (col.alwaysHidden)
                continue;
            QAction *a = chooser->addAction(col.caption);
            a->setObjectName(col.id);
            a->setCheckable(true);
            a->setChecked(!isColumnHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) {
                setColumnHidden(c, !on);
                // A column that comes back with no width gets its stored width, or kMinColumnWidth
                // when that is larger.
                if (on && columnWidth(c) == 0)
                    setColumnWidth(c, std::max(storedColumnWidth(c), kMinColumnWidth));
                if (m_fit)
                    fitColumns();
                m_footer->update();
            });
        }
    }
    return menu;
}

void DataGrid::showHeaderMenu(const QPoint &pos)
{
    QMenu *menu = createHeaderMenu(horizontalHeader()->logicalIndexAt(pos));
    // The menu can come out empty, for example with no GridModel, or with a click beyond the
    // columns in a fitted grid without the chooser. An empty menu is freed and not shown.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup returns at once, so the menu frees itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(horizontalHeader()->viewport()->mapToGlobal(pos));
}

void DataGrid::setFitColumnsToWidth(bool on)
{
    m_fit = on;
    // Turning fitting off leaves the scaled widths on screen; m_widths still holds the user's
    // widths.
    if (on)
        fitColumns();
}

QString DataGrid::fitColumnsText() { return QStringLiteral("自动调整列宽"); }

void DataGrid::fitColumnsToContents()
{
    if (m_fit || !gridModel())
        return;
    QHeaderView *h = horizontalHeader();
    // With this set, the widths set below are not marked as a user's resize one by one; the single
    // columnSizeChanged at the end announces them. The previous value is restored, not cleared.
    const bool wasBuilding = m_building;
    m_building = true;
    for (int c : visibleColumnsInOrder()) {
        // sizeHintForColumn measures the rows on screen only, so a long list costs nothing more.
        int w = std::max(h->sectionSizeHint(c), sizeHintForColumn(c));
        if (m_footerVisible)
            w = std::max(w, m_footer->cellWidthHint(c));
        // The width is the largest of the header, the visible rows, the footer and
        // kMinColumnWidth. For example, header 60, rows 140 and footer 90 give 140.
        w = std::max(w, kMinColumnWidth);
        setColumnWidth(c, w);
        m_widths[c] = w;
    }
    m_building = wasBuilding;
    if (m_footerVisible)
        m_footer->update();
    emit columnSizeChanged();
}

void DataGrid::setFitToContentsWhenFilled(bool on)
{
    // A grid that fits its columns to its width never fits them to their contents, so the flag is
    // dropped there.
    m_fitWhenFilled = on && !m_fit;
    scheduleFitWhenFilled();
}

void DataGrid::scheduleFitWhenFilled()
{
    if (!m_fitWhenFilled)
        return;
    // Queued, so the fit runs after the reset or insert is laid out. The flag is cleared only when
    // the fit happens, so a hidden or empty grid keeps waiting for the next show or fill.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_fitWhenFilled || !isVisible() || !model() || model()->rowCount() == 0)
                return;
            m_fitWhenFilled = false;
            fitColumnsToContents();
        },
        Qt::QueuedConnection);
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // A grid filled while hidden gets its pending fit when it is first shown.
    scheduleFitWhenFilled();
}

void DataGrid::fitColumns()
{
    const QList<int> shown = visibleColumnsInOrder();
    if (shown.isEmpty())
        return;
    int total = 0;
    for (int c : shown)
        total += std::max(storedColumnWidth(c), 1);
    const int avail = viewport()->width();
    if (avail <= 0 || total <= 0)
        return;
    const bool wasBuilding = m_building;
    m_building = true;
    int used = 0;
    for (int i = 0; i < shown.size(); ++i) {
        const int c = shown.at(i);
        // Each column gets its share of the viewport width, and the last takes what is left, so
        // rounding leaves no gap. For example, stored 100, 200 and 100 in 800 pixels give 200, 400
        // and 800-600=200. Raising to kMinColumnWidth can push the total past the viewport.
        int w = i + 1 == shown.size() ? avail - used
                                      : int(double(std::max(storedColumnWidth(c), 1)) * avail / total);
        w = std::max(w, kMinColumnWidth);
        const int keep = storedColumnWidth(c);
        setColumnWidth(c, w);
        // setColumnWidth passes through onSectionResized, which writes the scaled width into
        // m_widths. Putting the old width back keeps the proportions, so repeated resizes do not
        // drift.
        m_widths[c] = keep; // the stored widths stay the user's
        used += w;
    }
    m_building = wasBuilding;
}

// ---------------------------------------------------------------- indicator

void DataGrid::setRowNumbers(bool on) { m_indicator->setRowNumbers(on); }

void DataGrid::setIndicatorWidth(int width)
{
    m_indicator->setIndicatorWidth(width);
    // Relayout moves the viewport to suit the new indicator width.
    updateGeometries();
}

int DataGrid::indicatorWidth() const { return m_indicator->indicatorWidth(); }

// ---------------------------------------------------------------- footer

void DataGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
    // Relayout gives the footer its room at the foot of the viewport, or takes that room back.
    updateGeometries();
}

void DataGrid::placeFooter()
{
    const QRect vg = viewport()->geometry();
    const int left = contentsRect().left();
    // The footer sits directly under the viewport, and the filter strip under the footer, or
    // directly under the viewport when the footer is hidden.
    int top = vg.bottom() + 1;
    if (m_footerVisible) {
        m_footer->setGeometry(left, top, vg.right() + 1 - left, m_footer->sizeHint().height());
        m_footer->update();
        top += m_footer->height();
    }
    if (m_filterStrip->isActive())
        m_filterStrip->setGeometry(left, top, vg.right() + 1 - left, m_filterStrip->sizeHint().height());
}

void DataGrid::onFilterActiveChanged(bool active)
{
    m_filterStrip->setVisible(active);
    updateGeometries();
}

void DataGrid::updateGeometries()
{
    // The table lays out headers and scroll ranges for a viewport without a
    // bottom margin; the footer and the filter strip then take their room
    // off the viewport's foot, and the row header and the row scroll range
    // are fitted to what is left.
    if (m_inGeometry)
        return;
    // While this runs, any further call returns at once.
    m_inGeometry = true;
    QTableView::updateGeometries();
    const int below = (m_footerVisible ? m_footer->sizeHint().height() : 0)
        + (m_filterStrip->isActive() ? m_filterStrip->sizeHint().height() : 0);
    if (below > 0) {
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), below);
        const QRect vg = viewport()->geometry();
        QHeaderView *rows = verticalHeader();
        rows->setGeometry(rows->x(), vg.top(), rows->width(), vg.height());
        // In per-item mode the range counts rows. For example, 200 pixels over 20-pixel rows shows
        // 10 rows, so 35 rows give the range 0 to 25 with a page of 10. In per-pixel mode the
        // range counts pixels.
        if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
            const int rowHeight = std::max(rows->defaultSectionSize(), 1);
            const int inView = std::max(vg.height() / rowHeight, 1);
            const int count = rows->count();
            verticalScrollBar()->setRange(0, std::max(count - inView, 0));
            verticalScrollBar()->setPageStep(inView);
        } else {
            verticalScrollBar()->setPageStep(vg.height());
            verticalScrollBar()->setRange(0, std::max(rows->length() - vg.height(), 0));
        }
        placeFooter();
    } else if (viewportMargins().bottom() != 0) {
        const QMargins m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), 0);
    }
    m_inGeometry = false;
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The base resize does not place the footer or the strip, so they are placed again here.
    // Fitting to width follows the new viewport width.
    placeFooter();
    if (m_fit)
        fitColumns();
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The no-data text shows only when there are columns, so a grid without columns stays blank.
    if (model() && model()->rowCount() == 0 && model()->columnCount() > 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                   componentText("scxGridNoDataInfoText"));
    }
}

// ---------------------------------------------------------------- rows

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // No model, or a row out of range, clears the current index, so currentRow gives -1.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    // The current cell goes to the first shown column in on-screen order, so it never sits in a
    // hidden column. ClearAndSelect makes the row the only selected one.
    int column = 0;
    const QList<int> shown = visibleColumnsInOrder();
    if (!shown.isEmpty())
        column = shown.first();
    const QModelIndex i = model()->index(row, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    // Sorted ascending whatever order the rows were selected in. The current row is the fallback,
    // so commands always get a row when one is current.
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

void DataGrid::ensureCurrentRow()
{
    // Whenever the list has rows, one of them is the current row.
    if (model() && model()->rowCount() > 0 && !currentIndex().isValid())
        setCurrentRow(0);
    else if (currentRow() != m_lastRow) {
        m_lastRow = currentRow();
        emit currentRowChanged(m_lastRow);
    }
    m_indicator->viewport()->update();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    const int row = current.isValid() ? current.row() : -1;
    m_indicator->viewport()->update();
    // A change is emitted even when the row number stays the same but the index becomes valid or
    // invalid. m_lastRow is shared with ensureCurrentRow, so each change is emitted once.
    if (row != m_lastRow || current.isValid() != previous.isValid()) {
        m_lastRow = row;
        emit currentRowChanged(row);
    }
}

// ---------------------------------------------------------------- reading again

void DataGrid::whenNotEditing(std::function<void()> work)
{
    if (!isEditing()) {
        work();
        return;
    }
    // Pending work replaces any earlier pending work, so only the last runs.
    m_afterEditing = std::move(work);
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class closes the editor first, writing its value when the hint asks for it.
    QTableView::closeEditor(editor, hint);
    if (!m_afterEditing)
        return;
    // After the view has done with the editor; Tab may have opened the next cell's.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // If Tab opened the next cell's editor, the work waits for that editor to close.
            // exchange empties the slot before the call, so work that calls whenNotEditing again
            // is not wiped.
            if (m_afterEditing && !isEditing())
                std::exchange(m_afterEditing, {})();
        },
        Qt::QueuedConnection);
}

DataGrid::Place DataGrid::place() const
{
    Place p;
    p.row = currentRow();
    p.top = verticalScrollBar()->value();
    p.left = horizontalScrollBar()->value();
    const QList<int> rows = selectedRows();
    // Keys are kept only when several rows are selected; a single row is covered by the current
    // row the caller sets back.
    if (rows.size() > 1 && gridModel())
        for (int r : rows)
            p.selected << gridModel()->keyOf(r);
    return p;
}

void DataGrid::restorePlace(const Place &place)
{
    GridModel *m = gridModel();
    if (m && !place.selected.isEmpty()) {
        // Looked up by key, so rows that are no longer listed are simply skipped.
        const QSet<QString> keys(place.selected.cbegin(), place.selected.cend());
        QItemSelection rows;
        const int last = model()->columnCount() - 1;
        for (int r = 0; r < m->rowCount() && last >= 0; ++r) {
            if (!keys.contains(m->keyOf(r)))
                continue;
            // Runs of rows as one range each.
            int end = r;
            while (end + 1 < m->rowCount() && keys.contains(m->keyOf(end + 1)))
                ++end;
            // Each run of kept rows becomes one range. For example, rows 3, 4, 5 and 9 give the
            // ranges 3–5 and 9.
            rows.select(m->index(r, 0), m->index(end, last));
            r = end;
        }
        // Select adds to the selection without clearing it, so the current row the caller set
        // stays selected.
        selectionModel()->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The current row where it stood on screen: rows another user added or
    // removed above it move the list, not the user's place.
    // The scroll range of the rows read, not of those before.
    executeDelayedItemsLayout();
    const int row = currentRow();
    // For example, a current row that was row 10 and is now row 12, after two rows were added
    // above it, moves top by 2 in per-item mode, or by 2 row heights (40 pixels for 20-pixel rows)
    // in per-pixel mode.
    const int shift = row >= 0 && place.row >= 0 ? row - place.row : 0;
    const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : rowHeight(std::max(row, 0));
    verticalScrollBar()->setValue(place.top + shift * step);
    horizontalScrollBar()->setValue(place.left);
}
