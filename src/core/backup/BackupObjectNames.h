#pragma once
// Object names of the backup dialog and its menu entry (btnApply, btnCancel
// and tmrBak are in app/ObjectNames.h).

#include "app/ObjectNames.h"

#include <QString>

namespace ObjectNames {
inline const QString TfDayBak = QStringLiteral("TfDayBak");
inline const QString bxtmBak = QStringLiteral("bxtmBak");
inline const QString edtPath = QStringLiteral("edtPath");
inline const QString btn2 = QStringLiteral("btn2");
inline const QString btnPath = QStringLiteral("btnPath");
inline const QString seDays = QStringLiteral("seDays");
inline const QString chkAuto = QStringLiteral("chkAuto");
inline const QString btnStart = QStringLiteral("btnStart");
inline const QString pmbak = QStringLiteral("pmbak");
} // namespace ObjectNames
