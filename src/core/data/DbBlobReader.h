#pragma once
// A stored file read a piece at a time (the blob stream out): a large
// document never sits whole in memory.

#include "data/StorageClass.h"

class DbBlobReader {
public:
    virtual ~DbBlobReader() = default;
    // What the value is: Blob, or what else a book holds in its place
    // (Text from an older writer, Null, a number).
    virtual StorageClass storedAs() const = 0;
    // Bytes in all; 0 for a NULL, a number or an empty value.
    virtual qint64 size() const = 0;
    // Reads up to `max` bytes at `offset` into `buffer`; how many were read
    // (0 at the end). Throws DbError.
    virtual qint64 read(qint64 offset, char *buffer, qint64 max) = 0;
};
