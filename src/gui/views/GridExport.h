#pragma once
// Saving a list as a workbook, an HTML page or a text file: the
// columns it shows under their captions, in their on-screen order, and every
// row that passes its filter, in the displayed order. The user picks the
// file; its extension becomes the format's. An export that takes a while
// shows a progress dialog.

#include "views/ListExport.h"

#include <QString>

class DataGrid;
class QWidget;


// Returns true when a file was written. A file that cannot be created is
// reported ("不能创建导出输出文件").
// title: the list's name, suggested as the file name and used as the sheet name.
bool exportGridToFile(DataGrid *grid, ExportFormat format, QWidget *parent = nullptr, const QString &title = QString());
