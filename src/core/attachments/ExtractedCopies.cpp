#include "attachments/ExtractedCopies.h"

#include <QFile>

namespace {
QStringList &copies()
{
    static QStringList list;
    return list;
}
} // namespace

void ExtractedCopies::add(const QString &path)
{
    if (!copies().contains(path))
        copies() << path;
}

QStringList ExtractedCopies::paths() { return copies(); }

QStringList ExtractedCopies::removeAll()
{
    QStringList left;
    for (const QString &path : std::as_const(copies()))
        if (QFile::exists(path) && !QFile::remove(path))
            left << path;
    copies().clear();
    return left;
}
