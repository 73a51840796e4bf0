/*
 * Tests BookBackup, which copies the open book into a backup folder named by the BakPath setting,
 * under a file name built from the book's name and the day AppEnv reports. init pins that day to
 * kDay and cleanup clears it, so every expected name carries 140918. folderFor turns the setting
 * into a folder: relative paths go under AppEnv::appDir(), absolute ones stay, Windows paths are
 * refused with a message. makeBackupCopy returns a BackupResult with path, failure kind and error,
 * and the tests list the folder afterwards to prove nothing was replaced or left behind. The last
 * test checks that copies made while another connection writes hold only whole transactions.
 */
#include "app/AppEnv.h"
#include "backup/BookBackup.h"
#include "data/Db.h"
#include "support/TestBook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A fixed day keeps file names predictable: 2014-09-18 appears in every name as 140918.
const QDate kDay(2014, 9, 18);

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file never matches
    // expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY returns from this helper only; the test is marked failed but the caller
    // goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Names in a folder, hidden ones (our temporary files) included.
QStringList entries(const QString &folder)
{
    // Sorted by name, so the list can be compared with a QStringList directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString integrity(const QString &path)
{
    Db copy;
    // Opened read-only so the check cannot alter the copy; SQLite's integrity_check answers "ok"
    // for a sound file.
    copy.open(path, Db::Mode::ReadOnly);
    return copy.scalar(u"PRAGMA integrity_check"_s).toString();
}
} // namespace

class TestBookBackup : public QObject {
    Q_OBJECT
private slots:
    void init() { AppEnv::setToday(kDay); }
    void cleanup() { AppEnv::setToday(QDate()); }
    void folderFromSetting_data();
    void folderFromSetting();
    void windowsPathRefused_data();
    void windowsPathRefused();
    void fileName_data();
    void fileName();
    void copyOfOpenBook();
    void plainNameTakenReplacesNothing();
    void randomNameTakesNextFree_data();
    void randomNameTakesNextFree();
    void unwritableFolderReported();
    void noOpenBook();
    void consistentWhileAnotherConnectionWrites();
};

void TestBookBackup::folderFromSetting_data()
{
    QTest::addColumn<QString>("bakPath");
    QTest::addColumn<QString>("underAppDir"); // empty: the folder is `absolute`
    QTest::addColumn<QString>("absolute");
    // An empty setting falls back to DatBak, and every resolved folder ends in a slash.
    QTest::newRow("default") << u"DatBak"_s << u"DatBak/"_s << QString();
    QTest::newRow("empty is the default") << QString() << u"DatBak/"_s << QString();
    QTest::newRow("relative with a subfolder") << u"备份/合同"_s << u"备份/合同/"_s << QString();
    QTest::newRow("absolute") << u"/srv/备份"_s << QString() << u"/srv/备份/"_s;
    QTest::newRow("absolute ending in /") << u"/srv/bak/"_s << QString() << u"/srv/bak/"_s;
}

void TestBookBackup::folderFromSetting()
{
    QFETCH(QString, bakPath);
    QFETCH(QString, underAppDir);
    QFETCH(QString, absolute);
    TestBook book;
    QString error;
    // The expected value is chosen per row: a relative setting is appended to appDir(), an
    // absolute one is taken as is.
    const QString expected = underAppDir.isEmpty() ? absolute : AppEnv::appDir() + underAppDir;
    QCOMPARE(BookBackup::folderFor(bakPath, &error), expected);
    QVERIFY(error.isEmpty());
}

void TestBookBackup::windowsPathRefused_data()
{
    QTest::addColumn<QString>("bakPath");
    // A drive letter, a share, or any backslash, even in a relative path, counts as a Windows
    // path.
    QTest::newRow("drive letter") << u"D:\\合同备份"_s;
    QTest::newRow("drive letter with /") << u"d:/bak"_s;
    QTest::newRow("network share") << u"\\\\server\\share"_s;
    QTest::newRow("relative with backslash") << u"DatBak\\old"_s;
}

void TestBookBackup::windowsPathRefused()
{
    QFETCH(QString, bakPath);
    TestBook book;
    QString error;
    QCOMPARE(BookBackup::folderFor(bakPath, &error), QString());
    QCOMPARE(error,
        u"备份目录“%1”是 Windows 的路径，在本系统上不能使用。"
        "请在“备份”窗口用“更改...”另选备份目录（Config.ini 中 [Bak] 的 BakPath）。"_s.arg(bakPath));

    // The refusal comes before anything is written: the book's folder still holds only test.vsk.
    const BackupResult r = BookBackup::makeBackupCopy(book.db, bakPath, BookBackup::Suffix::None);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
    QCOMPARE(entries(book.dir()), QStringList{u"test.vsk"_s});
}

