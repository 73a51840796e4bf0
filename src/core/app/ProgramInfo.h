#pragma once
// What the program calls itself, and the formats it speaks with itself.

#include <QString>

// Window title, message box caption and application name.
inline QString programTitle() { return QStringLiteral("青杉合同管理"); }
// Mime type of contract identifiers dragged from the contract list, joined by "\n".
inline constexpr char kContractIdsMime[] = "application/x-veskcont-contract-ids";

// Loads Qt's own Chinese texts (standard buttons, file dialogs) into the
// application; false when the translation files are not installed.
bool installQtTranslations();
