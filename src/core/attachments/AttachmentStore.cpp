#include "attachments/AttachmentStore.h"

#include "app/AppEnv.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/FileTransfer.h"
#include "data/BookSchema.h"
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "data/DbBlobReader.h"
#include "data/DbBlobWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kChunk = 1 << 20;

// The columns of a new row, its file (when kept in the book) streamed in after them.
const QStringList kInsertColumns = {u"AttRangeRefer"_s, u"ContID"_s, u"AttTitle"_s, u"AttExName"_s, u"AttRemark"_s,
                                    u"AttFileSize"_s, u"AttName"_s, u"AttMode"_s, u"AttCreateDate"_s};

QString shown(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

QString AttachmentStore::missingContractMessage()
{
    return u"附件没有添加，附件所属的合同已被删除。"_s;
}

qint64 AttachmentStore::maxStoredBytes() const { return m_db.maxBlobSize(); }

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
        // Content in the row: AttMode stays NULL, which every reader takes
        // as mode 3. On a file book a 3 in AttMode (after AttAttach) would
        // make SQLite build the whole file in memory. The date is the local
        // one, as every other date of the program (date('now') is UTC).
        DbBlobRow row{u"Attachment"_s, u"ID"_s, kInsertColumns,
                      {0, a.contId, a.title, AttachmentPaths::extension(fileName), a.remark,
                       AttachmentPaths::sizeText(size), attName, inBook ? QVariant() : QVariant(int(a.mode)),
                       AppEnv::today().toString(bookDateFormat)},
                      u"AttAttach"_s, inBook ? size : 0};
        qint64 id = 0;
        if (inBook) {
            // Streamed in a piece at a time: neither side holds the whole file.
            const std::unique_ptr<DbBlobWriter> writer = m_db.insertBlobRow(row);
            QByteArray buffer(kChunk, Qt::Uninitialized);
            for (qint64 offset = 0; offset < size;) {
                const qint64 got = readPiece(buffer, qMin<qint64>(kChunk, size - offset));
                if (got <= 0)
                    return AttachmentResult::failure(readError);
                writer->write(buffer.constData(), got);
                offset += got;
            }
            id = writer->finish();
        } else {
            row.columns << row.blobColumn;
            row.values << QVariant();
            QStringList marks(row.columns.size(), u"?"_s);
            m_db.exec(u"INSERT INTO Attachment(%1) VALUES(%2)"_s.arg(row.columns.join(u','), marks.join(u',')),
                      row.values);
            id = m_db.lastInsertRowId();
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
        const std::unique_ptr<DbBlobReader> blob = m_db.openBlob(u"Attachment"_s, u"ID"_s, u"AttAttach"_s, id);
        if (!blob)
            return u"这个附件已经不存在。"_s;
        // NULL, 0 or a number in AttAttach is an empty document.
        const qint64 size = blob->size();
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (qint64 offset = 0; offset < size;) {
            const qint64 n = blob->read(offset, buffer.data(), kChunk);
            if (n <= 0)
                break;
            const QString err = sink(buffer.constData(), int(n));
            if (!err.isEmpty())
                return err;
            offset += n;
        }
        return QString();
    } catch (const RowGoneError &) {
        return u"这个附件已经不存在。"_s;
    } catch (const DbError &e) {
        return e.message();
    }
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
