/*
 * Builds the form body for the update request from name=value pairs, each joined with '&' and
 * percent-encoded. The fields are the program name, the version, the first non-virtual disk's
 * model read from a sysfs block folder, and an OS text. The OS text combines the os-release
 * PRETTY_NAME, the CPU word size and the kernel version.
 */
#include "update/UpdateQuery.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
void append(QByteArray &body, const char *name, const QString &value)
{
    // Values go encoded: the system text has blanks and the disk model may
    // hold '&' or '='.
    body += '&';
    body += name;
    body += '=';
    body += QUrl::toPercentEncoding(value);
}

bool isVirtualDisk(const QString &name)
{
    // Not physical disks: loop, RAM, compressed RAM, optical, mapped, RAID.
    for (const QString &prefix : {u"loop"_s, u"ram"_s, u"zram"_s, u"sr"_s, u"dm-"_s, u"md"_s, u"fd"_s})
        if (name.startsWith(prefix))
            return true;
    return false;
}

// Unquotes a shell-style os-release value.
QString unquote(QString v)
{
    v = v.trimmed();
    // Strips a matching pair of quotes, so "\"Some OS\"" becomes Some OS; a lone or mismatched
    // quote is left as it is.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        // A backslash keeps the character after it: a\"b gives a"b. A backslash at the very end is
        // kept.
        if (v.at(i) == u'\\' && i + 1 < v.size())
            ++i;
        out += v.at(i);
    }
    return out;
}
} // namespace

namespace UpdateQuery {

QByteArray build(const QString &diskModel, const QString &osText)
{
    QByteArray body;
    append(body, "sname", programName);
    append(body, "svar", versionNumber);
    append(body, "disk", diskModel);
    append(body, "osver", osText);
    return body;
}

QByteArray buildForThisSystem() { return build(diskModelText(), osVersionText()); }

QString diskModelText(const QString &sysBlock)
{
    // Entries are sorted by name, so the first physical disk in that order is the one whose model
    // is reported.
    const QStringList names = QDir(sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (isVirtualDisk(name))
            continue;
        QFile f(sysBlock + u'/' + name + u"/device/model"_s);
        // Only that first physical disk is tried; an unreadable model file gives an empty text
        // instead of moving on to the next disk.
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        // Reads at most 4096 bytes and trims the trailing newline.
        return QString::fromUtf8(f.read(4096)).trimmed();
    }
    return QString();
}

QString osVersionText(const QString &prettyName, bool is64Bit, const QString &kernelRelease)
{
    // For prettyName "X", a 64-bit machine and kernel "K", the text is "X 64-bit K"; an empty name
    // leaves a leading blank.
    return prettyName + (is64Bit ? u" 64-bit "_s : u" 32-bit "_s) + kernelRelease;
}

QString prettyNameFrom(const QString &osReleasePath)
{
    QFile f(osReleasePath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        // mid(12) skips the twelve characters of "PRETTY_NAME=".
        if (line.startsWith(u"PRETTY_NAME="_s))
            return unquote(line.mid(12));
    }
    return QString();
}

QString osVersionText()
{
    QString name = prettyNameFrom(u"/etc/os-release"_s);
    // /usr/lib/os-release is read only when /etc/os-release gives no name.
    if (name.isEmpty())
        name = prettyNameFrom(u"/usr/lib/os-release"_s);
    // The machine's word size, not this build's.
    const bool is64 = QSysInfo::currentCpuArchitecture().contains(u"64"_s);
    return osVersionText(name, is64, QSysInfo::kernelVersion());
}

} // namespace UpdateQuery
