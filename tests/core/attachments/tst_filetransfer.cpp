/*
 * Tests FileTransfer and AttachmentPaths directly on temporary folders, without a book. It covers
 * numbered copy names and never writing into a taken name. It also covers title and extension
 * splitting, the KB size text, and resolving a stored AttName to a path. Copy and move failures
 * with their messages are tested too, along with moves across file systems and undoing a copy or
 * move. Other cases check saving over a target only when the write succeeds, the names of
 * extracted copies, and the private temporary folder's permissions. Cases that need a second file
 * system or a folder this user cannot write skip when the machine cannot provide one.
 */
#include "app/AppEnv.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/FileTransfer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Does not create parent folders; callers make them first where needed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A folder on another file system than the temporary folder, when the
// machine has one (tmpfs on /dev/shm).
QString otherFileSystemDir(const QString &than)
{
    struct stat a {
    }, b{};
    // Empty when either stat fails or both folders share a device; callers treat that as a reason
    // to skip.
    if (::stat(QFile::encodeName(than).constData(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev)
        return QString();
    return u"/dev/shm"_s;
}

// True when this process cannot create files in dir (not when running as root).
bool reallyUnwritable(const QString &dir)
{
    // Root can write despite the permission bits, so this tries a real file creation and deletes
    // the probe if it worked.
    QFile probe(dir + u"/probe"_s);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}
} // namespace

class TestFileTransfer : public QObject {
    Q_OBJECT
private slots:
    void storedNames_data();
    void storedNames();
    void copyNeverOverwrites();
    void extensionAndTitle_data();
    void extensionAndTitle();
    void sizeText_data();
    void sizeText();
    void resolve_data();
    void resolve();
    void copyFailures_data();
    void copyFailures();
    void moveSameFileSystem();
    void moveAcrossFileSystems();
    void undo_data();
    void undo();
    void undoMoveNeverOverwrites();
    void saveCopyReplacesOnlyOnSuccess();
    void extractedNameParts_data();
    void extractedNameParts();
    void privateDirIsOurs();
};

void TestFileTransfer::storedNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two dots") << u"deal.final.doc"_s << QStringList{u"deal.doc"_s, u"deal1.doc"_s, u"deal2.doc"_s};
    QTest::newRow("no dot") << u"readme"_s << QStringList{u"readme"_s, u"readme1"_s};
    QTest::newRow("chinese") << u"合同 A.pdf"_s << QStringList{u"合同 A.pdf"_s, u"合同 A1.pdf"_s};
    // Blanks around the name are dropped, so " deal .doc " is stored as deal.doc and then
    // deal1.doc.
    QTest::newRow("blanks at the ends") << u" deal .doc "_s << QStringList{u"deal.doc"_s, u"deal1.doc"_s};
}

void TestFileTransfer::storedNames()
{
    QFETCH(QString, fileName);
    QFETCH(QStringList, expected);
    QTemporaryDir tmp;
    const QString source = tmp.filePath(fileName);
    writeFile(source, "content");
    const QString dir = tmp.filePath(u"deep/attachment"_s); // made with its parents
    // Each round copies the same source again into dir, and expected lists the names in the order
    // they must be chosen.
    for (const QString &name : expected) {
        FileTransfer::Stored stored;
        const AttachmentResult r = FileTransfer::copyInto(source, dir, &stored);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(stored.name, name);
        QCOMPARE(stored.path, dir + u"/"_s + name);
        QCOMPARE(readFile(stored.path), QByteArray("content"));
    }
    QCOMPARE(readFile(source), QByteArray("content"));
}

void TestFileTransfer::copyNeverOverwrites()
{
    // A name taken by another file (even one created after the first
    // candidate was looked at) is skipped, never written into.
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"attachment"_s);
    QDir().mkpath(dir);
    writeFile(dir + u"/deal.doc"_s, "old");
    QVERIFY(QFile::link(tmp.filePath(u"nowhere"_s), dir + u"/deal1.doc"_s)); // a dangling link counts as taken
    QString path;
    int err = 0;
    // createFreeFile returns an open descriptor for a name it created itself, or a negative value
    // with err set. deal.doc and deal1.doc are taken, so deal2.doc is the first free name.
    const int fd = FileTransfer::createFreeFile(dir, u"deal.x.doc"_s, &path, &err);
    QVERIFY(fd >= 0);
    ::close(fd);
    QCOMPARE(path, dir + u"/deal2.doc"_s);
    QCOMPARE(readFile(dir + u"/deal.doc"_s), QByteArray("old"));
    // The dangling link must not have been followed to create its target.
    QVERIFY(!QFile::exists(tmp.filePath(u"nowhere"_s)));
}

