#pragma once
// Small shell scripts that stand in for system tools (pkexec, xdg-user-dir)
// through PATH in tests, and the temporary desktop they work in.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

// Writes an executable "#!/bin/sh" script with the given body.
inline void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Points HOME, the XDG folders and PATH into the folder root, so desktop
// work lands there and root/bin is searched first; originalPath is PATH as
// it was before the test.
inline void useTemporaryDesktop(const QDir &root, const QByteArray &originalPath)
{
    qputenv("HOME", root.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("home/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/.config")).toUtf8());
    qputenv("XDG_CONFIG_DIRS", root.filePath(QStringLiteral("etc/xdg")).toUtf8());
    qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("usr/share")).toUtf8());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("home"));
    qputenv("PATH", root.filePath(QStringLiteral("bin")).toUtf8() + ':' + originalPath);
}