void TestBookBackup::fileName_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("name");
    // The name is the book's file name minus its last extension, then _yyMMdd, then the suffix,
    // then .vsk: a.b.vsk gives a.b_140918.vsk, and book with _0 gives book_140918_0.vsk.
    QTest::newRow("manual") << u"/home/u/合同/myCont.vsk"_s << QString() << u"myCont_140918.vsk"_s;
    QTest::newRow("random suffix") << u"/home/u/合同/myCont.vsk"_s << u"_407"_s << u"myCont_140918_407.vsk"_s;
    QTest::newRow("only the last extension goes") << u"/x/a.b.vsk"_s << QString() << u"a.b_140918.vsk"_s;
    QTest::newRow("no extension") << u"/x/book"_s << u"_0"_s << u"book_140918_0.vsk"_s;
}

void TestBookBackup::fileName()
{
    QFETCH(QString, book);
    QFETCH(QString, suffix);
    QFETCH(QString, name);
    QCOMPARE(BookBackup::fileName(book, kDay, suffix), name);
}

void TestBookBackup::copyOfOpenBook()
{
    // Two dots in the name show that only the last extension is dropped in a real copy too.
    TestBook book(u"a.b.vsk"_s);
    book.addContract({{u"ContName"_s, u"第一份"_s}});
    const BackupResult r = BookBackup::makeBackupCopy(book.db, u"DatBak"_s, BookBackup::Suffix::None);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.path, AppEnv::appDir() + u"DatBak/a.b_140918.vsk"_s);
    QCOMPARE(r.failure, BackupResult::Failure::None);
    // Exactly one file is in the folder, so no temporary file stayed beside the copy.
    QCOMPARE(entries(AppEnv::appDir() + u"DatBak"_s), QStringList{u"a.b_140918.vsk"_s});
    QCOMPARE(integrity(r.path), u"ok"_s);
    {
        Db copy;
        copy.open(r.path, Db::Mode::ReadOnly);
        QCOMPARE(copy.scalar(u"SELECT ContName FROM Contract"_s).toString(), u"第一份"_s);
    }
    // The book stays open and usable.
    QVERIFY(book.db.isOpen());
    // Writing after the copy proves the book's connection was left usable.
    book.addContract({{u"ContName"_s, u"第二份"_s}});
    QCOMPARE(book.db.scalar(u"SELECT count(*) FROM Contract"_s).toInt(), 2);
}

void TestBookBackup::plainNameTakenReplacesNothing()
{
    TestBook book(u"myCont.vsk"_s);
    const QString folder = book.filePath(u"bak"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString existing = folder + u"/myCont_140918.vsk"_s;
    writeFile(existing, "an earlier copy");

    // With no suffix an existing copy of the same day is not overwritten: the result is NameTaken,
    // the old bytes stay and no second file appears.
    const BackupResult r = BookBackup::makeBackupCopy(book.db, folder, BookBackup::Suffix::None);
    QVERIFY(!r.ok());
    QCOMPARE(r.failure, BackupResult::Failure::NameTaken);
    QCOMPARE(r.error, u"备份文件“%1”已经存在。"_s.arg(existing));
    QCOMPARE(readAll(existing), QByteArray("an earlier copy"));
    QCOMPARE(entries(folder), QStringList{u"myCont_140918.vsk"_s});
}

void TestBookBackup::randomNameTakesNextFree_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    // A random suffix starts at `first` and steps up past taken names: with 407 and 408 taken the
    // copy gets 409; after 999 it wraps to 0. A plain name without a suffix does not block any
    // suffix.
    QTest::newRow("free") << 407 << QStringList() << u"myCont_140918_407.vsk"_s;
    QTest::newRow("taken: the next") << 407 << QStringList{u"myCont_140918_407.vsk"_s, u"myCont_140918_408.vsk"_s}
                                     << u"myCont_140918_409.vsk"_s;
    QTest::newRow("999 taken: wraps to 0")
        << 999 << QStringList{u"myCont_140918_999.vsk"_s} << u"myCont_140918_0.vsk"_s;
    QTest::newRow("plain name does not matter") << 5 << QStringList{u"myCont_140918.vsk"_s} << u"myCont_140918_5.vsk"_s;
}

void TestBookBackup::randomNameTakesNextFree()
{
    QFETCH(int, first);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    TestBook book(u"myCont.vsk"_s);
    const QString folder = AppEnv::appDir() + u"DatBak/"_s;
    QVERIFY(QDir().mkpath(folder));
    for (const QString &t : taken)
        writeFile(folder + t, t.toUtf8());

    const BackupResult r = BookBackup::makeBackupCopy(book.db, u"DatBak"_s, BookBackup::Suffix::Random, first);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.path, folder + name);
    QCOMPARE(integrity(r.path), u"ok"_s);
    for (const QString &t : taken)
        QCOMPARE(readAll(folder + t), t.toUtf8());
    // One new file beside the taken ones.
    QCOMPARE(entries(folder).size(), taken.size() + 1);
}

