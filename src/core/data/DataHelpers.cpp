/*
 * Small stateless helpers for statements, row locks, random record IDs, file names and start
 * folders. dialogFolder builds on documentsDir and reads the open book's path from appState.
 */
#include "data/DataHelpers.h"

#include "app/AppState.h"

#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QUuid>

bool lockContract(Db &db, const QString &contractId)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Contract WHERE (ID = ?)") + db.rowLockClause(RowLock::KeyShare),
                     {contractId})
        .isValid();
}

bool execStatement(Db &db, const QString &sql, const QVariantList &values)
{
    bool blank = true;
    // Any character above U+0020 counts as content, so text made only of spaces, tabs, newlines or
    // other control characters is never sent to the database.
    for (const QChar c : sql) {
        if (c.unicode() > u' ') {
            blank = false;
            break;
        }
    }
    if (blank)
        return false;
    try {
        db.exec(sql, values);
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QString newRecordId()
{
    // A random (version 4) UUID as QUuid::createUuid() makes one, but from the
    // global generator: createUuid() asks the system for every one, which an
    // import of many thousand contracts feels.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char *>(words), sizeof words);
    // Sets the high nibble of byte 6 to 4 (version 4) and the top two bits of byte 8 to binary 10
    // (the RFC 4122 variant), as createUuid does.
    bytes[6] = char((bytes.at(6) & 0x0F) | 0x40);
    bytes[8] = char((bytes.at(8) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

QString fileBaseName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

bool dirExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString documentsDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        return QString();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        return QString();
    return QDir::cleanPath(dir);
}

QString removeDots(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('.'));
    return out;
}

QString dialogFolder()
{
    const QFileInfo book(appState().currentFile);
    // A relative path, or one whose folder no longer exists, falls back to the documents folder.
    if (book.isAbsolute() && book.absoluteDir().exists())
        return book.absolutePath();
    return documentsDir();
}