void TestFileTransfer::extensionAndTitle_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("title");
    QTest::newRow("two dots") << u"deal.final.doc"_s << u".doc"_s << u"deal"_s;
    QTest::newRow("no dot") << u"readme"_s << QString() << u"readme"_s;
    // A name that starts with a dot is all extension and has an empty title.
    QTest::newRow("leading dot") << u".profile"_s << u".profile"_s << QString();
}

void TestFileTransfer::extensionAndTitle()
{
    QFETCH(QString, fileName);
    QFETCH(QString, extension);
    QFETCH(QString, title);
    QCOMPARE(AttachmentPaths::extension(fileName), extension);
    QCOMPARE(AttachmentPaths::title(fileName), title);
}

void TestFileTransfer::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << qint64(0) << u"0 KB"_s;
    // Bytes divide by 1024 and round half up: 511 is 0.499 and gives 0 KB, 512 is 0.5 and gives 1
    // KB, 1434 is 1.400 and gives 1 KB. Thousands are grouped with commas, so 5 GiB is 5,242,880
    // KB.
    QTest::newRow("under half") << qint64(511) << u"0 KB"_s;
    QTest::newRow("half rounds up") << qint64(512) << u"1 KB"_s;
    QTest::newRow("1.4 KB") << qint64(1434) << u"1 KB"_s;
    QTest::newRow("999 KB") << qint64(999 * 1024) << u"999 KB"_s;
    QTest::newRow("1,000 KB") << qint64(1000 * 1024) << u"1,000 KB"_s;
    QTest::newRow("500 MB") << qint64(500) * 1024 * 1024 << u"512,000 KB"_s;
    QTest::newRow("5 GB") << qint64(5) * 1024 * 1024 * 1024 << u"5,242,880 KB"_s;
}

void TestFileTransfer::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    // Digits and separators do not follow the locale.
    const QLocale before;
    // This locale uses other digits and separators, so any locale-dependent formatting would
    // change the text.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QCOMPARE(AttachmentPaths::sizeText(bytes), text);
    QLocale::setDefault(before);
}

void TestFileTransfer::resolve_data()
{
    QTest::addColumn<QString>("attName");
    QTest::addColumn<QString>("expected"); // "@" stands for the attachment folder
    // A full path is kept as is, a bare name goes under the app folder's attachment/, and
    // Windows-style or blank names resolve to empty. The last two rows show that a name with a
    // colon or backslash is still used when such a file exists in the attachment folder.
    QTest::newRow("full path") << u"/home/u/合同.doc"_s << u"/home/u/合同.doc"_s;
    QTest::newRow("file name") << u"deal1.doc"_s << u"@deal1.doc"_s;
    QTest::newRow("blanks trimmed") << u"  deal1.doc "_s << u"@deal1.doc"_s;
    QTest::newRow("drive letter") << u"C:\\docs\\a.doc"_s << QString();
    QTest::newRow("drive letter with slashes") << u"d:/docs/a.doc"_s << QString();
    QTest::newRow("backslashes") << u"\\\\server\\share\\a.doc"_s << QString();
    QTest::newRow("empty") << u"  "_s << QString();
    QTest::newRow("our copy named like a drive") << u"c:合同.doc"_s << u"@c:合同.doc"_s;
    QTest::newRow("our copy with a backslash") << u"a\\b.doc"_s << u"@a\\b.doc"_s;
}

void TestFileTransfer::resolve()
{
    QFETCH(QString, attName);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    AppEnv::setAppDir(tmp.path());
    expected.replace(u"@"_s, tmp.path() + u"/attachment/"_s);
    // Creates the two files the last rows of the table expect to find.
    for (const QString &name : {u"c:合同.doc"_s, u"a\\b.doc"_s}) {
        QDir().mkpath(tmp.path() + u"/attachment"_s);
        writeFile(tmp.path() + u"/attachment/"_s + name, "x");
    }
    QCOMPARE(AttachmentPaths::resolve(attName), expected);
}

void TestFileTransfer::copyFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("source removed after it was chosen") << u"source"_s;
    QTest::newRow("attachment folder is a file") << u"folder-file"_s;
    QTest::newRow("attachment folder not writable") << u"folder-readonly"_s;
}

