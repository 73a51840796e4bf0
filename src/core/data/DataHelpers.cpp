#include "data/DataHelpers.h"

#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

bool ExecStatement(Db &db, const QString &sql, const QVariantList &values)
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

QString NewRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

QString FileBaseName(const QString &fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

bool DirExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString DocumentsDir()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        return QString();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        return QString();
    return QDir::cleanPath(dir);
}

QString RemoveDots(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('.'));
    return out;
}
