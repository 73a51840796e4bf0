/*
 * Opens the book named on the command line and loads every contract at the current level into the
 * contract grid of a ContractLists. It then prints that grid to a PDF, writes errors to err, and
 * returns the exit code.
 */
#include "views/ExportPdfCommand.h"

#include "app/AppState.h"
#include "data/books/CommandLineBook.h"
#include "data/Db.h"
#include "data/RecordLists.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/GridModel.h"
#include "views/GridPrintPages.h"
#include "views/PagePrinter.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int runExportPdf(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    Db db;
    QString target;
    // A nonzero result from opening the book is passed on unchanged as the exit code.
    if (const int failed = openBookOfCommand(args, u"veskcont export-pdf 合同数据库 文件.pdf [--password-stdin]"_s,
                                              db, &target, in, err))
        return failed;
    ContractLists lists(db);
    int rows = 0;
    try {
        lists.buildColumns();
        GridModel *model = lists.contractGrid()->gridModel();
        const ListQuery all = RecordLists::allContracts(appState().currentLevel);
        model->open(db, all);
        // The row count is taken here so that the success message can report it.
        rows = model->rowCount();
    } catch (const DbError &e) {
        err << u"PDF没有导出：合同数据库读取失败。"_s << e.message() << u'\n';
        return 1;
    }
    GridPrintPages pages(*lists.contractGrid(), u"合同信息"_s);
    const QString path = QDir::toNativeSeparators(target);
    if (!PagePrinter::writePdf(pages, target)) {
        err << u"PDF没有导出：文件“%1”不能写入。\n"_s.arg(path);
        return 1;
    }
    out << u"合同列表已导出到“%1”：%2 个合同。\n"_s.arg(path).arg(rows);
    return 0;
}