void TestFileTransfer::copyFailures()
{
    QFETCH(QString, failure);
    // Each failure runs once for copy and once for move, each time with a fresh folder.
    for (const bool move : {false, true}) {
        QTemporaryDir tmp;
        const QString source = tmp.filePath(u"deal.doc"_s);
        const QString dir = tmp.filePath(u"attachment"_s);
        writeFile(source, "content");
        QString why;
        if (failure == u"source"_s) {
            QFile::remove(source);
            // The error must end with the same reason text FileTransfer gives for this errno.
            why = FileTransfer::reason(ENOENT);
        } else if (failure == u"folder-file"_s) {
            writeFile(dir, "not a folder");
        } else {
            QDir().mkpath(dir);
            // Read and enter only: no file can be created inside.
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
            if (!reallyUnwritable(dir))
                QSKIP("the folder stays writable for this user (root)");
            why = FileTransfer::reason(EACCES);
        }
        FileTransfer::Stored stored;
        const AttachmentResult r
            = move ? FileTransfer::moveInto(source, dir, &stored) : FileTransfer::copyInto(source, dir, &stored);
        QVERIFY(!r.ok());
        const QString verb = move ? u"移动"_s : u"复制"_s;
        QVERIFY2(r.error.startsWith(u"附件没有添加，文件“%1”不能%2到附件文件夹“%3”："_s.arg(source, verb, dir)),
            qPrintable(r.error));
        if (!why.isEmpty())
            QVERIFY2(r.error.endsWith(why), qPrintable(r.error));
        if (failure != u"source"_s)
            QCOMPARE(readFile(source), QByteArray("content"));
        // A failure must leave no partial file behind in the folder.
        if (QFileInfo(dir).isDir())
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 0);
        // Restores write permission so QTemporaryDir can delete the folder.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void TestFileTransfer::moveSameFileSystem()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath(u"deal.final.doc"_s);
    const QString dir = tmp.filePath(u"attachment"_s);
    writeFile(source, "content");
    QDir().mkpath(dir);
    // deal.doc is taken by other content, so the move must pick deal1.doc and leave the existing
    // file alone.
    writeFile(dir + u"/deal.doc"_s, "other");
    FileTransfer::Stored stored;
    const AttachmentResult r = FileTransfer::moveInto(source, dir, &stored);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(r.warning.isEmpty());
    QCOMPARE(stored.name, u"deal1.doc"_s);
    QVERIFY(!QFile::exists(source));
    QCOMPARE(readFile(stored.path), QByteArray("content"));
    QCOMPARE(readFile(dir + u"/deal.doc"_s), QByteArray("other"));
}

void TestFileTransfer::moveAcrossFileSystems()
{
    QTemporaryDir tmp;
    const QString other = otherFileSystemDir(tmp.path());
    if (other.isEmpty())
        QSKIP("no second file system here");
    QTemporaryDir away(other + u"/vesk-move-XXXXXX"_s);
    QVERIFY(away.isValid());
    const QString source = away.filePath(u"scan.pdf"_s);
    // Over 3 MiB of index-based bytes, so content copied between devices is checked in full, not
    // just its start.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    writeFile(source, bytes);
    const QString dir = tmp.filePath(u"attachment"_s);
    FileTransfer::Stored stored;
    AttachmentResult r = FileTransfer::moveInto(source, dir, &stored);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(readFile(stored.path), bytes);

    // The original cannot be removed: it stays and the move says so.
    writeFile(source, bytes);
    // A read-only source folder stops the source from being deleted after the copy. The move still
    // succeeds, sets originalKept and warns.
    QFile::setPermissions(away.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (reallyUnwritable(away.path())) {
        r = FileTransfer::moveInto(source, dir, &stored);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(stored.originalKept);
        QVERIFY2(
            r.warning.startsWith(u"附件已添加，但原文件“%1”没有删除，仍在原处："_s.arg(source)), qPrintable(r.warning));
        QCOMPARE(readFile(source), bytes);
        QCOMPARE(readFile(stored.path), bytes);
    }
    QFile::setPermissions(away.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileTransfer::undo_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("acrossFileSystems");
    QTest::newRow("copy") << false << false;
    QTest::newRow("move") << true << false;
    QTest::newRow("move across file systems") << true << true;
}

void TestFileTransfer::undo()
{
    QFETCH(bool, move);
    QFETCH(bool, acrossFileSystems);
    QTemporaryDir tmp;
    std::optional<QTemporaryDir> away;
    QString sourceDir = tmp.path();
    if (acrossFileSystems) {
        const QString other = otherFileSystemDir(tmp.path());
        if (other.isEmpty())
            QSKIP("no second file system here");
        away.emplace(other + u"/vesk-undo-XXXXXX"_s);
        sourceDir = away->path();
    }
    const QString source = sourceDir + u"/deal.doc"_s;
    writeFile(source, "content");
    FileTransfer::Stored stored;
    const QString dir = tmp.filePath(u"attachment"_s);
    // Undoing a copy deletes the stored file. Undoing a move, even across file systems, puts the
    // file back at the source path.
    QVERIFY((move ? FileTransfer::moveInto(source, dir, &stored) : FileTransfer::copyInto(source, dir, &stored)).ok());
    const AttachmentResult r = FileTransfer::undo(stored);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(readFile(source), QByteArray("content"));
    QVERIFY(!QFile::exists(stored.path));
}

void TestFileTransfer::undoMoveNeverOverwrites()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath(u"deal.doc"_s);
    writeFile(source, "content");
    FileTransfer::Stored stored;
    QVERIFY(FileTransfer::moveInto(source, tmp.filePath(u"attachment"_s), &stored).ok());
    // A new file now sits at the original path, so undo must fail rather than replace it, and the
    // moved file stays where it is.
    writeFile(source, "a new file took the place");
    const AttachmentResult r = FileTransfer::undo(stored);
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(u"文件“%1”没有移回原处“%2”："_s.arg(stored.path, source)), qPrintable(r.error));
    QCOMPARE(readFile(source), QByteArray("a new file took the place"));
    QCOMPARE(readFile(stored.path), QByteArray("content"));
}

