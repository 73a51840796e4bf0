#include "attachments/AttachmentStore.h"

#include "app/AppEnv.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/FileTransfer.h"
#include "data/BookSchema.h"
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "data/PgConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kChunk = 1 << 20;

const QString kInsertSql
    = u"INSERT INTO Attachment(AttRangeRefer,ContID,AttTitle,AttExName,AttRemark,AttFileSize,AttName,AttMode,"
      "AttCreateDate,AttAttach) VALUES(0,?,?,?,?,?,?,?,?,?)"_s;

// A server book's content row: made by COPY with its content, then filled in.
const QString kServerFillSql
    = u"UPDATE Attachment SET AttRangeRefer = 0, ContID = ?, AttTitle = ?, AttExName = ?, AttRemark = ?, "
      "AttFileSize = ?, AttName = ?, AttMode = ?, AttCreateDate = ? WHERE ID = ?"_s;

// bytea holds at most 1 GB; COPY sends it as hex, twice the size.
constexpr qint64 kServerMaxBytes = (qint64(1) << 29) - (1 << 20);

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

// Closes an incremental BLOB handle on every path out.
class BlobHandle {
public:
    ~BlobHandle()
    {
        if (blob)
            sqlite3_blob_close(blob);
    }
    sqlite3_blob *blob = nullptr;
};
} // namespace

QString AttachmentStore::missingContractMessage()
{
    return u"附件没有添加，附件所属的合同已被删除。"_s;
}

qint64 AttachmentStore::maxStoredBytes() const
{
    if (m_db.isServer())
        return kServerMaxBytes;
    return m_db.handle() ? sqlite3_limit(m_db.handle(), SQLITE_LIMIT_LENGTH, -1) : 0;
}

AttachmentResult AttachmentStore::add(const NewAttachment &a, qint64 *newId)
{
    const QString source = QFileInfo(a.path).absoluteFilePath();
    const QString dir = AttachmentPaths::attachmentDir();
    switch (a.mode) {
    case AttachmentMode::KeepInPlace:
        if (!QFileInfo(source).isFile())
            return AttachmentResult::failure(
                u"附件没有添加，文件“%1”不能读取：%2"_s.arg(shown(source), FileTransfer::reason(ENOENT)));
        return insertRow(a, source, source, newId);
    case AttachmentMode::InBook:
        return insertRow(a, QString(), source, newId);
    case AttachmentMode::Copy:
    case AttachmentMode::Move: {
        FileTransfer::Stored stored;
        const AttachmentResult moved = a.mode == AttachmentMode::Copy ? FileTransfer::copyInto(source, dir, &stored)
                                                                      : FileTransfer::moveInto(source, dir, &stored);
        if (!moved.ok())
            return moved;
        AttachmentResult inserted = insertRow(a, stored.name, stored.path, newId);
        if (!inserted.ok()) {
            const AttachmentResult undone = FileTransfer::undo(stored);
            if (!undone.ok())
                inserted.error += u"\n"_s + undone.error;
            return inserted;
        }
        inserted.warning = moved.warning;
        return inserted;
    }
    }
    return AttachmentResult::failure(u"附件没有添加：未知的保存方式。"_s);
}

