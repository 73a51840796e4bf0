/*
 * Parses the import command's arguments into ImportOptions, opens the book and the table file,
 * selects a sheet and matches the header to contract fields. It then runs the import and turns its
 * summary into an exit code. Argument errors return 2 with the usage line. Failures to open, a
 * read-only book, an unknown sheet, a header with no contract field and database errors return 1.
 */
#include "records/ImportCommand.h"

#include "data/books/CommandLineBook.h"
#include "data/Db.h"
#include "records/ContractImport.h"

#include <QTextStream>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kUsage = u"veskcont import 合同数据库 文件.xlsx|文件.csv [--dry-run] [--password-stdin] "
                       "[--existing skip|update|add] [--skip-refused] [--sheet 工作表]"_s;

// With an empty reason, only the usage line is written.
int misuse(QTextStream &err, const QString &why)
{
    if (!why.isEmpty())
        err << why << u'\n';
    err << u"用法："_s << kUsage << u'\n';
    return 2;
}
} // namespace

int runImport(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    QStringList files;
    ImportOptions options;
    bool passwordFromStdin = false;
    QString sheet;
    bool sheetGiven = false;
    // Options may appear anywhere among the positional arguments; the first positional is the book
    // and the second the table file.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"--dry-run"_s) {
            options.dryRun = true;
        } else if (a == u"--password-stdin"_s) {
            passwordFromStdin = true;
        } else if (a == u"--skip-refused"_s) {
            options.skipRefused = true;
        } else if (a == u"--existing"_s || a == u"--sheet"_s) {
            // An option that takes a value but ends the list is a misuse.
            if (i + 1 >= args.size())
                return misuse(err, u"选项“%1”后面缺少取值。"_s.arg(a));
            // Consumes the value so it is not taken as a file; a value beginning with "--" is
            // still accepted here.
            const QString value = args.at(++i);
            if (a == u"--sheet"_s) {
                sheet = value;
                sheetGiven = true;
            } else if (value == u"skip"_s) {
                options.existing = ExistingNumber::Skip;
            } else if (value == u"update"_s) {
                options.existing = ExistingNumber::Update;
            } else if (value == u"add"_s) {
                options.existing = ExistingNumber::Add;
            } else {
                return misuse(err, u"选项 --existing 的取值“%1”不对，只能是 skip、update 或 add。"_s.arg(value));
            }
        } else if (a.startsWith(u"--"_s)) {
            return misuse(err, u"不认识的选项“%1”。"_s.arg(a));
        } else {
            files << a;
        }
    }
    // Zero, one or three or more paths all give the bare usage line.
    if (files.size() != 2)
        return misuse(err, QString());

    Db db;
    QString error;
    if (!openBookForCommand(db, commandLineBook(files.at(0), err), passwordFromStdin, in, &error)) {
        err << error << u'\n';
        return 1;
    }
    // A dry run is let through on a read-only book; any other run stops before the file is opened.
    if (!options.dryRun && db.isReadOnly()) {
        err << ContractImport::readOnlyMessage() << u'\n';
        return 1;
    }
    ContractImport import(db);
    if (!import.open(files.at(1), &error)) {
        err << error << u'\n';
        return 1;
    }
    if (sheetGiven) {
        const int index = import.sheetNames().indexOf(sheet);
        if (index < 0) {
            err << u"合同没有导入：文件中没有名为“%1”的工作表。"_s.arg(sheet) << u'\n';
            return 1;
        }
        if (!import.selectSheet(index, &error)) {
            err << error << u'\n';
            return 1;
        }
    }
    options.mapping = import.matchHeader();
    // A negative entry is a column matched to no field. An empty header also stops here, since
    // all_of is true on an empty range.
    if (std::all_of(options.mapping.cbegin(), options.mapping.cend(), [](int f) { return f < 0; })) {
        err << u"合同没有导入：标题行中没有一列是合同的字段。"_s << u'\n';
        return 1;
    }
    // Unmatched columns with a title are reported but do not stop the import; columns with an
    // empty title pass silently.
    for (int c = 0; c < options.mapping.size(); ++c)
        if (options.mapping.at(c) < 0 && !import.header().at(c).isEmpty())
            err << u"标题“%1”不是合同的字段，这一列不导入。"_s.arg(import.header().at(c)) << u'\n';
    ImportSummary summary;
    try {
        summary = import.run(options);
    } catch (const DbError &e) {
        err << u"合同没有导入：写入合同数据库失败。"_s << e.message() << u'\n';
        return 1;
    }
    for (const ImportRefusal &r : std::as_const(summary.refusals))
        err << r.text() << u'\n';
    if (!summary.error.isEmpty()) {
        err << summary.text() << u'\n';
        return 1;
    }
    out << summary.text() << u'\n';
    if (summary.refusedRows > 0 && !options.skipRefused && !options.dryRun)
        err << u"合同没有导入：有 %1 行不能导入。加 --skip-refused 可以跳过这些行，导入其余的行。"_s.arg(
                   summary.refusedRows)
            << u'\n';
    // A dry run's code tells whether a real run would go through: 2 refused rows without
    // --skip-refused give 1, and with it 0. A real run's code follows summary.written.
    if (options.dryRun)
        return summary.refusedRows > 0 && !options.skipRefused ? 1 : 0;
    return summary.written ? 0 : 1;
}
