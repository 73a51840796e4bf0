/*
 * Streams files into Attachment rows and reads them back, for whichever kind of book TestBook
 * opens, a local file or a server. A DbBlobWriter takes the file in pieces inside a Transaction,
 * and the readBack helper collects it again through a DbBlobReader. Other tests check that an
 * abandoned stream leaves no row, that drawn keys continue after explicit ones, what each kind of
 * book reports about itself, and that a payments query keeps its NULL ordering.
 */
#include "data/Db.h"
#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"
#include "data/RecordLists.h"
#include "support/TestBook.h"

#include <QCryptographicHash>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Bytes that depend on their position: the low byte of i * 131 is mixed with i >> 9, which changes
// every 512 bytes. A piece written or read at a wrong offset, dropped or repeated, therefore shows
// up as a mismatch.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

// Values must follow this order: contract ID, title, then AttRangeRefer.
const QStringList kColumns = {u"ContID"_s, u"AttTitle"_s, u"AttRangeRefer"_s};

// The file of an attachment row, read back a piece of `piece` bytes at a time.
QByteArray readBack(Db &db, qint64 id, qint64 piece)
{
    const std::unique_ptr<DbBlobReader> reader = db.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, id);
    // A null reader means no row has this ID. The marker text makes a failed QCOMPARE show that
    // cause instead of a truncated file.
    if (!reader)
        return "<no row>";
    QByteArray out;
    QByteArray buffer(piece, Qt::Uninitialized);
    // The loop runs on reader->size(), not on a count of pieces. With size 3 and piece 2 it reads
    // 2 bytes, then 1, since read returns how many bytes it copied.
    for (qint64 offset = 0; offset < reader->size();) {
        const qint64 n = reader->read(offset, buffer.data(), piece);
        // Without this, a read of zero bytes before the end would loop forever at the same offset.
        if (n <= 0)
            return "<short>";
        out.append(buffer.constData(), n);
        offset += n;
    }
    return out;
}

} // namespace

// What the stores ask of either kind of book by name, answered alike.
class TestDbDriver : public QObject {
    Q_OBJECT
private slots:
    void blobStreamsInAndOut_data();
    void blobStreamsInAndOut();
    void blobOfNoFile();
    void failedStreamMakesNoRow();
    void keysFollowStreamedRows();
    void capabilitiesOfTheBook();
    void nullsSortAsWritten();
};

void TestDbDriver::blobStreamsInAndOut_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("piece");
    // Size zero runs neither the write loop nor the read loop, yet must still give a row whose
    // file is empty.
    QTest::newRow("empty") << qint64(0) << qint64(1024);
    QTest::newRow("one byte") << qint64(1) << qint64(1024);
    // 196615 bytes in 65536-byte pieces: three full writes and a last one of 7 bytes, cut by
    // std::min in the write loop.
    QTest::newRow("pieces with a rest") << qint64(3 * 65536 + 7) << qint64(65536);
    // A piece larger than the file, so there is one write of all 5000 bytes.
    QTest::newRow("one piece") << qint64(5000) << qint64(1 << 20);
}

void TestDbDriver::blobStreamsInAndOut()
{
    QFETCH(qint64, size);
    QFETCH(qint64, piece);
    TestBook book;
    const QString contId = book.addContract({{u"ContName"_s, u"甲"_s}});
    const QByteArray bytes = pattern(size);
    qint64 id = 0;
    {
        Transaction tx(book.db);
        // The total size is declared before any byte is written. The writer lives inside the
        // Transaction, so the row and its file commit together; finish returns the new row's ID.
        const std::unique_ptr<DbBlobWriter> writer = book.db.insertBlobRow(
            {u"Attachment"_s, u"ID"_s, kColumns, {contId, u"合同扫描件"_s, 0}, u"AttAttach"_s, size});
        for (qint64 offset = 0; offset < size; offset += piece)
            writer->write(bytes.constData() + offset, std::min(piece, size - offset));
        id = writer->finish();
        tx.commit();
    }
    QVERIFY(id > 0);
    QCOMPARE(book.db.scalar(u"SELECT AttTitle || '/' || ContID FROM Attachment WHERE ID = ?"_s, {id}).toString(),
             u"合同扫描件/"_s + contId);
    // Stored as a file, never as a text.
    QCOMPARE(book.db.scalar(u"SELECT AttAttach FROM Attachment WHERE ID = ?"_s, {id}).typeId(),
             QMetaType::QByteArray);
    const std::unique_ptr<DbBlobReader> reader = book.db.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, id);
    QVERIFY(reader);
    // Even the empty case reports Blob, which sets it apart from the row with a NULL file in
    // blobOfNoFile.
    QCOMPARE(reader->storedAs(), StorageClass::Blob);
    QCOMPARE(reader->size(), size);
    QCOMPARE(readBack(book.db, id, piece), bytes);
}

void TestDbDriver::blobOfNoFile()
{
    TestBook book;
    // AttAttach is left out, so that column is NULL.
    book.db.exec(u"INSERT INTO Attachment (ID, ContID) VALUES (7, 'x')"_s);
    const std::unique_ptr<DbBlobReader> none = book.db.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, 7);
    QVERIFY(none);
    QCOMPARE(none->storedAs(), StorageClass::Null);
    QCOMPARE(none->size(), 0);
    // No row has ID 8, so openBlob gives a null pointer, unlike the row without a file above.
    QVERIFY(!book.db.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, 8));
}

