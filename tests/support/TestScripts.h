#pragma once
// Small shell scripts that stand in for system tools (pkexec, xdg-user-dir)
// through PATH in tests.

#include <QByteArray>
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
