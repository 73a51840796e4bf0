#pragma once
// Tells when another running copy of the program has the same book open:
// a lock file in the user's runtime folder, named after the book's path.
// The lock of a copy that died is taken over.
//
// Thread-safety: GUI thread only.

#include <QString>
#include <memory>

class QLockFile;

class BookLock {
public:
    BookLock();
    ~BookLock();
    BookLock(const BookLock &) = delete;
    BookLock &operator=(const BookLock &) = delete;

    // Drops any lock held, then locks `bookPath`. False when another
    // running copy holds it (the book is used all the same).
    bool acquire(const QString &bookPath);
    void release();
    bool isHeld() const;

    // The lock file of a book: one per canonical path.
    static QString lockPathFor(const QString &bookPath);

private:
    std::unique_ptr<QLockFile> m_lock;
};
