#pragma once
// Printing a list and saving it as a PDF, as it is shown (GridPrintPages).
// A list still being read is read to its end first.

#include <QString>

class DataGrid;
class QWidget;

// The print preview, printing from there.
void printGrid(DataGrid *grid, const QString &title, QWidget *parent = nullptr);
// Asks for the file and writes an A4 PDF; true when written.
bool exportGridToPdf(DataGrid *grid, const QString &title, QWidget *parent = nullptr);
