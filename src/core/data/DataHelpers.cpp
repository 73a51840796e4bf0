#include "data/DataHelpers.h"

#include "app/AppState.h"

#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

bool execStatement(Db &db, const QString &sql, const QVariantList &values)
{
    bool blank = true;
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

QString newRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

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
    if (book.isAbsolute() && book.absoluteDir().exists())
        return book.absolutePath();
    return documentsDir();
}
