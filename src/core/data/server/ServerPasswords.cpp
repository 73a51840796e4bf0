/*
 * Keeps passwords in one process-wide hash keyed by the exact conninfo text, with a mutex around
 * every read and write.
 */
#include "data/server/ServerPasswords.h"

#include <QHash>
#include <QMutex>

namespace {
QMutex passwordsLock;
QHash<QString, QString> &passwords()
{
    static QHash<QString, QString> map;
    return map;
}
} // namespace

void ServerPasswords::remember(const QString &conninfo, const QString &password)
{
    QMutexLocker lock(&passwordsLock);
    // Removing the entry makes remembered return an empty QString, as for an unknown conninfo.
    if (password.isEmpty())
        passwords().remove(conninfo);
    else
        passwords().insert(conninfo, password);
}

QString ServerPasswords::remembered(const QString &conninfo)
{
    QMutexLocker lock(&passwordsLock);
    return passwords().value(conninfo);
}
