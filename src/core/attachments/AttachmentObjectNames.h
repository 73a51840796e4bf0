#pragma once
// Object names of the attachment dialogs and their controls, shared by
// the code and the tests.

#include <QString>

namespace ObjectNames {
using namespace Qt::StringLiterals;
inline const QString TFSelAttMode = u"TFSelAttMode"_s;
inline const QString rg1 = u"rg1"_s;
inline const QString chkNotAsk = u"chkNotAsk"_s;
inline const QString TFAttachment = u"TFAttachment"_s;
inline const QString edtPath = u"edtPath"_s;
inline const QString edtExName = u"edtExName"_s;
inline const QString edtFileSize = u"edtFileSize"_s;
inline const QString edtTitle = u"edtTitle"_s;
inline const QString mmoRemark = u"mmoRemark"_s;
} // namespace ObjectNames
