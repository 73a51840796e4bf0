/*
 * Tests AttachmentStore against a throwaway TestBook. Each case builds a Fixture that holds the
 * book, a store over its database and one contract row. It writes a source file under the book's
 * folder, then adds, loads, opens, saves, edits or removes attachment rows, and checks both the
 * Attachment table and the files on disk. Failures are forced in several ways: removing the
 * source, putting a file where the attachment folder goes, refusing writes through
 * TestBook::refuseWrites, or lowering SQLite's length limit. The tests cast mode numbers 0 to 3
 * straight to AttachmentMode, and the row names of addInEachMode_data give them as keep in place,
 * copy, move and in the book.
 */
#include "app/AppEnv.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/AttachmentStore.h"
#include "data/Db.h"
#include "data/sqlite/SqliteConnection.h"
#include "support/TestBook.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {
// Creates missing parent folders first, so sources can sit under chosen/. QVERIFY inside a void
// helper only returns from the helper, so a failed write shows up later as a content mismatch in
// the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns the marker "<missing>" for a file that cannot be opened, so a comparison fails visibly
// instead of matching an empty file.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Deterministic bytes that depend on the index. Index 1 gives 131; index 512 gives 67072 ^ 1,
// whose low byte is 1. Shifted or truncated copies therefore compare unequal.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return bytes;
}

// Members initialise in declaration order: book first, then the store over book.db, then contId
// from a new contract row. Moving book below the others would use it before it is built.
struct Fixture {
    TestBook book;
    AttachmentStore store{book.db};
    QString contId = book.addContract({{u"ContName"_s, u"甲"_s}});
    // Writes the bytes under the book's chosen/ folder and returns the full path, which stands for
    // the file the user picked.
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = book.filePath(u"chosen/"_s + name);
        writeFile(path, bytes);
        return path;
    }
    // The trailing slash lets tests append a bare stored name directly.
    QString attachDir() const { return book.dir() + u"/attachment/"_s; }
    int rows() { return book.db.scalar(u"SELECT count(*) FROM Attachment"_s).toInt(); }
    // The title comes from AttachmentPaths::title of the file name and the remark is fixed, so
    // tests vary only path and mode. When id is given, it receives the new row's ID.
    AttachmentResult add(const QString &path, AttachmentMode mode, qint64 *id = nullptr)
    {
        return store.add({contId, path, AttachmentPaths::title(QFileInfo(path).fileName()), u"备注"_s, mode}, id);
    }
};
} // namespace

class TestAttachmentStore : public QObject {
    Q_OBJECT
private slots:
    void addInEachMode_data();
    void addInEachMode();
    void copyNamesNeverRepeat();
    void failedFileOperationWritesNoRow_data();
    void failedFileOperationWritesNoRow();
    void failedInsertTakesTheFileOperationBack_data();
    void failedInsertTakesTheFileOperationBack();
    void storedContentRoundTrip_data();
    void storedContentRoundTrip();
    void tooBigForTheBook();
    void nullModeReadsFromTheRow();
    void openFileRules_data();
    void openFileRules();
    void saveAsEveryMode_data();
    void saveAsEveryMode();
    void updateText();
    void textChangedMeanwhile();
    void removeLeavesFiles();
};

void TestAttachmentStore::addInEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("sourceStays");
    // Keep in place stores the full source path, so "@" is replaced by it. The null name for mode
    // 3 is because the content goes into the row instead.
    QTest::addColumn<QString>("attName"); // "@" = the chosen path
    QTest::newRow("0 keep in place") << 0 << true << u"@"_s;
    QTest::newRow("1 copy") << 1 << true << u"deal.doc"_s;
    QTest::newRow("2 move") << 2 << false << u"deal.doc"_s;
    QTest::newRow("3 in the book") << 3 << true << QString();
}

