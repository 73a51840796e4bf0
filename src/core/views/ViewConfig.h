#pragma once
// The list layout kept in each book's VIEWCFG table: which fields become
// columns, their captions, widths, order, editors and footer summaries.
//
// Thread-safety: call on the thread that owns the Db (the GUI thread).

#include "views/GridColumn.h"
#include "data/BookSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

class Db;

// The columns of one list, in ViewTaxis order, followed by the invisible key
// column "编号" when no row names the key field. `suffix` keeps the column
// identifiers of the grids apart ("con", "trd", "att", ...). Throws DbError.
QList<GridColumn> loadGridColumns(Db &db, const QString &table, const QString &suffix);

// The width a new book gives every VIEWCFG row.
inline constexpr int kNewBookColumnWidth = 60;

// True when every VIEWCFG row of the table still has the new book's width:
// the user never resized a column of that list (a resize stores the widths
// of all its columns). Throws DbError.
bool hasNewBookWidths(Db &db, const QString &table);

struct ColumnWidth {
    QString field;
    int width = 0;
};

// Stores every column's width on its VIEWCFG row, in one transaction. A
// failed statement rolls the whole batch back; the result says which.
bool saveColumnWidths(Db &db, const QString &table, const QList<ColumnWidth> &columns);

// Stores each column's position (the index in `fieldsInViewOrder`) as its
// ViewTaxis, in one transaction.
bool saveColumnOrder(Db &db, const QString &table, const QStringList &fieldsInViewOrder);

// Sets a flag column (IsDisplay, IsSeach, ...) to 1 or 0 on every row of the
// table that is not IsHideDisplay. The column name must be a real VIEWCFG
// column; anything else throws DbError.
void setViewFlagForAll(Db &db, const QString &table, const QString &flagColumn, bool value);

// Width of the contract list's row indicator for n loaded rows.
int indicatorWidthForRows(int rows);

