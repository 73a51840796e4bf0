// Attachments of big files: a 100 MB file of random bytes made in the
// bench's temporary folder.
//   attach_blob         adding it in mode 3 (stored in the book); floor: the
//                       sqlite3 shell's INSERT ... readfile() into the same empty book
//   attach_blob_memory  peak resident growth while adding it; floor: 16 MB
//   extract_blob        opening it (the extracted copy written); floor: the
//                       shell's SELECT writefile()
//   attach_copy         adding it in mode 1 (copied into the attachment
//                       folder); floor: cp of the same file

#include "BenchUtil.h"

#include "app/AppEnv.h"
#include "attachments/AttachmentStore.h"
#include "data/Db.h"
#include "data/books/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kFileBytes = 100LL * 1024 * 1024;
const QString kContId = u"00000000-0000-0000-0000-000000000001"_s;

void makeRandomFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        bench::fail(u"cannot write "_s + path);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < kFileBytes; done += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (f.write(chunk) != chunk.size())
            bench::fail(u"cannot write "_s + path);
    }
}

// A fresh empty book at path.
void makeBook(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + u"-journal"_s);
    Db db;
    db.open(path, Db::Mode::ReadWriteCreate);
    createSchema(db);
}

void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString base = qEnvironmentVariableIsSet("VESK_BENCH_BOOK")
        ? QFileInfo(qEnvironmentVariable("VESK_BENCH_BOOK")).path()
        : QDir::tempPath();
    QTemporaryDir work(base + u"/attach-XXXXXX"_s);
    if (!work.isValid())
        bench::fail(u"no temporary folder"_s);
    AppEnv::setAppDir(work.filePath(u"appdir"_s));
    AppEnv::setTempDir(work.filePath(u"tmp"_s));
    const QString source = work.filePath(u"scan.pdf"_s);
    makeRandomFile(source);
    const QString book = work.filePath(u"attach.vsk"_s);

    // attach_blob_memory first, in a process that has not yet touched a big buffer.
    {
        makeBook(book);
        Db db;
        db.open(book);
        bench::trimMemory();
        resetPeak();
        const double before = bench::rssMB();
        const AttachmentResult r
            = AttachmentStore(db).add({kContId, source, u"scan"_s, QString(), AttachmentMode::InBook});
        if (!r.ok())
            bench::fail(r.error);
        bench::printMemory(u"attach_blob_memory"_s, bench::peakRssMB() - before, 16.0);
    }

    // attach_blob.
    {
        Db db;
        const double ours = bench::bestOf3(
            [&] {
                const AttachmentResult r
                    = AttachmentStore(db).add({kContId, source, u"scan"_s, QString(), AttachmentMode::InBook});
                if (!r.ok())
                    bench::fail(r.error);
            },
            [&] {
                db.close();
                makeBook(book);
                db.open(book);
            });
        double floor = 1e300;
        for (int i = 0; i < 3; ++i) {
            makeBook(book);
            floor = std::min(floor,
                bench::processSeconds({u"sqlite3"_s, u"-batch"_s, book,
                    u"INSERT INTO Attachment(ContID, AttAttach) VALUES('%1', "
                    "readfile('%2'));"_s.arg(kContId, source)}));
        }
        bench::printTime(u"attach_blob"_s, ours, floor);
    }

    // extract_blob: the book now holds the shell's row; add ours and open it.
    {
        makeBook(book);
        Db db;
        db.open(book);
        qint64 id = 0;
        if (!AttachmentStore(db).add({kContId, source, u"scan"_s, QString(), AttachmentMode::InBook}, &id).ok())
            bench::fail(u"cannot add"_s);
        const auto record = AttachmentStore(db).load(id);
        QString extracted;
        const double ours = bench::bestOf3(
            [&] {
                if (!AttachmentStore(db).fileToOpen(*record, &extracted).ok())
                    bench::fail(u"cannot extract"_s);
            },
            [&] {
                if (!extracted.isEmpty())
                    QFile::remove(extracted);
            });
        QFile::remove(extracted);
        db.close();
        const QString out = work.filePath(u"shell-out.pdf"_s);
        const double floor = bench::shellSeconds(
            book, u"SELECT writefile('%1', AttAttach) FROM Attachment WHERE ID = %2;"_s.arg(out).arg(id));
        bench::printTime(u"extract_blob"_s, ours, floor);
    }

    // attach_copy.
    {
        makeBook(book);
        Db db;
        db.open(book);
        const QString dir = AppEnv::appDir() + u"attachment"_s;
        const double ours = bench::bestOf3(
            [&] {
                const AttachmentResult r
                    = AttachmentStore(db).add({kContId, source, u"scan"_s, QString(), AttachmentMode::Copy});
                if (!r.ok())
                    bench::fail(r.error);
            },
            [&] {
                QDir(dir).removeRecursively();
                db.exec(u"DELETE FROM Attachment"_s);
            });
        const QString target = work.filePath(u"cp-copy.pdf"_s);
        double floor = 1e300;
        for (int i = 0; i < 3; ++i) {
            QFile::remove(target);
            floor = std::min(floor, bench::processSeconds({u"cp"_s, source, target}));
        }
        bench::printTime(u"attach_copy"_s, ours, floor);
    }
    return 0;
}