AttachmentResult AttachmentStore::insertRow(
    const NewAttachment &a, const QString &attName, const QString &source, qint64 *newId)
{
    const QString fileName = QFileInfo(a.path).fileName();
    const bool inBook = a.mode == AttachmentMode::InBook;

    QFile file(source);
    qint64 size = 0;
    if (inBook) {
        if (!file.open(QIODevice::ReadOnly))
            return AttachmentResult::failure(
                u"附件没有添加，文件“%1”不能读取：%2"_s.arg(shown(source), file.errorString()));
        size = file.size();
        if (size > maxStoredBytes())
            return AttachmentResult::failure(
                u"附件没有添加，文件“%1”有 %2，超过了数据库中一个附件能保存的最大值 %3。请选择其他保存方式。"_s.arg(
                    shown(source), AttachmentPaths::sizeText(size), AttachmentPaths::sizeText(maxStoredBytes())));
    } else {
        size = QFileInfo(source).size();
    }

    // Reads the next piece of the file; false (with the message) when it fails or shrank.
    QString readError;
    const auto readPiece = [&](QByteArray &buffer, qint64 want) {
        const qint64 got = file.read(buffer.data(), want);
        if (got <= 0)
            readError = u"附件没有添加，文件“%1”在读取时出错或被改变：%2"_s.arg(
                shown(source), got < 0 ? file.errorString() : FileTransfer::reason(EIO));
        return got;
    };

    try {
        Transaction tx(m_db);
        // Held until the commit: a contract deleted meanwhile takes the row with it or refuses it.
        if (!lockContract(m_db, a.contId))
            return AttachmentResult::failure(missingContractMessage());
        // A server book streams the content in with COPY (the row is made
        // there), so neither side holds the whole file.
        const bool copied = inBook && m_db.isServer();
        qint64 id = 0;
        if (copied) {
            id = m_db.scalar(u"SELECT nextval(pg_get_serial_sequence('attachment', 'id'))"_s).toLongLong();
            PgCopyIn copy(*m_db.server(), u"COPY Attachment (ID, AttAttach) FROM STDIN"_s);
            copy.write(QByteArray::number(id) + "\t\\\\x");
            QByteArray buffer(kChunk, Qt::Uninitialized);
            for (qint64 offset = 0; offset < size;) {
                const qint64 got = readPiece(buffer, qMin<qint64>(kChunk, size - offset));
                if (got <= 0)
                    return AttachmentResult::failure(readError);
                copy.write(QByteArray::fromRawData(buffer.constData(), got).toHex());
                offset += got;
            }
            copy.write("\n");
            copy.finish();
        }
        Stmt insert(m_db, copied ? kServerFillSql : kInsertSql);
        insert.bind(1, a.contId)
            .bind(2, a.title)
            .bind(3, AttachmentPaths::extension(fileName))
            .bind(4, a.remark)
            .bind(5, AttachmentPaths::sizeText(size))
            .bind(6, attName);
        // Content in the row: AttMode stays NULL, which every reader takes
        // as mode 3. SQLite keeps a zeroblob unexpanded only when no later
        // column of the record holds data bytes, and a 3 in AttMode (after
        // AttAttach) would take one: the whole file would be built in memory.
        if (inBook)
            insert.bindNull(7);
        else
            insert.bind(7, int(a.mode));
        // The local date, as every other date of the program (date('now') is UTC).
        insert.bind(8, AppEnv::today().toString(bookDateFormat));
        if (copied) {
            insert.bind(9, id);
        } else if (inBook) {
            const int rc = sqlite3_bind_zeroblob64(insert.handle(), 9, sqlite3_uint64(size));
            if (rc != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
        } else {
            insert.bindNull(9);
        }
        insert.exec();
        if (!copied)
            id = m_db.lastInsertRowId();

        if (inBook && !copied && size > 0) {
            BlobHandle h;
            int rc = sqlite3_blob_open(m_db.handle(), "main", "Attachment", "AttAttach", id, 1, &h.blob);
            if (rc != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), rc);
            QByteArray buffer(kChunk, Qt::Uninitialized);
            for (qint64 offset = 0; offset < size;) {
                const qint64 got = readPiece(buffer, qMin<qint64>(kChunk, size - offset));
                if (got <= 0)
                    return AttachmentResult::failure(readError);
                rc = sqlite3_blob_write(h.blob, buffer.constData(), int(got), int(offset));
                if (rc != SQLITE_OK)
                    throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), rc);
                offset += got;
            }
            rc = sqlite3_blob_close(h.blob);
            h.blob = nullptr;
            if (rc != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), rc);
        }
        tx.commit();
        if (newId)
            *newId = id;
        return {};
    } catch (const DbError &e) {
        return AttachmentResult::failure(u"附件没有添加，数据库写入失败：%1"_s.arg(e.message()));
    }
}

std::optional<AttachmentRecord> AttachmentStore::load(qint64 id)
{
    // The version comes with the row, so it is the version of these values.
    Stmt st(m_db,
        u"SELECT ID, ContID, AttTitle, AttExName, AttRemark, AttFileSize, AttName, AttMode%1 "
        "FROM Attachment WHERE ID = ?"_s.arg(versionSelect(m_db)));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    AttachmentRecord r;
    r.id = st.int64(0);
    r.contId = st.text(1);
    r.title = st.text(2);
    r.exName = st.text(3);
    r.remark = st.text(4);
    r.fileSize = st.text(5);
    r.name = st.text(6);
    if (!st.isNull(7))
        r.mode = st.integer(7);
    r.version = versionAt(st, 8);
    return r;
}

QString AttachmentStore::changedMeanwhileMessage()
{
    return u"附件没有保存：在您打开之后，其他用户已经修改了这个附件。"_s;
}

AttachmentResult AttachmentStore::updateText(qint64 id, const QString &title, const QString &remark,
                                             const RowVersion &version)
{
    try {
        if (!writeOverVersion<AttachmentRecord>(m_db, u"UPDATE Attachment SET AttTitle = ?, AttRemark = ? WHERE (ID = ?%1)"_s,
                                                {title, remark, id}, version, changedMeanwhileMessage(),
                                                [&] { return load(id); }))
            return AttachmentResult::failure(u"附件没有保存：这个附件已经不存在。"_s);
        return {};
    } catch (const ChangedMeanwhileError<AttachmentRecord> &) {
        throw; // the caller shows the row as stored now
    } catch (const DbError &e) {
        return AttachmentResult::failure(u"附件没有保存：%1"_s.arg(e.message()));
    }
}

AttachmentResult AttachmentStore::remove(const QList<qint64> &ids)
{
    try {
        Transaction tx(m_db);
        Stmt del(m_db, u"DELETE FROM Attachment WHERE ID = ?"_s);
        for (const qint64 id : ids) {
            del.reset();
            del.bind(1, id);
            del.exec();
        }
        tx.commit();
        return {};
    } catch (const DbError &e) {
        return AttachmentResult::failure(u"附件没有删除：%1"_s.arg(e.message()));
    }
}

