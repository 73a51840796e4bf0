#include "views/GridExport.h"

#include "views/DataGrid.h"
#include "app/Prompts.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"

#include <QApplication>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

bool ExportGrid(DataGrid *grid, int format, QWidget *parent)
{
    GridModel *m = grid ? grid->gridModel() : nullptr;
    if (!m || format < 1 || format > 3)
        return false;
    const ExportFormat f = ExportFormat(format);
    const QString chosen = Prompts::current().saveFile(QString(), QString(), ExportDialogFilter(f), ExportExtension(f));
    if (chosen.isEmpty())
        return false;
    const QString path = ExportFileName(chosen, f);

    QList<GridExportSource::Column> columns;
    for (int c : grid->visibleColumnsInOrder())
        columns.append({c, grid->columnWidth(c)});
    const GridExportSource source(*m, columns);

    // Shown only once the export has run for about a second.
    QProgressDialog progress(parent ? parent : grid->window());
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(1000);
    progress.setRange(0, std::max(source.rowCount(), 1));
    progress.setValue(0);
    try {
        ExportList(source, f, path, [&](int done, int) { progress.setValue(done); });
    } catch (const ExportError &e) {
        progress.reset();
        Prompts::current().error(e.message(), u"青杉合同管理"_s);
        return false;
    }
    progress.reset();
    return true;
}