void TestBookBackup::unwritableFolderReported()
{
    TestBook book;
    // A file where the folder should be.
    writeFile(book.filePath(u"blocked"_s), "x");
    // A folder cannot be made under a file, so the copy fails as Other and names the folder.
    BackupResult r = BookBackup::makeBackupCopy(book.db, book.filePath(u"blocked/bak"_s), BookBackup::Suffix::None);
    QVERIFY(!r.ok());
    QCOMPARE(r.failure, BackupResult::Failure::Other);
    QCOMPARE(r.error, u"无法创建备份目录“%1”。"_s.arg(book.filePath(u"blocked/bak"_s)));

    // A folder that exists but takes no new file (root ignores the mode
    // bits, /proc does not).
    QString folder = book.filePath(u"readonly"_s);
    QVERIFY(QDir().mkpath(folder));
    // Owner read and enter only; if the process can still write here, as root can, /proc/self is
    // used instead.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        folder = u"/proc/self"_s;
    r = BookBackup::makeBackupCopy(book.db, folder, BookBackup::Suffix::Random);
    QVERIFY(!r.ok());
    QCOMPARE(r.failure, BackupResult::Failure::Other);
    // Only the start is compared, as the message may go on with more detail.
    QVERIFY2(r.error.startsWith(u"无法在备份目录“%1”中写入文件。"_s.arg(folder)), qPrintable(r.error));
    // Write permission is given back; the folder must still be empty, so no partial file stayed.
    QFile::setPermissions(book.filePath(u"readonly"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(entries(book.filePath(u"readonly"_s)).isEmpty());
}

void TestBookBackup::noOpenBook()
{
    TestBook book;
    Db closed;
    // A Db that was never opened gives an error before the backup folder is even created.
    const BackupResult r = BookBackup::makeBackupCopy(closed, u"DatBak"_s, BookBackup::Suffix::None);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, u"没有打开的合同数据文件。"_s);
    QVERIFY(!QFileInfo::exists(AppEnv::appDir() + u"DatBak"_s));
}

// A writer on its own connection adds contracts in batches of 50, each
// batch in one transaction. Every copy taken meanwhile must be whole and
// hold only complete batches.
void TestBookBackup::consistentWhileAnotherConnectionWrites()
{
    constexpr int kBatch = 50;
    TestBook book;
    {
        // 500 contracts in one transaction are the starting set every copy must hold.
        Transaction t(book.db);
        for (int i = 0; i < 500; ++i)
            book.addContract({{u"ContName"_s, u"start %1"_s.arg(i)}, {u"ContContent"_s, QString(200, u'备')}});
        t.commit();
    }

    std::atomic_bool stop{false};
    std::atomic_int batches{0};
    QString writerError;
    // The writer has its own connection; its errors are kept in writerError and checked after
    // wait, since assertions run on the main thread.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        try {
            Db db;
            db.open(book.path);
            while (!stop.load()) {
                Transaction t(db);
                for (int i = 0; i < kBatch; ++i)
                    db.exec(
                        u"INSERT INTO Contract(ID, ContName, ContContent) VALUES(lower(hex(randomblob(18))), ?, ?)"_s,
                        {u"batch"_s, QString(300, u'写')});
                t.commit();
                ++batches;
                QThread::msleep(2);
            }
        } catch (const DbError &e) {
            writerError = e.message();
        }
    }));
    writer->start();
    // Copying starts only after a first batch is committed, so copies overlap the writing.
    QTRY_VERIFY(batches.load() > 0);

    QStringList copies;
    for (int i = 0; i < 5; ++i) {
        // Suffixes start at 0, 10, 20, 30, 40, so the five same-day copies take distinct names.
        const BackupResult r = BookBackup::makeBackupCopy(book.db, u"DatBak"_s, BookBackup::Suffix::Random, i * 10);
        QVERIFY2(r.ok(), qPrintable(r.error));
        copies << r.path;
        QThread::msleep(20);
    }
    stop = true;
    // Waiting for the thread to end comes before reading writerError.
    writer->wait();
    QVERIFY2(writerError.isEmpty(), qPrintable(writerError));

    for (const QString &path : std::as_const(copies)) {
        QCOMPARE(integrity(path), u"ok"_s);
        Db copy;
        copy.open(path, Db::Mode::ReadOnly);
        QCOMPARE(copy.scalar(u"SELECT count(*) FROM Contract WHERE ContName LIKE 'start %'"_s).toInt(), 500);
        // Batch rows must come in whole batches: 150 passes, 137 would mean a transaction copied
        // half done.
        QCOMPARE(copy.scalar(u"SELECT count(*) FROM Contract WHERE ContName = 'batch'"_s).toInt() % kBatch, 0);
    }
}

QTEST_GUILESS_MAIN(TestBookBackup)
#include "tst_bookbackup.moc"
