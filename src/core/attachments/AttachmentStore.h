#pragma once
// Attachment rows and their content: adding under the four storage modes,
// reading a row, changing its title and remark, removing rows, and
// getting at the document (the file, or the bytes stored in the row,
// streamed in chunks both ways so a file larger than memory fits).
//
// Every failure comes back as an AttachmentResult; nothing is shown here.
// Thread-safety: the thread of the Db.

#include "attachments/AttachmentRecord.h"
#include "attachments/AttachmentResult.h"

#include <QList>
#include <functional>
#include <optional>

class Db;

class AttachmentStore {
public:
    explicit AttachmentStore(Db &db) : m_db(db) { }

    // The file operation of the mode, then the row, in that order: when
    // the file operation fails no row is written; when the row cannot be
    // written the copy is removed again or the moved file goes back.
    AttachmentResult add(const NewAttachment &attachment, qint64 *newId = nullptr);

    // The row, or nullopt when there is none. Throws DbError.
    std::optional<AttachmentRecord> load(qint64 id);

    // Changes title and remark only. With the version the row was read at
    // (load() gives it on a server book), written only over that version:
    // when another user changed the row since, nothing is written and
    // ChangedMeanwhileError<AttachmentRecord> is thrown with the row as
    // stored now.
    AttachmentResult updateText(qint64 id, const QString &title, const QString &remark,
                                const RowVersion &version = {});
    static QString changedMeanwhileMessage();
    // Removes the rows in one transaction; files on disk stay.
    AttachmentResult remove(const QList<qint64> &ids);

    // The document to open: for modes 0-2 the resolved file; for mode 3
    // (and NULL) a new private extracted copy. Errors carry the timed flag
    // of the message the user gets.
    AttachmentResult fileToOpen(const AttachmentRecord &record, QString *path);
    // Writes the document to target (through a temporary file beside it).
    AttachmentResult saveAs(const AttachmentRecord &record, const QString &target);

    // Why a row was not added: its contract is gone.
    static QString missingContractMessage();

    // The largest content that fits in one row (SQLite's length limit).
    qint64 maxStoredBytes() const;

private:
    // Streams the row's bytes to sink (data, length) -> error text.
    QString readContent(qint64 id, const std::function<QString(const char *, int)> &sink);
    // source: where the content is now (the stored copy in modes 1-2).
    AttachmentResult insertRow(const NewAttachment &a, const QString &attName, const QString &source, qint64 *newId);
    AttachmentResult extract(const AttachmentRecord &record, QString *path);

    Db &m_db;
};