void TestAttachmentStore::addInEachMode()
{
    QFETCH(int, mode);
    QFETCH(bool, sourceStays);
    QFETCH(QString, attName);
    Fixture f;
    // 07:30 in China is still yesterday in UTC: the row takes the local date.
    AppEnv::setNow(QDateTime(QDate(2026, 3, 2), QTime(7, 30)));
    // Resets the clock to a null QDateTime on every exit, including an early return from a failed
    // QVERIFY, so later tests see real time again.
    const auto realClock = qScopeGuard([] { AppEnv::setNow(QDateTime()); });
    // 1536 bytes is 1.5 KB, which sizeText rounds up to the "2 KB" checked below. The name
    // deal.final.doc yields title "deal" and extension ".doc".
    const QByteArray bytes = pattern(1536);
    const QString path = f.source(u"deal.final.doc"_s, bytes);
    attName.replace(u"@"_s, path);
    qint64 id = 0;
    const AttachmentResult r = f.add(path, AttachmentMode(mode), &id);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.warning.isEmpty());

    // Reads back every column add wrote. typeof(AttAttach) tells a stored blob from NULL without
    // fetching the content.
    Stmt st(f.book.db,
        u"SELECT ContID, AttTitle, AttExName, AttRemark, AttFileSize, AttName, AttMode, AttRangeRefer, "
        "AttCreateDate, typeof(AttAttach) FROM Attachment WHERE ID = ?"_s);
    st.bind(1, id);
    QVERIFY(st.step());
    QCOMPARE(st.text(0), f.contId);
    QCOMPARE(st.text(1), u"deal"_s);
    QCOMPARE(st.text(2), u".doc"_s);
    QCOMPARE(st.text(3), u"备注"_s);
    QCOMPARE(st.text(4), u"2 KB"_s);
    QCOMPARE(st.text(5), attName);
    if (mode == 3)
        QVERIFY(st.isNull(6)); // read as mode 3; see AttachmentStore::insertRow
    else
        QCOMPARE(st.integer(6), mode);
    QCOMPARE(st.integer(7), 0);
    QCOMPARE(st.text(8), u"2026-03-02"_s);
    QCOMPARE(st.text(9), mode == 3 ? u"blob"_s : u"null"_s);
    QCOMPARE(QFile::exists(path), sourceStays);
    if (sourceStays)
        QCOMPARE(readFile(path), bytes);
    // Only copy and move create the attachment folder; the other two modes must leave it absent.
    if (mode == 1 || mode == 2)
        QCOMPARE(readFile(f.attachDir() + attName), bytes);
    else
        QVERIFY(!QFileInfo::exists(f.attachDir()));
    if (mode == 3)
        QCOMPARE(f.book.db.scalar(u"SELECT AttAttach FROM Attachment WHERE ID = ?"_s, {id}).toByteArray(), bytes);
}

// Repeated copies of one source get a growing number before the extension: deal.doc, deal1.doc,
// deal2.doc. A name with no extension gets it at the end, as in readme1. Title and extension stay
// those of the source.
void TestAttachmentStore::copyNamesNeverRepeat()
{
    Fixture f;
    const QString a = f.source(u"deal.final.doc"_s, "1");
    const QString b = f.source(u"readme"_s, "2");
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.add(a, AttachmentMode::Copy).ok());
    QVERIFY(f.add(b, AttachmentMode::Copy).ok());
    QVERIFY(f.add(b, AttachmentMode::Copy).ok());
    Stmt st(f.book.db, u"SELECT AttName, AttTitle, AttExName FROM Attachment ORDER BY ID"_s);
    QStringList names;
    while (st.step())
        names << st.text(0) + u"|"_s + st.text(1) + u"|"_s + st.text(2);
    QCOMPARE(names,
        (QStringList{u"deal.doc|deal|.doc"_s, u"deal1.doc|deal|.doc"_s, u"deal2.doc|deal|.doc"_s, u"readme|readme|"_s,
            u"readme1|readme|"_s}));
}

void TestAttachmentStore::failedFileOperationWritesNoRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("failure");
    // Modes 0 and 3 only read the source, so their message is the read failure. A reason follows
    // the colon, so only the start is compared.
    QTest::addColumn<QString>("message"); // start of the error; %1 the source, %2 the folder
    for (const int mode : {0, 1, 2, 3})
        QTest::addRow("mode %d, source removed after it was chosen", mode)
            << mode << u"source"_s
            << (mode == 1          ? u"附件没有添加，文件“%1”不能复制到附件文件夹“%2”："_s
                       : mode == 2 ? u"附件没有添加，文件“%1”不能移动到附件文件夹“%2”："_s
                                   : u"附件没有添加，文件“%1”不能读取："_s);
    QTest::newRow("mode 1, attachment folder unusable")
        << 1 << u"folder"_s << u"附件没有添加，文件“%1”不能复制到附件文件夹“%2”："_s;
    QTest::newRow("mode 2, attachment folder unusable")
        << 2 << u"folder"_s << u"附件没有添加，文件“%1”不能移动到附件文件夹“%2”："_s;
}