QString AttachmentStore::readContent(qint64 id, const std::function<QString(const char *, int)> &sink)
{
    try {
        if (m_db.isServer())
            return readServerContent(id, sink);
        // NULL, 0 or a number in AttAttach is an empty document.
        const QVariant kind = m_db.scalar(u"SELECT typeof(AttAttach) FROM Attachment WHERE ID = ?"_s, {id});
        if (!kind.isValid())
            return u"这个附件已经不存在。"_s;
        const QString type = kind.toString();
        if (type != u"blob"_s && type != u"text"_s)
            return QString();
        BlobHandle h;
        int rc = sqlite3_blob_open(m_db.handle(), "main", "Attachment", "AttAttach", id, 0, &h.blob);
        if (rc != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(m_db.handle()));
        const int size = sqlite3_blob_bytes(h.blob);
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (int offset = 0; offset < size;) {
            const int n = qMin(kChunk, size - offset);
            rc = sqlite3_blob_read(h.blob, buffer.data(), n, offset);
            if (rc != SQLITE_OK)
                return QString::fromUtf8(sqlite3_errmsg(m_db.handle()));
            const QString err = sink(buffer.constData(), n);
            if (!err.isEmpty())
                return err;
            offset += n;
        }
        return QString();
    } catch (const DbError &e) {
        return e.message();
    }
}

QString AttachmentStore::readServerContent(qint64 id, const std::function<QString(const char *, int)> &sink)
{
    // Read a piece at a time, so a large document never sits whole in memory.
    const QVariant size = m_db.scalar(u"SELECT ifnull(octet_length(AttAttach), 0) FROM Attachment WHERE ID = ?"_s, {id});
    if (!size.isValid())
        return u"这个附件已经不存在。"_s;
    const qint64 total = size.toLongLong();
    Stmt piece(m_db, u"SELECT substring(AttAttach FROM ?::integer FOR ?::integer) FROM Attachment WHERE ID = ?"_s);
    for (qint64 offset = 0; offset < total;) {
        piece.reset();
        piece.bind(1, offset + 1).bind(2, qint64(kChunk)).bind(3, id);
        if (!piece.step())
            return u"这个附件已经不存在。"_s;
        const QByteArray bytes = piece.blob(0);
        if (bytes.isEmpty())
            break;
        const QString err = sink(bytes.constData(), int(bytes.size()));
        if (!err.isEmpty())
            return err;
        offset += bytes.size();
    }
    return QString();
}

AttachmentResult AttachmentStore::fileToOpen(const AttachmentRecord &record, QString *path)
{
    if (record.storedInBook())
        return extract(record, path);
    if (record.name.trimmed().isEmpty())
        return AttachmentResult::failure(u"打开失败，当前文件名为空。"_s, true);
    const QString file = AttachmentPaths::resolve(record.name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return AttachmentResult::failure(u"打开失败，文件不存在。"_s, true);
    *path = file;
    return {};
}

AttachmentResult AttachmentStore::extract(const AttachmentRecord &record, QString *path)
{
    QString error;
    const QString dir = AttachmentPaths::privateDir(&error);
    if (dir.isEmpty())
        return AttachmentResult::failure(u"打开失败，%1"_s.arg(error));
    const auto [head, rest] = AttachmentPaths::extractedNameParts(record.title, record.exName);
    const QString tail = rest.isEmpty() ? QString() : u"."_s + rest;

    QString target;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 1000; ++attempt) {
        const quint32 unique
            = attempt < 100 ? QRandomGenerator::global()->bounded(0x10000u) : QRandomGenerator::global()->generate();
        target = dir + head + QString::number(unique, 16).toUpper() + tail;
        fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return AttachmentResult::failure(
            u"打开失败，临时文件“%1”不能建立：%2"_s.arg(shown(target), FileTransfer::reason(errno)));

    QString err = readContent(record.id, [fd](const char *data, int len) -> QString {
        for (int done = 0; done < len;) {
            const ssize_t w = ::write(fd, data + done, size_t(len - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return FileTransfer::reason(errno);
            }
            done += int(w);
        }
        return QString();
    });
    if (::close(fd) != 0 && err.isEmpty())
        err = FileTransfer::reason(errno);
    if (!err.isEmpty()) {
        ::unlink(QFile::encodeName(target).constData());
        return AttachmentResult::failure(u"打开失败，附件不能写入临时文件“%1”：%2"_s.arg(shown(target), err));
    }
    *path = target;
    return {};
}

AttachmentResult AttachmentStore::saveAs(const AttachmentRecord &record, const QString &target)
{
    if (record.storedInBook())
        return FileTransfer::saveWith(target, [&](QIODevice &out) {
            return readContent(record.id, [&out](const char *data, int len) -> QString {
                return out.write(data, len) == len ? QString() : out.errorString();
            });
        });
    if (record.name.trimmed().isEmpty())
        return AttachmentResult::failure(u"保存失败，当前文件名为空。"_s, true);
    const QString file = AttachmentPaths::resolve(record.name);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return AttachmentResult::failure(u"保存失败，原文件不存在。"_s, true);
    return FileTransfer::saveCopy(file, target);
}