void TestDbDriver::failedStreamMakesNoRow()
{
    TestBook book;
    {
        Transaction tx(book.db);
        const std::unique_ptr<DbBlobWriter> writer = book.db.insertBlobRow(
            {u"Attachment"_s, u"ID"_s, kColumns, {u"x"_s, u"半途"_s, 0}, u"AttAttach"_s, 10});
        writer->write("12345", 5);
        // Given up half way: neither the writer nor the transaction finished.
    }
    // The writer, declared after tx, is destroyed first, then tx without a commit. A count of zero
    // shows the half-written row was undone.
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Attachment"_s).toInt(), 0);
    // The book goes on working after it.
    book.db.exec(u"INSERT INTO Attachment (ContID) VALUES ('y')"_s);
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Attachment"_s).toInt(), 1);
}

void TestDbDriver::keysFollowStreamedRows()
{
    TestBook book;
    Transaction tx(book.db);
    // Streams a three-byte file into a new row. A valid key is added as an explicit ID column; an
    // invalid QVariant leaves the ID to the book.
    const auto stream = [&book](const QVariant &key) {
        QStringList columns = kColumns;
        QVariantList values{u"x"_s, u"t"_s, 0};
        if (key.isValid()) {
            columns << u"ID"_s;
            values << key;
        }
        const std::unique_ptr<DbBlobWriter> writer
            = book.db.insertBlobRow({u"Attachment"_s, u"ID"_s, columns, values, u"AttAttach"_s, 3});
        writer->write("abc", 3);
        return writer->finish();
    };
    // An explicit ID comes back unchanged from finish.
    QCOMPARE(stream(qint64(40)), 40);
    // Called between the explicit insert and the drawn one; the key drawn next must be above 40.
    // The name goes through tableName, so it is passed as the book spells it.
    book.db.connection().continueKeysAfter(book.db.connection().tableName(u"Attachment"_s));
    const qint64 drawn = stream(QVariant());
    QVERIFY2(drawn > 40, qPrintable(QString::number(drawn)));
    // Read in pieces of 2 bytes and then 1, before the commit, through the same open transaction.
    QCOMPARE(readBack(book.db, drawn, 2), QByteArray("abc"));
    tx.commit();
}

void TestDbDriver::capabilitiesOfTheBook()
{
    TestBook book;
    // The expectations are derived from onServer, so the same test holds for either kind of book.
    QCOMPARE(book.db.isLocalFile(), !TestBook::onServer());
    // A file book is copied while in use by its driver, a server book by the server's tool.
    QCOMPARE(book.db.canCopyOnline(), book.db.isLocalFile());
    QVERIFY(book.db.maxBlobSize() >= 500LL * 1024 * 1024);
    QCOMPARE(book.db.backendId() != 0, TestBook::onServer());
    QCOMPARE(book.db.rowVersionColumn().isEmpty(), !TestBook::onServer());
    // Found in any letter case, as the book spells it.
    QCOMPARE(book.db.connection().tableName(u"contract"_s).toLower(), u"contract"_s);
    // An unknown table gives an empty name rather than an error.
    QVERIFY(book.db.connection().tableName(u"NoSuchTable"_s).isEmpty());
    QVERIFY(book.db.connection().tableNames().contains(book.db.connection().tableName(u"Trade"_s)));
    if (book.db.canCopyOnline()) {
        const QString copy = book.filePath(u"copy.vsk"_s);
        // An empty string means the copy succeeded.
        QCOMPARE(book.db.copyOnline(copy), QString());
        Db copied;
        // The copy is opened read-only as a separate Db, and its DICT count must equal the
        // source's.
        copied.open(copy, Db::Mode::ReadOnly);
        QCOMPARE(copied.scalar(u"SELECT count(*) FROM DICT"_s), book.db.scalar(u"SELECT count(*) FROM DICT"_s));
    }
}

// A contract's payments list undated ones first, as a file book always
// sorted them: the statement says so, and either kind of book runs it as written.
void TestDbDriver::nullsSortAsWritten()
{
    TestBook book;
    book.db.exec(u"INSERT INTO Trade (ID, ContID, TrDate) VALUES (1, 'c', '2024-02-01'), (2, 'c', NULL), "
                 "(3, 'c', '2024-01-01')"_s);
    const ListQuery payments = RecordLists::paymentsOf(u"c"_s);
    QStringList ids;
    // The SQL and its bound values both come from RecordLists, so the order tested is the one the
    // payments list uses.
    Stmt st(book.db, payments.fullSql());
    st.bindAll(payments.values);
    while (st.step())
        ids << st.text(0);
    // The NULL date comes first, then ascending dates: ID 2, then 3 (January), then 1 (February).
    QCOMPARE(ids.join(u','), u"2,3,1"_s);
}

QTEST_GUILESS_MAIN(TestDbDriver)
#include "tst_dbdriver.moc"
