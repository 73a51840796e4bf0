#include "views/GridColumns.h"

#include "views/DataGrid.h"
#include "data/Db.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

void buildGridColumns(Db &db, const QString &table, DataGrid *grid, const QString &suffix)
{
    QList<GridColumn> columns;
    try {
        columns = loadGridColumns(db, table, suffix);
    } catch (...) {
        grid->setColumns({});
        throw;
    }
    if (GridModel *m = grid->gridModel())
        m->setTableName(table);
    grid->setColumns(columns);
    // A list nobody has sized yet is fitted to what it shows, once.
    grid->setFitToContentsWhenFilled(hasNewBookWidths(db, table));
}

bool saveColumnWidths(Db &db, const QString &table, const DataGrid *grid)
{
    return saveColumnWidths(db, table, grid->columnWidths());
}

bool saveColumnOrder(Db &db, const QString &table, const DataGrid *grid)
{
    return saveColumnOrder(db, table, grid->fieldsInViewOrder());
}
