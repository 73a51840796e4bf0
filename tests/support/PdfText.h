#pragma once
// The text a PDF reader finds in a PDF we wrote, read back by poppler's
// pdftotext (poppler-utils, installed by scripts/install-deps): what a user
// can search for and copy. `layout` keeps each printed line on one line.

#include <QProcess>
#include <QString>
#include <QStringList>

// The pages' text, a form feed after each page; a null string when
// pdftotext is missing or fails (pdfTextError says why).
inline QString pdfText(const QString &path, bool layout = false, QString *pdfTextError = nullptr)
{
    QProcess p;
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        args << QStringLiteral("-layout");
    p.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (pdfTextError)
            *pdfTextError = QStringLiteral("pdftotext failed (poppler-utils installed?): ") + p.errorString()
                + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
