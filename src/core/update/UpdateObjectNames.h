/*
 * Holds the object names of the update check's windows, widgets and actions as shared QString
 * constants. Because they are declared inline, each name is a single object across the program,
 * and the name and the string it holds are always the same.
 */
#pragma once
// Object names of the update check's windows, widgets and actions.

#include <QString>

namespace ObjectNames {
inline const QString TFupgrade = QStringLiteral("TFupgrade");
inline const QString TBXItem2 = QStringLiteral("TBXItem2"); // "开机检查更新"
inline const QString bxItem4 = QStringLiteral("bxItem4");   // "在线更新"
inline const QString memUpgradeNotes = QStringLiteral("memUpgradeNotes");
inline const QString chkNoMorePrompt = QStringLiteral("chkNoMorePrompt");
inline const QString btnVisitUpdatePage = QStringLiteral("btnVisitUpdatePage");
inline const QString btnUpdateNow = QStringLiteral("btnUpdateNow");
inline const QString btnCloseNotice = QStringLiteral("btnCloseNotice");
inline const QString dlgUpgradeProgress = QStringLiteral("dlgUpgradeProgress");
} // namespace ObjectNames
