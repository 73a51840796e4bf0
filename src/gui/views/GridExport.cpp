#include "views/GridExport.h"
#include "app/ProgramInfo.h"

#include "views/DataGrid.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"

#include "data/DataHelpers.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

bool exportGridToFile(DataGrid *grid, ExportFormat f, QWidget *parent, const QString &title)
{
    GridModel *m = grid ? grid->gridModel() : nullptr;
    if (!m)
        return false;
    // Suggested: the list's name in the open book's folder.
    const QString suggested = QDir(dialogFolder()).filePath(title.isEmpty() ? QString() : title + u'.' + exportExtension(f));
    const QString chosen = Prompts::current().saveFile(QString(), suggested, exportDialogFilter(f), exportExtension(f));
    if (chosen.isEmpty())
        return false;
    const QString path = exportFileName(chosen, f);

    // Every row, also of a list still being read.
    try {
        m->finishLoading();
    } catch (const DbError &) {
        return false; // said by the list, which is closed now
    }
    QList<GridExportSource::Column> columns;
    for (int c : grid->visibleColumnsInOrder())
        columns.append({c, grid->columnWidth(c)});
    const GridExportSource source(*m, columns, title);

    // Shown only once the export has run for about a second.
    QProgressDialog progress(parent ? parent : grid->window());
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(1000);
    progress.setRange(0, std::max(source.rowCount(), 1));
    progress.setValue(0);
    try {
        exportList(source, f, path, [&](int done, int) { progress.setValue(done); });
    } catch (const ExportError &e) {
        progress.reset();
        Prompts::current().error(e.message(), programTitle());
        return false;
    }
    progress.reset();
    return true;
}
