#pragma once
// What an attachment operation reports back: an error (the operation did
// not happen; a Chinese sentence, then the system's reason) or, on
// success, an optional warning (it happened, but something was left
// behind). Core never shows these; the GUI says them.

#include <QString>

struct AttachmentResult {
    QString error;
    QString warning;
    bool timed = false; // the error is one of the self-closing messages
    bool ok() const { return error.isEmpty(); }

    static AttachmentResult failure(const QString &message, bool timed = false) { return {message, QString(), timed}; }
};
