/*
 * Keeps at most one QLockFile for each BookLock, placed in the runtime folder (or the temp folder
 * when there is none) under a name taken from a hash of the book's canonical path. Two spellings
 * of one file therefore share a lock. acquire always releases first, then tries once without
 * waiting.
 */
#include "data/books/BookLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

BookLock::BookLock() = default;
BookLock::~BookLock() = default;

QString BookLock::lockPathFor(const QString &bookPath)
{
    const QFileInfo fi(bookPath);
    // A path that does not exist yet has no canonical form, so its absolute path is hashed
    // instead.
    const QString canonical = fi.canonicalFilePath().isEmpty() ? fi.absoluteFilePath() : fi.canonicalFilePath();
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QByteArray key = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return dir + u"/veskcont-"_s + QString::fromLatin1(key.left(16)) + u".lock"_s;
}

bool BookLock::acquire(const QString &bookPath)
{
    release();
    auto lock = std::make_unique<QLockFile>(lockPathFor(bookPath));
    // A lock whose process is gone counts as stale at once; a live one never does.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void BookLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool BookLock::isHeld() const { return m_lock && m_lock->isLocked(); }
