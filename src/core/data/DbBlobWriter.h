#pragma once
// A new row whose file is written a piece at a time (the blob stream in):
// the other values go in first, the file's bytes follow in order, and
// finish() completes the row. Destroyed unfinished (a failure on the way),
// the row is not made; the caller's transaction rolls back the rest.

#include <QByteArray>

class DbBlobWriter {
public:
    virtual ~DbBlobWriter() = default;
    // The next bytes of the file, in order. Throws DbError.
    virtual void write(const char *data, qint64 len) = 0;
    // Completes the row once all the bytes announced are written; its key.
    // Throws DbError.
    virtual qint64 finish() = 0;
};
