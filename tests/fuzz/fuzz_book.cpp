// A book received from outside: a real book made by our schema code, with the
// input's bytes written over it at the places the input names, opened and read
// the way the program reads a book at start.
//
// Input: records of four bytes, three of offset (little-endian, wrapped to the
// file's size) and one of value.
#include "FuzzSupport.h"

#include "data/books/BookFiles.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "data/books/Schema.h"
#include "groups/GroupFilter.h"
#include "groups/GroupTreeFill.h"
#include "notify/DueReminder.h"
#include "records/ContractStore.h"
#include "views/RowStore.h"
#include "views/ViewConfig.h"

#include <QFile>

namespace {
QByteArray makeBookImage(const QString &path)
{
    {
        Db db;
        db.open(path, Db::Mode::ReadWriteCreate);
        createSchema(db);
        db.exec(QStringLiteral("INSERT INTO Contract(ID, ContNumber, ContName, ContTotal, ContEnd, ContRegDate, ContState) "
                               "VALUES('0f8fad5b-d9cb-469f-a165-70867728950e', 'HT-1', '合同', 1234.5, "
                               "'2026-12-20', '2026-01-02', '执行中')"));
        db.exec(QStringLiteral("INSERT INTO Trade(ContID, TrDate, TrFact) "
                               "VALUES('0f8fad5b-d9cb-469f-a165-70867728950e', '2026-03-01', 100)"));
    }
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void readBook(Db &db)
{
    readStoredPassword(db);
    GroupTreeFill::fill(db, 100);
    loadGridColumns(db, QStringLiteral("Contract"), QStringLiteral("con"));
    const QDate today(2026, 12, 13);
    DueReminder::countDue(db, 100, 30, today);
    const ListQuery due = GroupFilter::ordered(GroupFilter::dueContracts(100, 3650, today));
    Stmt st(db, due.fullSql());
    st.bindAll(due.values);
    RowStore rows;
    rows.load(st);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            rows.value(r, c);
    ContractStore store(db);
    store.load(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTemporaryDir &dir = fuzzAppDir();
    static const QByteArray image = makeBookImage(dir.filePath(QStringLiteral("seed.vsk")));
    QByteArray book = image;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const qsizetype at = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % book.size();
        book[at] = char(data[i + 3]);
    }
    const QString path = dir.filePath(QStringLiteral("book.vsk"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(book);
    }
    Db db;
    if (!connectDataFile(db, path))
        return 0;
    try {
        readBook(db);
    } catch (const DbError &) {
        // A damaged book is refused with the data layer's message: not a crash.
    }
    return 0;
}
