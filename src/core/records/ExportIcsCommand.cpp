#include "records/ExportIcsCommand.h"

#include "data/CommandLineBook.h"
#include "data/Db.h"
#include "records/CalendarExport.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::StringLiterals;

int runExportIcs(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    QStringList files;
    bool passwordFromStdin = false;
    for (const QString &a : args) {
        if (a == u"--password-stdin"_s) {
            passwordFromStdin = true;
        } else if (a.startsWith(u"--"_s)) {
            err << u"不认识的选项“%1”。\n"_s.arg(a);
            return 2;
        } else {
            files << a;
        }
    }
    if (files.size() != 2) {
        err << u"用法：veskcont export-ics 合同数据库 日历文件.ics [--password-stdin]\n"_s;
        return 2;
    }
    Db db;
    QString error;
    if (!openBookForCommand(db, files.at(0), passwordFromStdin, in, &error)) {
        err << error << u'\n';
        return 1;
    }
    try {
        const CalendarCount n = exportCalendar(db, files.at(1));
        out << u"日历已导出到“%1”：%2 个合同到期日，%3 期收付款计划。\n"_s.arg(QDir::toNativeSeparators(files.at(1)))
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