void TestFileTransfer::saveCopyReplacesOnlyOnSuccess()
{
    QTemporaryDir tmp;
    const QString source = tmp.filePath(u"a.doc"_s);
    const QString target = tmp.filePath(u"out/b.doc"_s);
    writeFile(source, "new content");
    QDir().mkpath(tmp.filePath(u"out"_s));
    writeFile(target, "old");
    QVERIFY(FileTransfer::saveCopy(source, target).ok());
    QCOMPARE(readFile(target), QByteArray("new content"));

    // A writer that fails leaves the old target whole and no temporary file.
    const AttachmentResult r = FileTransfer::saveWith(target, [](QIODevice &out) {
        out.write("partial");
        return u"磁盘已满"_s;
    });
    QCOMPARE(r.error, u"保存失败，文件“%1”不能写入：磁盘已满"_s.arg(target));
    QCOMPARE(readFile(target), QByteArray("new content"));
    // Only b.doc is left in out/: the failed write left no temporary file there.
    QCOMPARE(QDir(tmp.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"b.doc"_s});

    // A missing source is reported, the target untouched.
    const AttachmentResult gone = FileTransfer::saveCopy(tmp.filePath(u"gone.doc"_s), target);
    QVERIFY(gone.error.startsWith(u"保存失败，原文件“%1”不能读取："_s.arg(tmp.filePath(u"gone.doc"_s))));
    QCOMPARE(readFile(target), QByteArray("new content"));
}

void TestFileTransfer::extractedNameParts_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("rest");
    // head is "vesk_" plus the title up to its first dot, cut to three characters, and rest
    // carries what is left. For example, "contract.v2" with ".doc" gives "vesk_con" and "v2.doc".
    // A dotless title with no extension goes wholly into rest, and slashes become underscores.
    QTest::newRow("chinese title") << u"合同"_s << u".pdf"_s << u"vesk_合同"_s << u"pdf"_s;
    QTest::newRow("long prefix cut to three") << u"contract.v2"_s << u".doc"_s << u"vesk_con"_s << u"v2.doc"_s;
    QTest::newRow("no dot") << u"readme"_s << QString() << u"vesk_"_s << u"readme"_s;
    QTest::newRow("slashes replaced") << u"a/b"_s << u".x/y"_s << u"vesk_a_b"_s << u"x_y"_s;
}

void TestFileTransfer::extractedNameParts()
{
    QFETCH(QString, title);
    QFETCH(QString, extension);
    QFETCH(QString, head);
    QFETCH(QString, rest);
    const auto parts = AttachmentPaths::extractedNameParts(title, extension);
    QCOMPARE(parts.first, head);
    QCOMPARE(parts.second, rest);
}

void TestFileTransfer::privateDirIsOurs()
{
    QTemporaryDir tmp;
    AppEnv::setTempDir(tmp.path());
    QString error;
    const QString dir = AttachmentPaths::privateDir(&error);
    QVERIFY2(!dir.isEmpty(), qPrintable(error));
    QVERIFY(dir.startsWith(tmp.path()));
    struct stat st { };
    QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);

    // Widened permissions are narrowed again; a link planted in its place is refused.
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    QCOMPARE(AttachmentPaths::privateDir(&error), dir);
    QCOMPARE(::stat(QFile::encodeName(dir).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QDir(dir).removeRecursively();
    // dir ends in a slash, which chopped(1) removes. A link put at that path and pointing
    // elsewhere must be refused with an error.
    QVERIFY(QFile::link(tmp.path(), dir.chopped(1)));
    QVERIFY(AttachmentPaths::privateDir(&error).isEmpty());
    QVERIFY2(error.startsWith(u"临时文件夹“%1”不能使用："_s.arg(dir)), qPrintable(error));
    // Clears the temporary folder override so later tests use the default.
    AppEnv::setTempDir(QString());
}

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
