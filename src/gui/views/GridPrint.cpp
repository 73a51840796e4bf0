#include "views/GridPrint.h"

#include "data/DataHelpers.h"
#include "data/Db.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"
#include "views/GridPrintPages.h"
#include "views/PagePrinter.h"
#include "views/WaitCursor.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {
// Every row, also of a list still being read; false when the rest could
// not be read (said by the list, which is closed then).
bool readEveryRow(DataGrid *grid)
{
    GridModel *m = grid ? grid->gridModel() : nullptr;
    if (!m)
        return false;
    try {
        WaitCursor wait;
        m->finishLoading();
    } catch (const DbError &) {
        return false;
    }
    return true;
}
} // namespace

void printGrid(DataGrid *grid, const QString &title, QWidget *parent)
{
    if (!readEveryRow(grid))
        return;
    GridPrintPages pages(*grid, title);
    PagePrinter::preview(pages, parent ? parent : grid->window());
}

bool exportGridToPdf(DataGrid *grid, const QString &title, QWidget *parent)
{
    if (!grid || !grid->gridModel())
        return false;
    const QString path = PagePrinter::askPdfFile(QDir(dialogFolder()).filePath(title + u".pdf"_s));
    if (path.isEmpty() || !readEveryRow(grid))
        return false;
    GridPrintPages pages(*grid, title);
    return PagePrinter::savePdf(pages, path, parent ? parent : grid->window());
}