void TestAttachmentStore::failedFileOperationWritesNoRow()
{
    QFETCH(int, mode);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    Fixture f;
    const QString path = f.source(u"deal.doc"_s, "content");
    // "source" deletes the file after it was picked. "folder" puts a regular file at the
    // attachment folder's path, so the folder cannot be made.
    if (failure == u"source"_s)
        QFile::remove(path);
    else
        writeFile(f.book.dir() + u"/attachment"_s, "a file where the folder should be");
    const AttachmentResult r = f.add(path, AttachmentMode(mode));
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(message.replace(u"%1"_s, path).replace(u"%2"_s, f.attachDir())), qPrintable(r.error));
    QCOMPARE(f.rows(), 0);
    // A folder failure must leave the source in place with its content, also for move.
    if (failure == u"folder"_s)
        QCOMPARE(readFile(path), QByteArray("content"));
}

void TestAttachmentStore::failedInsertTakesTheFileOperationBack_data()
{
    QTest::addColumn<int>("mode");
    for (const int mode : {0, 1, 2, 3})
        QTest::addRow("mode %d", mode) << mode;
}

// The file step succeeds but the insert is refused, so the store must take it back. The source
// ends up whole and the attachment folder holds no files; entryList of a folder that was never
// made is also empty.
void TestAttachmentStore::failedInsertTakesTheFileOperationBack()
{
    QFETCH(int, mode);
    Fixture f;
    f.book.refuseWrites(u"no_attachments"_s, u"INSERT ON Attachment"_s, u"attachments are blocked"_s);
    const QString path = f.source(u"deal.doc"_s, "content");
    const AttachmentResult r = f.add(path, AttachmentMode(mode));
    QCOMPARE(r.error, u"附件没有添加，数据库写入失败："_s + TestBook::refusal(u"attachments are blocked"_s));
    QCOMPARE(f.rows(), 0);
    QCOMPARE(readFile(path), QByteArray("content"));
    QCOMPARE(QDir(f.attachDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestAttachmentStore::storedContentRoundTrip_data()
{
    QTest::addColumn<qsizetype>("size");
    // The empty row checks a zero-length blob. The large row's odd 5 bytes leave a partial last
    // piece.
    QTest::newRow("empty") << qsizetype(0);
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("over several chunks") << qsizetype(3 * 1024 * 1024 + 5);
}

void TestAttachmentStore::storedContentRoundTrip()
{
    QFETCH(qsizetype, size);
    Fixture f;
    const QByteArray bytes = pattern(size);
    const QString path = f.source(u"scan.pdf"_s, bytes);
    qint64 id = 0;
    QVERIFY(f.add(path, AttachmentMode::InBook, &id).ok());
    const auto record = f.store.load(id);
    QVERIFY(record);

    // Open: a private extracted copy, a new one each time.
    QString first, second;
    // Each open extracts a new copy, so two opens of one record never share a file.
    QVERIFY(f.store.fileToOpen(*record, &first).ok());
    QVERIFY(f.store.fileToOpen(*record, &second).ok());
    QVERIFY(first != second);
    for (const QString &copy : {first, second}) {
        QCOMPARE(readFile(copy), bytes);
        // "sca" is the title "scan" cut to three characters after "vesk_".
        QVERIFY2(QFileInfo(copy).fileName().startsWith(u"vesk_sca"_s), qPrintable(copy));
        QVERIFY(copy.endsWith(u".pdf"_s));
        QVERIFY(copy.startsWith(AppEnv::tempDir()));
        // The copy must be readable only by its owner (0600), inside a folder only its owner can
        // enter (0700).
        struct stat st { };
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(copy).path()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    // Save as.
    const QString target = f.book.filePath(u"out.pdf"_s);
    QVERIFY(f.store.saveAs(*record, target).ok());
    QCOMPARE(readFile(target), bytes);
}

void TestAttachmentStore::tooBigForTheBook()
{
    VESK_FILE_BOOK_ONLY();
    Fixture f;
    // The error message below reports 2 KB, so the store's maximum follows the connection's
    // current limit.
    QCOMPARE(f.store.maxStoredBytes(), qint64(1000000000)); // SQLite's default maximum length
    // Lower the limit instead of writing a gigabyte.
    const QString path = f.source(u"big.bin"_s, pattern(4096));
    // Lowering the limit needs the raw sqlite3 handle, hence the cast to SqliteConnection. With
    // 2048, the 4096-byte source (4 KB) is over the limit, and add must refuse without writing a
    // row.
    sqlite3_limit(dynamic_cast<SqliteConnection &>(f.book.db.connection()).handle(), SQLITE_LIMIT_LENGTH, 2048);
    const AttachmentResult r = f.add(path, AttachmentMode::InBook);
    QCOMPARE(r.error,
        u"附件没有添加，文件“%1”有 4 KB，超过了数据库中一个附件能保存的最大值 2 KB。请选择其他保存方式。"_s.arg(path));
    QCOMPARE(f.rows(), 0);
}

void TestAttachmentStore::nullModeReadsFromTheRow()
{
    Fixture f;
    // Writing the row directly allows a NULL AttMode together with a blob, which add itself does
    // not produce for in-book rows.
    f.book.db.exec(u"INSERT INTO Attachment(ID, ContID, AttTitle, AttExName, AttName, AttMode, AttAttach) "
                   "VALUES(7, ?, '合同', '.txt', 'ignored.txt', NULL, ?)"_s,
        {f.contId, QByteArray("stored text")});
    const auto record = f.store.load(7);
    QVERIFY(record);
    // The mode stays empty, yet storedInBook is true, so the content comes from AttAttach and the
    // AttName 'ignored.txt' plays no part.
    QVERIFY(!record->mode);
    QVERIFY(record->storedInBook());
    QString path;
    QVERIFY(f.store.fileToOpen(*record, &path).ok());
    QCOMPARE(readFile(path), QByteArray("stored text"));
    QVERIFY(QFileInfo(path).fileName().startsWith(u"vesk_合同"_s));
    // Loading an ID with no row gives an empty result.
    QVERIFY(!f.store.load(8));
}

void TestAttachmentStore::openFileRules_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("attName");
    QTest::addColumn<bool>("createFile");
    // The whitespace-only name reports an empty name. The drive-letter name resolves to nothing
    // and is reported as missing.
    QTest::addColumn<QString>("error"); // empty: opens; "@" the attachment folder
    QTest::newRow("copy present") << 1 << u"deal.doc"_s << true << QString();
    QTest::newRow("copy deleted") << 1 << u"deal.doc"_s << false << u"打开失败，文件不存在。"_s;
    QTest::newRow("empty name") << 2 << u"  "_s << false << u"打开失败，当前文件名为空。"_s;
    QTest::newRow("windows path") << 0 << u"C:\\docs\\deal.doc"_s << false << u"打开失败，文件不存在。"_s;
    QTest::newRow("full path") << 0 << u"@deal.doc"_s << true << QString();
}

void TestAttachmentStore::openFileRules()
{
    QFETCH(int, mode);
    QFETCH(QString, attName);
    QFETCH(bool, createFile);
    QFETCH(QString, error);
    Fixture f;
    attName.replace(u"@"_s, f.attachDir());
    if (createFile)
        writeFile(f.attachDir() + u"deal.doc"_s, "x");
    AttachmentRecord record;
    record.mode = mode;
    record.name = attName;
    QString path;
    const AttachmentResult r = f.store.fileToOpen(record, &path);
    QCOMPARE(r.error, error);
    if (error.isEmpty())
        QCOMPARE(path, f.attachDir() + u"deal.doc"_s);
    else
        QVERIFY(r.timed);
}

void TestAttachmentStore::saveAsEveryMode_data()
{
    QTest::addColumn<int>("mode");
    for (const int mode : {0, 1, 2, 3})
        QTest::addRow("mode %d", mode) << mode;
}

void TestAttachmentStore::saveAsEveryMode()
{
    QFETCH(int, mode);
    Fixture f;
    const QString path = f.source(u"deal.doc"_s, "document");
    qint64 id = 0;
    QVERIFY(f.add(path, AttachmentMode(mode), &id).ok());
    const auto record = f.store.load(id);
    const QString target = f.book.filePath(u"saved.doc"_s);
    // The target already exists, so a successful save must replace its old content.
    writeFile(target, "old target");
    QVERIFY(f.store.saveAs(*record, target).ok());
    QCOMPARE(readFile(target), QByteArray("document"));

    if (mode != 3) {
        // The file went away: reported, the target left whole.
        QFile::remove(AttachmentPaths::resolve(record->name));
        writeFile(target, "old target");
        const AttachmentResult r = f.store.saveAs(*record, target);
        QCOMPARE(r.error, u"保存失败，原文件不存在。"_s);
        QVERIFY(r.timed);
        QCOMPARE(readFile(target), QByteArray("old target"));
        AttachmentRecord unnamed = *record;
        unnamed.name.clear();
        QCOMPARE(f.store.saveAs(unnamed, target).error, u"保存失败，当前文件名为空。"_s);
    } else {
        // A folder that cannot take the file: reported.
        const QString bad = f.book.filePath(u"no/such/folder/x.doc"_s);
        const AttachmentResult r = f.store.saveAs(*record, bad);
        QVERIFY2(r.error.startsWith(u"保存失败，文件“%1”不能写入："_s.arg(bad)), qPrintable(r.error));
    }
}

void TestAttachmentStore::updateText()
{
    Fixture f;
    qint64 id = 0;
    QVERIFY(f.add(f.source(u"deal.doc"_s, "x"), AttachmentMode::Copy, &id).ok());
    // Single and double quotes in title and remark must come back unchanged after the write and
    // the load.
    const QString title = u"O'Brien 的 \"合同\""_s;
    QVERIFY(f.store.updateText(id, title, u"it's"_s).ok());
    const auto record = f.store.load(id);
    QCOMPARE(record->title, title);
    QCOMPARE(record->remark, u"it's"_s);
    // Only title and remark change; the stored name and extension stay.
    QCOMPARE(record->name, u"deal.doc"_s);
    QCOMPARE(record->exName, u".doc"_s);

    QCOMPARE(f.store.updateText(id + 1, u"t"_s, u"r"_s).error, u"附件没有保存：这个附件已经不存在。"_s);
    f.book.refuseWrites(u"ro"_s, u"UPDATE ON Attachment"_s, u"read only"_s);
    QCOMPARE(f.store.updateText(id, u"t"_s, u"r"_s).error, u"附件没有保存："_s + TestBook::refusal(u"read only"_s));
}

void TestAttachmentStore::textChangedMeanwhile()
{
    // Two users of one book; B saves a title while A's dialog is open.
    Fixture f;
    qint64 id = 0;
    QVERIFY(f.add(f.source(u"deal.doc"_s, "x"), AttachmentMode::InBook, &id).ok());
    const AttachmentRecord mine = *f.store.load(id);
    // A second Db opened on the same book path plays the other user.
    Db other;
    other.open(f.book.path);
    AttachmentStore theirs(other);
    QVERIFY(theirs.updateText(id, u"乙的标题"_s, u"乙的备注"_s, theirs.load(id)->version).ok());
    // On a file book the record carries no version, so A's save goes through over B's.
    if (!TestBook::onServer()) {
        // A file book has one writer at a time and no versions: written as always.
        QVERIFY(mine.version.isEmpty());
        QVERIFY(f.store.updateText(id, u"甲的标题"_s, mine.remark, mine.version).ok());
        QCOMPARE(theirs.load(id)->title, u"甲的标题"_s);
        return;
    }
    RowVersion seen = mine.version;
    QVERIFY(!seen.isEmpty());
    // On a server book, A still holds the version from before B's save. The update must throw
    // ChangedMeanwhileError carrying B's record, whose version is kept for the retry below.
    try {
        f.store.updateText(id, u"甲的标题"_s, mine.remark, seen);
        QFAIL("saved over another user's change");
    } catch (const ChangedMeanwhileError<AttachmentRecord> &e) {
        QCOMPARE(e.message(), u"附件没有保存：在您打开之后，其他用户已经修改了这个附件。"_s);
        QCOMPARE(e.current().title, u"乙的标题"_s);
        QCOMPARE(e.current().remark, u"乙的备注"_s);
        QVERIFY(e.current().version.text != seen.text);
        seen = e.current().version;
    }
    QCOMPARE(theirs.load(id)->title, u"乙的标题"_s);
    // Saved again over the version now seen, on purpose.
    QVERIFY(f.store.updateText(id, u"甲的标题"_s, u"乙的备注"_s, seen).ok());
    QCOMPARE(theirs.load(id)->title, u"甲的标题"_s);
}

void TestAttachmentStore::removeLeavesFiles()
{
    Fixture f;
    qint64 a = 0, b = 0, c = 0;
    QVERIFY(f.add(f.source(u"a.doc"_s, "a"), AttachmentMode::Copy, &a).ok());
    QVERIFY(f.add(f.source(u"b.doc"_s, "b"), AttachmentMode::Move, &b).ok());
    QVERIFY(f.add(f.source(u"c.doc"_s, "c"), AttachmentMode::KeepInPlace, &c).ok());
    // Removing rows leaves the copied and moved files in the attachment folder.
    QVERIFY(f.store.remove({a, b}).ok());
    QCOMPARE(f.rows(), 1);
    QCOMPARE(readFile(f.attachDir() + u"a.doc"_s), QByteArray("a"));
    QCOMPARE(readFile(f.attachDir() + u"b.doc"_s), QByteArray("b"));

    // All or nothing.
    f.book.refuseWrites(u"keep"_s, u"DELETE ON Attachment"_s, u"kept"_s);
    QCOMPARE(f.store.remove({c}).error, u"附件没有删除："_s + TestBook::refusal(u"kept"_s));
    QCOMPARE(f.rows(), 1);
}

QTEST_GUILESS_MAIN(TestAttachmentStore)
#include "tst_attachmentstore.moc"
