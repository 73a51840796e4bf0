// The contract list over the 100,000-contract book:
//
// list_all     runContractQuery of every contract until the list has painted
//              (the first row current, its payments and attachments loaded).
//              Floor: the sqlite3 shell running the same SELECT.
// list_first_screen
//              showContracts of every contract (as a click on a group does)
//              until its first screen has painted; the rest is still being
//              read. Floor: the shell running the whole SELECT.
// list_memory  what the loaded list adds to the process. Floor: the book's
//              file size.
// sort_text    a click on the "合同名称" header until the list shows the rows
//              in their new order. Floor: the shell's SELECT ... ORDER BY.
// footer       the footer's count and two sums over the loaded rows. Floor:
//              the shell computing the same aggregates.
// export_txt, export_html, export_xlsx
//              the 28 shown columns of the loaded rows written to a file.
//              Floor: the shell's -csv export of the same columns.

#include "data/RecordLists.h"
#include "BenchUtil.h"
#include "ListWindow.h"

#include "data/Db.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridFooter.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"

#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
const ListQuery kAll = RecordLists::allContracts(100);

void paint(DataGrid *grid)
{
    grid->viewport()->repaint();
    grid->horizontalHeader()->viewport()->repaint();
    grid->verticalHeader()->viewport()->repaint();
    QApplication::processEvents();
}

void exportFigure(const QString &name, ExportFormat format, const GridExportSource &source, const QString &path,
                  double floor)
{
    const double best = bench::bestOf3([&] { exportList(source, format, path); });
    bench::printTime(name, best, floor);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString book = bench::bookPath();
    QTemporaryDir dir;
    if (!dir.isValid())
        bench::fail(u"no temporary folder"_s);

    Db db;
    try {
        db.open(book);
    } catch (const DbError &e) {
        bench::fail(e.message());
    }

    QWidget window;
    ContractLists lists(db, &window);
    showListsLaidOut(window, lists);
    DataGrid *grid = lists.contractGrid();
    QApplication::processEvents();
    GridModel *model = grid->gridModel();

    // list_memory first, on a process that has not loaded the list yet.
    bench::trimMemory();
    const double before = bench::rssMB();
    int rows = lists.runContractQuery(kAll);
    paint(grid);
    bench::trimMemory();
    const double after = bench::rssMB();
    if (rows < 1000)
        bench::fail(u"list_all: only %1 rows"_s.arg(rows));

    const QString shellSelect = bench::inlineValues(kAll.sql, kAll.values) + u';';
    const double listBest = bench::bestOf3(
        [&] {
            rows = lists.runContractQuery(kAll);
            lists.adjustIndicatorWidth(rows);
            paint(grid);
        },
        [&] {
            model->close();
            paint(grid);
        });
    const double listFloor = bench::shellSeconds(book, shellSelect);
    bench::printTime(u"list_all"_s, listBest, listFloor);

    const double firstBest = bench::bestOf3(
        [&] {
            lists.showContracts(kAll, [](int) {});
            paint(grid);
        },
        [&] {
            model->close();
            paint(grid);
        });
    if (!model->isLoading())
        bench::fail(u"list_first_screen: the list was read whole"_s);
    bench::printTime(u"list_first_screen"_s, firstBest, listFloor);
    model->finishLoading();
    bench::printMemory(u"list_memory"_s, after - before, bench::fileMB(book));

    // sort_text: by the contract name, as a header click does.
    const int name = model->columnOfField(u"ContName"_s);
    const double sortBest = bench::bestOf3(
        [&] {
            model->sort(name, Qt::AscendingOrder);
            paint(grid);
        },
        [&] { model->sort(-1); });
    bench::printTime(u"sort_text"_s, sortBest,
                     bench::shellSeconds(book, u"SELECT CI.* FROM Contract AS CI WHERE (CI.RangeEdit < 100) "
                                               "ORDER BY CI.ContName;"_s));
    model->sort(-1);

    // footer: the count under the name and the two money sums.
    const int total = model->columnOfField(u"ContTotal"_s);
    const int guarantee = model->columnOfField(u"ContGMoney"_s);
    QString texts;
    const double footerBest = bench::bestOf3(
        [&] {
            texts = model->footerText(name) + model->footerText(total) + model->footerText(guarantee);
            grid->footer()->repaint();
        },
        [&] { model->invalidateFooter(); });
    if (texts.isEmpty())
        bench::fail(u"footer: no summaries"_s);
    bench::printTime(u"footer"_s, footerBest,
                     bench::shellSeconds(book, u"SELECT count(*), sum(ContTotal), sum(ContGMoney) FROM Contract "
                                               "WHERE (RangeEdit < 100);"_s));

    // Exports of the shown columns.
    QList<GridExportSource::Column> columns;
    QStringList fields;
    for (int c : grid->visibleColumnsInOrder()) {
        columns.append({c, grid->columnWidth(c)});
        fields << model->column(c).field;
    }
    const GridExportSource source(*model, columns);
    const double csvFloor = bench::shellSeconds(
        book, u"SELECT %1 FROM Contract WHERE (RangeEdit < 100);"_s.arg(fields.join(u", "_s)), {u"-csv"_s});
    exportFigure(u"export_txt"_s, ExportFormat::Text, source, dir.filePath(u"list.txt"_s), csvFloor);
    exportFigure(u"export_html"_s, ExportFormat::Html, source, dir.filePath(u"list.html"_s), csvFloor);
    exportFigure(u"export_xlsx"_s, ExportFormat::Excel, source, dir.filePath(u"list.xlsx"_s), csvFloor);
    return 0;
}
