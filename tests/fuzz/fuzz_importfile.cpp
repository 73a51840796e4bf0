// A file offered to the contract import: a workbook when it starts as a
// zip archive, else CSV. Every sheet is read to its end.
#include "FuzzSupport.h"

#include "records/CsvTable.h"
#include "records/XlsxTable.h"

#include <QFile>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzAppDir().filePath(QStringLiteral("import"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    QString error;
    std::unique_ptr<ImportTable> table;
    if (bytes.startsWith("PK")) {
        auto xlsx = std::make_unique<XlsxTable>();
        if (!xlsx->open(path, &error))
            return 0;
        table = std::move(xlsx);
    } else {
        auto csv = std::make_unique<CsvTable>();
        if (!csv->open(path, &error))
            return 0;
        table = std::move(csv);
    }
    for (int sheet = 0; sheet < table->sheetNames().size(); ++sheet) {
        if (!table->start(sheet, &error))
            continue;
        ImportTable::Row row;
        while (table->next(&row, &error)) {
            // Rows without text are left out.
            bool text = false;
            for (const ImportTable::Cell &c : std::as_const(row.cells)) {
                text = text || !c.text.isEmpty();
                // Trimmed while read, as the import's checks would trim it.
                if (c.trimmed != c.text.trimmed())
                    __builtin_trap();
                if (c.isDate)
                    (void)table->dateOf(c.number);
            }
            if (!text)
                __builtin_trap();
        }
    }
    return 0;
}
