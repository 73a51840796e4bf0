/*
 * Command-line entry for the calendar export. It opens the book named in the arguments; the helper
 * reports its own errors and returns a nonzero code. It then writes the calendar with
 * exportCalendar and reports both counts on `out`.
 */
#include "records/ExportIcsCommand.h"

#include "data/books/CommandLineBook.h"
#include "data/Db.h"
#include "records/CalendarExport.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int runExportIcs(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    Db db;
    QString path;
    if (const int failed = openBookOfCommand(args, u"veskcont export-ics 合同数据库 日历文件.ics [--password-stdin]"_s,
                                              db, &path, in, err))
        return failed;
    try {
        const CalendarCount n = exportCalendar(db, path);
        out << u"日历已导出到“%1”：%2 个合同到期日，%3 期收付款计划。\n"_s.arg(QDir::toNativeSeparators(path))
                   .arg(n.contractEnds)
                   .arg(n.installments);
    } catch (const DbError &e) {
        err << u"日历没有导出：合同数据库读取失败。"_s << e.message() << u'\n';
        return 1;
    } catch (const CalendarError &e) {
        err << u"日历没有导出。"_s << e.message() << u'\n';
        return 1;
    }
    return 0;
}
