// import_xlsx: the 100,000-contract book's list of every contract, exported
// with 导出成Excel, taken into a fresh book by ContractImport (open, every
// row checked, written in one transaction). Floor: the sqlite3 shell's
// .import --csv of the same rows and columns into a table with those
// columns in a fresh database.
//
// import_xlsx_memory: what the import adds to the resident memory at its
// peak; floor: the size of the CSV (the rows as text).

#include "BenchUtil.h"

#include "data/Db.h"
#include "data/BookTables.h"
#include "data/books/Schema.h"
#include "records/ContractImport.h"
#include "views/GridExportSource.h"
#include "views/GridModel.h"
#include "views/ListExport.h"
#include "views/ViewConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// The rows of the source as CSV, each field quoted.
void writeCsv(const ExportSource &src, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        bench::fail(u"cannot write %1"_s.arg(path));
    const auto quoted = [](QByteArray text) { return '"' + text.replace('"', "\"\"") + '"'; };
    QByteArray line;
    for (int c = 0; c < src.columnCount(); ++c)
        line += (c ? "," : "") + quoted(src.caption(c).toUtf8());
    f.write(line + '\n');
    for (int r = 0; r < src.rowCount(); ++r) {
        line.clear();
        for (int c = 0; c < src.columnCount(); ++c) {
            QByteArray cell;
            src.appendText(r, c, cell);
            line += (c ? "," : "") + quoted(cell);
        }
        f.write(line + '\n');
    }
}

void freshBook(const QString &path)
{
    QFile::remove(path);
    Db db;
    db.open(path, Db::Mode::ReadWriteCreate);
    createSchema(db);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        bench::fail(u"no temporary folder"_s);
    const QString xlsx = dir.filePath(u"list.xlsx"_s);
    const QString csv = dir.filePath(u"list.csv"_s);
    int columns = 0;
    int rows = 0;
    try {
        Db db;
        db.open(bench::bookPath(), Db::Mode::ReadOnly);
        GridModel model;
        model.setTableName(u"Contract"_s);
        model.setColumns(loadGridColumns(db, u"Contract"_s, u"con"_s));
        model.open(db, ListQuery{u"SELECT * FROM Contract"_s, {}});
        QList<GridExportSource::Column> shown;
        for (const QString &field : defaultViewFields(u"Contract"_s))
            shown.append({model.columnOfField(field), 80});
        const GridExportSource source(model, shown, u"合同信息"_s);
        exportList(source, ExportFormat::Excel, xlsx);
        writeCsv(source, csv);
        columns = source.columnCount();
        rows = source.rowCount();
    } catch (const DbError &e) {
        bench::fail(e.message());
    } catch (const ExportError &e) {
        bench::fail(e.message());
    }

    const QString target = dir.filePath(u"fresh.vsk"_s);
    QString failure;
    const double ours = bench::bestOf3(
        [&] {
            Db db;
            db.open(target);
            ContractImport import(db);
            QString error;
            if (!import.open(xlsx, &error)) {
                failure = error;
                return;
            }
            ImportOptions options;
            options.mapping = import.matchHeader();
            options.existing = ExistingNumber::Add;
            const ImportSummary s = import.run(options);
            if (s.added != rows)
                failure = s.text();
        },
        [&] {
            freshBook(target);
            bench::trimMemory();
        });
    if (!failure.isEmpty())
        bench::fail(u"import_xlsx: "_s + failure);

    // Once more, untimed, sampling the resident memory as the rows go in.
    freshBook(target);
    bench::trimMemory();
    double peakAdded = 0;
    {
        const double before = bench::rssMB();
        Db db;
        db.open(target);
        ContractImport import(db);
        QString error;
        if (!import.open(xlsx, &error))
            bench::fail(error);
        ImportOptions options;
        options.mapping = import.matchHeader();
        options.existing = ExistingNumber::Add;
        import.run(options, [&](qint64, qint64) {
            peakAdded = std::max(peakAdded, bench::rssMB() - before);
            return true;
        });
    }

    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << u"c%1"_s.arg(c);
    const QString shellDb = dir.filePath(u"shell.db"_s);
    double floor = 1e9;
    for (int i = 0; i < 3; ++i) {
        QFile::remove(shellDb);
        floor = std::min(floor, bench::processSeconds({u"sqlite3"_s, u"-cmd"_s,
                                                       u"CREATE TABLE t(%1)"_s.arg(names.join(u',')), shellDb,
                                                       u".import --csv --skip 1 '%1' t"_s.arg(csv)}));
    }
    bench::printTime(u"import_xlsx"_s, ours, floor);
    bench::printMemory(u"import_xlsx_memory"_s, peakAdded, bench::fileMB(csv));
    return 0;
}
