#include "views/GridColumns.h"

#include "views/DataGrid.h"
#include "data/Db.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

void BuildGridColumns(Db &db, const QString &table, DataGrid *grid, const QString &suffix)
{
    QList<GridColumn> columns;
    try {
        columns = LoadGridColumns(db, table, suffix);
    } catch (...) {
        grid->setColumns({});
        throw;
    }
    if (GridModel *m = grid->gridModel())
        m->setTableName(table);
    grid->setColumns(columns);
}

bool SaveColumnWidths(Db &db, const QString &table, const DataGrid *grid)
{
    return SaveColumnWidths(db, table, grid->columnWidths());
}

bool SaveColumnOrder(Db &db, const QString &table, const DataGrid *grid)
{
    return SaveColumnOrder(db, table, grid->fieldsInViewOrder());
}
