#pragma once
// The model behind every list grid: the columns built from VIEWCFG over the
// rows of one statement, kept packed in a RowStore and converted cell by
// cell when shown. Rows are offered in the displayed order: the loaded rows,
// sorted by the sort column and passed through the row filter. The footer
// summaries are computed over the displayed rows.
//
// Columns of the model are the grid's columns (GridColumn); each is bound by
// field name to a field of the loaded rows. A column whose field the rows
// lack stays empty.
//
// Thread-safety: GUI thread only (it is a QAbstractItemModel).

#include "data/ListQuery.h"
#include "views/GridColumn.h"
#include "views/RowStore.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class Db;
class QTimer;
class Stmt;

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The key field every list is bound by.
    static QString keyField() { return QStringLiteral("ID"); }
    // Extra role: the raw bytes of a picture cell, or the typed value.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // --- columns
    // Replaces the columns; the sort and the row filter are dropped.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int c) const { return m_columns.at(c); }
    int columnOfField(const QString &field) const;
    // Index of the column's field in the loaded rows, -1 when unbound.
    int boundField(int column) const;

    // --- data binding
    // Table whose rows the list shows: the target of in-place edits.
    void setTableName(const QString &table);
    QString tableName() const { return m_table; }
    // How open() reads the rows: all before it returns, or in steps (the
    // first screen at once, the rest on later turns of the event loop).
    enum class Loading { Whole, InSteps };
    // Runs the statement (plus " ORDER BY " and orderBy, a fixed fragment,
    // when given) and shows its rows. Throws DbError; the list then shows
    // what it showed before.
    // Returns the rows shown so far. In steps, loadFinished() tells when all
    // are in (at once when the first step read them all); until then the
    // footer is empty, sorting and the row filter act on all rows once they
    // are in, and any open, reopen, close or setRows ends the load.
    int open(Db &db, const ListQuery &query, Loading loading = Loading::Whole);
    bool isLoading() const { return m_pending != nullptr; }
    // Reads the rest of a list still loading before returning. Throws DbError.
    void finishLoading();
    // Runs the same statement again. Does nothing when closed. Throws DbError.
    int reopen();
    void close();
    bool isOpen() const { return m_open; }
    const ListQuery &query() const { return m_query; }
    QString orderBy() const { return m_query.orderBy; }
    Db *database() const { return m_db; }
    // Shows rows from elsewhere (no statement; reopen() does nothing).
    void setRows(RowStore &&rows, Db *db = nullptr);
    const RowStore &rows() const { return m_store; }

    // --- rows changed by a command, without a reload
    // Runs the statement and adds its rows (fields matched by name) after
    // the displayed rows. Returns the view row of the first one; -1 when
    // the list is not open or the statement gave no row. Throws DbError.
    int takeInRows(const ListQuery &query);
    // Reads the row with this key again from the statement (which selects
    // that one row). False when the list does not hold the key or the
    // statement gave no row. Throws DbError.
    bool rereadRow(const QString &key, const ListQuery &query);
    // Removes the rows with these keys from the list (the book is not touched).
    void dropRows(const QStringList &keys);

    // --- displayed rows and source rows
    int sourceRowCount() const { return m_store.rowCount(); }
    int sourceRow(int viewRow) const { return m_view[size_t(viewRow)]; }
    int viewRowOfSource(int sourceRow) const;
    RowStore::Cell sourceCell(int sourceRow, int column) const;
    QVariant sourceValue(int sourceRow, int column) const;
    // Value of the key field "ID" of a displayed row, as text.
    QString keyOf(int viewRow) const;
    int viewRowOfKey(const QString &key) const;

    // --- sorting (column -1: the order of the statement)
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // --- row filter: a predicate over source rows; empty means none
    using RowPredicate = std::function<bool(int sourceRow)>;
    void setRowFilter(const RowPredicate &predicate);
    bool hasRowFilter() const { return bool(m_filter); }
    // Applies the filter again (after its condition changed).
    void refilter();

    // --- footer
    // The summary text under a column ("" without a summary).
    QString footerText(int column) const;
    // The summary value: count as qint64, others double, min/max of text
    // columns as QString; invalid when there is nothing to summarise.
    QVariant footerValue(int column) const;
    // Drops the computed summaries; they are computed again when asked.
    void invalidateFooter();

    // --- cell text as the list shows it
    // True for a column of dates: a date editor, or a date type the book
    // declares for its field. Such a cell shows "2026-02-01 00:00:00",
    // as older programs wrote dates, as "2026-02-01"; the list and every
    // export of it show the same.
    bool isDateColumn(int column) const;
    QString displayText(int viewRow, int column) const;
    // Appends the shown text as UTF-8 (for the exporters).
    void appendDisplayUtf8(int viewRow, int column, QByteArray &out) const;
    // The cell's number when it holds one.
    bool numericValue(int viewRow, int column, double *value) const;
    // Columns shown with numbers (currency and calculator editors, or
    // numeric cells in the loaded rows).
    bool isNumericColumn(int column) const;

    // --- drag of rows: keys of the rows joined by "\n" under this type
    void setDragMimeType(const QString &mimeType) { m_dragMime = mimeType; }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Writes an in-place edit to the book first; the row changes only when
    // the write succeeded. A failed write is announced with writeFailed().
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

