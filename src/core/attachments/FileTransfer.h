#pragma once
// Moving document files without ever losing one: copies and moves into
// the attachment folder under a free stored name, undoing them, and
// saving a copy elsewhere through a temporary file beside the target.
//
// Stored name: base (the name up to its first dot) + extension (from the
// last dot); while taken, base + 1, 2, ... + extension. The free name is
// created in the same step as it is chosen (O_EXCL), so two adds of one
// name never share a file and nothing is overwritten.
//
// Thread-safety: no shared state; any thread.

#include "attachments/AttachmentResult.h"

#include <QSaveFile>
#include <QString>

class FileTransfer {
public:
    // What a copy or move into the attachment folder did, for undo.
    struct Stored {
        QString source;            // the chosen file
        QString path;              // the stored file
        QString name;              // its file name (AttName)
        bool moved = false;        // mode 2: the source was taken away
        bool originalKept = false; // mode 2 across file systems: the source could not be removed
    };

    // The stored name for a file name, with counter n (0 = none).
    static QString storedName(const QString &fileName, int n);
    // Creates the first free stored name for fileName in dir (made with
    // its parents when missing), empty, mode 0600. Returns the open
    // descriptor and sets *path; -1 with *err (errno) on failure.
    static int createFreeFile(const QString &dir, const QString &fileName, QString *path, int *err);

    // Mode 1: copies source into dir. Nothing is left behind on failure.
    static AttachmentResult copyInto(const QString &source, const QString &dir, Stored *stored);
    // Mode 2: renames source into dir on one file system; otherwise
    // copies, flushes, compares sizes and removes the source. When the
    // source cannot be removed it stays, with a warning.
    static AttachmentResult moveInto(const QString &source, const QString &dir, Stored *stored);
    // Takes back a copy or move: removes the copy, or puts the moved
    // file back at its source path (never over another file).
    static AttachmentResult undo(const Stored &stored);

    // Saves the bytes of source (a file) or of the writer into target
    // through a temporary file beside it, renamed over it only when
    // everything was written. A failure leaves any old target whole.
    static AttachmentResult saveCopy(const QString &source, const QString &target);
    // writer(device) writes the content and returns an error text or empty.
    template <typename Writer> static AttachmentResult saveWith(const QString &target, Writer &&writer);

    // The system's reason for errno.
    static QString reason(int err);

private:
    static AttachmentResult commitSave(const QString &target, QSaveFile &file, const QString &writeError);
};

template <typename Writer> AttachmentResult FileTransfer::saveWith(const QString &target, Writer &&writer)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return commitSave(target, file, file.errorString());
    return commitSave(target, file, writer(file));
}
