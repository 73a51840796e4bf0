#pragma once
// Object names of the reminder dialog and its menu entry (btnApply,
// btnCancel and tmrRemind are in app/ObjectNames.h).

#include "app/ObjectNames.h"

#include <QString>

namespace ObjectNames {
inline const QString TFRemindDay = QStringLiteral("TFRemindDay");
inline const QString bxItem3 = QStringLiteral("bxItem3");
inline const QString lbl1 = QStringLiteral("lbl1");
inline const QString lbl2 = QStringLiteral("lbl2");
inline const QString seDay = QStringLiteral("seDay");
inline const QString chkStart = QStringLiteral("chkStart");
} // namespace ObjectNames
