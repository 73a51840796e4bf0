#pragma once
// What the program calls itself, and the formats it speaks with itself.

#include <QString>

// Window title, message box caption and application name.
inline QString programTitle() { return QStringLiteral("青杉合同管理"); }
// The program's version, four numbers joined by "." (from the build).
inline QString programVersion() { return QStringLiteral(VESK_VERSION); }
// The same four numbers run together ("2.8.2.0" -> "2820"), as the update
// server knows versions.
inline QString programVersionNumber() { return programVersion().remove(u'.'); }
// What `veskcont --version` prints: the version the about box shows.
inline QString versionLine() { return QStringLiteral("VeskCont ") + programVersion(); }
// Mime type of contract identifiers dragged from the contract list, joined by "\n".
inline constexpr char kContractIdsMime[] = "application/x-veskcont-contract-ids";

// Loads Qt's own Chinese texts (standard buttons, file dialogs) into the
// application; false when the translation files are not installed.
bool installQtTranslations();
