#pragma once
// Building a list's columns from VIEWCFG and writing the user's column
// widths and order back, for the list grids.
//
// Thread-safety: GUI thread only.

#include <QString>

class DataGrid;
class Db;

// Rebuilds every column of the grid from the VIEWCFG rows of the table
// (dropping the grid's sort and filter) and binds it to the table for
// in-place edits. Throws DbError; the grid then has no columns.
void buildGridColumns(Db &db, const QString &table, DataGrid *grid, const QString &suffix);

// Stores the width of every column (hidden ones and the key column too) in
// one transaction; false when the batch was rolled back.
bool saveColumnWidths(Db &db, const QString &table, const DataGrid *grid);

// Stores every column's on-screen position as its ViewTaxis, in one
// transaction; false when the batch was rolled back.
bool saveColumnOrder(Db &db, const QString &table, const DataGrid *grid);
