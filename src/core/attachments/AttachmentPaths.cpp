#include "attachments/AttachmentPaths.h"

#include "app/AppEnv.h"
#include "data/DataHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A file name holds at most 255 bytes; leave room for "vesk_", the
// unique part and the dot.
constexpr qsizetype kMaxSuffixBytes = 200;

QString safeNamePart(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QChar(0), QLatin1Char('_'));
    return text;
}
} // namespace

QString AttachmentPaths::attachmentDir() { return AppEnv::appDir() + u"attachment/"_s; }

QString AttachmentPaths::resolve(const QString &attName)
{
    static const QRegularExpression drive(u"^\\s*[A-Za-z]:"_s);
    if (attName.trimmed().isEmpty())
        return QString();
    if (attName.contains(QLatin1Char('\\')) || drive.match(attName).hasMatch()) {
        // Legal in a file name here, so a copy of ours may carry it.
        const QString ours = attachmentDir() + attName.trimmed();
        return !attName.contains(QLatin1Char('/')) && QFileInfo(ours).isFile() ? ours : QString();
    }
    const auto place = [](const QString &name) { return QDir::isAbsolutePath(name) ? name : attachmentDir() + name; };
    const QString exact = place(attName);
    if (exact != place(attName.trimmed()) && QFileInfo::exists(exact))
        return exact;
    return place(attName.trimmed());
}

QString AttachmentPaths::extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString AttachmentPaths::title(const QString &fileName) { return fileBaseName(fileName); }

QString AttachmentPaths::sizeText(qint64 bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Half a kilobyte and more rounds up.
    const QString digits = QString::number((bytes + 512) / 1024);
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out + u" KB"_s;
}

QString AttachmentPaths::fileSizeText(const QString &path)
{
    const QFileInfo info(path);
    return sizeText(info.isFile() ? info.size() : 0);
}

QString AttachmentPaths::privateDir(QString *error)
{
    const QString dir = AppEnv::tempDir() + u"veskcont-%1/"_s.arg(geteuid());
    const auto fail = [&](int err) {
        if (error)
            *error = u"临时文件夹“%1”不能使用：%2"_s.arg(
                QDir::toNativeSeparators(dir), QString::fromLocal8Bit(strerror(err)));
        return QString();
    };
    if (!QDir().mkpath(AppEnv::tempDir()))
        return fail(errno ? errno : EACCES);
    const QByteArray native = QFile::encodeName(dir.chopped(1));
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(errno);
    // Someone else's folder or a link planted under that name is never used.
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0)
        return fail(errno);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return fail(EPERM);
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fail(errno);
    return dir;
}

std::pair<QString, QString> AttachmentPaths::extractedNameParts(const QString &title, const QString &extension)
{
    const QString text = title + extension;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString prefix = dot < 0 ? QString() : text.left(dot);
    QString rest = dot < 0 ? text : text.mid(dot + 1);
    rest = safeNamePart(rest.trimmed());
    while (rest.toUtf8().size() > kMaxSuffixBytes)
        rest.remove(0, 1);
    const QString head = safeNamePart(prefix.left(3).trimmed());
    return {u"vesk_"_s + head, rest};
}
