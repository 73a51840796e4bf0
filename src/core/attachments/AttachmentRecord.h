#pragma once
// One row of Attachment as the commands need it (the stored bytes stay in
// the book). Thread-safety: a plain value.

#include "attachments/AttachmentMode.h"
#include "data/RowVersion.h"

#include <QString>
#include <optional>

struct AttachmentRecord {
    qint64 id = 0;
    QString contId;
    QString title;           // AttTitle
    QString exName;          // AttExName
    QString remark;          // AttRemark
    QString fileSize;        // AttFileSize
    QString name;            // AttName
    std::optional<int> mode; // AttMode; NULL in books of old versions
    RowVersion version = {}; // the row's version on a server book

    // A NULL mode means the bytes are in the row, as mode 3.
    bool storedInBook() const { return !mode || *mode == int(AttachmentMode::InBook); }
};

// What the attachment dialog hands over when adding.
struct NewAttachment {
    QString contId;
    QString path; // the chosen file
    QString title;
    QString remark;
    AttachmentMode mode = kDefaultAttachmentMode;
};