signals:
    void columnsRebuilt();
    void footerChanged();
    // After every open, reopen, close and setRows.
    void reloaded();
    // A load in steps: rows read so far; then every row in (the rows of the
    // statement, less those dropped meanwhile, before any row filter); or
    // failed (the list is closed then, the text is the database's message).
    void loadProgress(int rows);
    void loadFinished(int rows);
    void loadFailed(const QString &message);
    // An edit was not written; the text says why, for the user.
    void writeFailed(const QString &text);

private:
    void bindFields();
    void loadStep();
    // Reads at most maxRows more rows of the load; true when it has no more.
    // Throws DbError (the list is closed and loadFailed() said).
    bool readMore(int maxRows);
    // Every row is in: the load ends, the sort and the summaries follow.
    void settleLoad();
    // finishLoading() for the commands that cannot throw: false when the
    // rest could not be read.
    bool loadRest() noexcept;
    // Rows of the store from `first` on join the order and the view (those
    // whose key was dropped while loading excepted).
    void appendLoaded(int first);
    void endLoad();
    void rebuildOrder();
    void rebuildView();
    void endReload();
    QVariantList rowValues(const Stmt &st) const;
    template <typename Fn> void changeLayout(Fn &&fn);
    QVariant computeFooter(int column) const;
    // Brings the computed summaries up to date for one row added to (sign
    // +1) or dropped from (-1) the displayed rows: counts and sums are
    // carried on, others computed anew.
    void footerCarry(int sourceRow, int sign);
    QVariant storedValueFor(int column, const QVariant &value, int role) const;
    // Decides isDateColumn for every column, asking the book when there is one.
    void readColumnKinds();

    QList<GridColumn> m_columns;
    std::vector<int> m_fieldOf; // column -> field index in m_store
    std::vector<char> m_dateColumn; // column -> isDateColumn
    RowStore m_store;
    std::vector<int> m_order; // all source rows in sort order
    std::vector<int> m_view;  // displayed rows (m_order through the filter)
    std::vector<char> m_dropped; // source rows removed by dropRows (empty: none)
    std::unique_ptr<Stmt> m_pending; // the statement of a load in steps
    QSet<QString> m_droppedWhileLoading; // keys of rows still to come that are gone
    QTimer *m_stepTimer = nullptr;
    Db *m_db = nullptr;
    QString m_table;
    QHash<QString, QString> m_declaredTypes; // of m_typesTable in m_typesDb
    Db *m_typesDb = nullptr;
    QString m_typesTable;
    ListQuery m_query;
    bool m_open = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    RowPredicate m_filter;
    QString m_dragMime;
    mutable std::vector<QVariant> m_footerCache;
    mutable std::vector<char> m_footerValid;
};
