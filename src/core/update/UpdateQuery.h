#pragma once
// The body of the update request: the program's name and version, the model
// of the first disk and the operating system, form-encoded in a fixed order
// and starting with "&". Pure functions except the readers of the running
// system; any thread.

#include "app/ProgramInfo.h"

#include <QByteArray>
#include <QString>

namespace UpdateQuery {
inline const QString programName = QStringLiteral("VeskCont");
inline const QString versionNumber = programVersionNumber();

// "&sname=..&svar=..&disk=..&osver=..", each value percent-encoded as UTF-8.
QByteArray build(const QString &diskModel, const QString &osText);
// build() with the texts of this machine.
QByteArray buildForThisSystem();

// The model of the first disk under sysBlock (entries in name order; loop,
// RAM, optical, mapped and RAID devices skipped), trimmed; empty when
// unreadable.
QString diskModelText(const QString &sysBlock = QStringLiteral("/sys/block"));
// PRETTY_NAME of the os-release file, " 64-bit " or " 32-bit ", the
// kernel release.
QString osVersionText(const QString &prettyName, bool is64Bit, const QString &kernelRelease);
QString osVersionText();
// PRETTY_NAME of an os-release file, unquoted; empty when missing.
QString prettyNameFrom(const QString &osReleasePath);
} // namespace UpdateQuery
