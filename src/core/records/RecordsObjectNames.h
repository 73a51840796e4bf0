/*
 * Names the widgets and actions of the record forms and the dictionary dialogs, as QString
 * constants. The forms set these names and the tests look widgets up by them, so both sides read
 * the same constant and never the literal. Most values are the constant's own name. The dictionary
 * dialog buttons differ: there the constant is prefixed but the value is not.
 */
#pragma once
// Object names of the record forms, the dictionary dialogs and their
// commands, shared by the code that sets them and the tests that find them.
// Names the whole program shares (actTrdInset, actAttAdd, ...) are in
// app/ObjectNames.h.

#include "app/ObjectNames.h"

#include <QString>

namespace ObjectNames {
// Record form base
inline const QString pnlBtn = QStringLiteral("pnlBtn");
// The buttons of the record form base, shared by the contract and payment forms.
inline const QString btnSaveAdd = QStringLiteral("btnSaveAdd");
inline const QString btnSaveClose = QStringLiteral("btnSaveClose");
inline const QString btnClose = QStringLiteral("btnClose");

// Contract form
inline const QString TfContractInfo = QStringLiteral("TfContractInfo");
// Contract form fields. Each name carries the Contract column it edits, such as ContNumber and
// ContSignDate.
inline const QString EdtContNumber = QStringLiteral("EdtContNumber");
inline const QString DedtContSignDate = QStringLiteral("DedtContSignDate");
inline const QString EdtContName = QStringLiteral("EdtContName");
inline const QString CedtContTotal = QStringLiteral("CedtContTotal");
inline const QString EdtContAName = QStringLiteral("EdtContAName");
inline const QString EdtContAUser = QStringLiteral("EdtContAUser");
inline const QString EdtContBName = QStringLiteral("EdtContBName");
inline const QString EdtContBUser = QStringLiteral("EdtContBUser");
inline const QString EdtContCName = QStringLiteral("EdtContCName");
inline const QString EdtContCUser = QStringLiteral("EdtContCUser");
inline const QString MemoContContent = QStringLiteral("MemoContContent");
inline const QString cboxContState = QStringLiteral("cboxContState");
inline const QString cboxContType = QStringLiteral("cboxContType");
inline const QString EdtContProject = QStringLiteral("EdtContProject");
inline const QString DedtContBegin = QStringLiteral("DedtContBegin");
inline const QString cboxContMoneyType = QStringLiteral("cboxContMoneyType");
inline const QString cboxContDept = QStringLiteral("cboxContDept");
inline const QString DedtContEnd = QStringLiteral("DedtContEnd");
inline const QString cboxContCash = QStringLiteral("cboxContCash");
inline const QString cboxContEmployee = QStringLiteral("cboxContEmployee");
inline const QString DedtRegDate = QStringLiteral("DedtRegDate");
inline const QString cedtContGMoney = QStringLiteral("cedtContGMoney");
inline const QString cboxContCheck = QStringLiteral("cboxContCheck");
inline const QString EdtOperator = QStringLiteral("EdtOperator");
inline const QString MemoContRemark = QStringLiteral("MemoContRemark");
inline const QString edtContBorrow = QStringLiteral("edtContBorrow");
inline const QString edtContFilePath = QStringLiteral("edtContFilePath");
inline const QString btnEdtClassView = QStringLiteral("btnEdtClassView");
inline const QString btnClassView = QStringLiteral("btnClassView"); // the "..." of btnEdtClassView
// The grid and toolbar of the contract's payments and of its attachments.
inline const QString grdInfoTrade = QStringLiteral("grdInfoTrade");
inline const QString grdInfoAttach = QStringLiteral("grdInfoAttach");
inline const QString tbInfoTrade = QStringLiteral("tbInfoTrade");
inline const QString tbInfoAttach = QStringLiteral("tbInfoAttach");

// Payment form
inline const QString TfTradeInfo = QStringLiteral("TfTradeInfo");
// Payment form fields. The Tr names match Trade columns. EdtContOperator sits on the payment form,
// among the Tr fields.
inline const QString EdtContOperator = QStringLiteral("EdtContOperator");
inline const QString EdtTrOperator = QStringLiteral("EdtTrOperator");
inline const QString MemoTrRemark = QStringLiteral("MemoTrRemark");
inline const QString DedtTrDate = QStringLiteral("DedtTrDate");
inline const QString cboxTrCash = QStringLiteral("cboxTrCash");
inline const QString dedtOutDate = QStringLiteral("dedtOutDate");
inline const QString CedtTrInvoice = QStringLiteral("CedtTrInvoice");
inline const QString CedtTrFact = QStringLiteral("CedtTrFact");
// The value is lower-case like the constant; a lookup must match that case exactly.
inline const QString btncopy = QStringLiteral("btncopy");
inline const QString cboxTrEmployee = QStringLiteral("cboxTrEmployee");

// Commands
inline const QString actContInsert = QStringLiteral("actContInsert");
inline const QString actContEdit = QStringLiteral("actContEdit");
inline const QString actContDelete = QStringLiteral("actContDelete");
inline const QString actEditRefresh = QStringLiteral("actEditRefresh"); // 编辑 → 刷新 (F5)
inline const QString actDictSet = QStringLiteral("actDictSet"); // 设置 → 字典设置
inline const QString actTrdSetSeach = QStringLiteral("actTrdSetSeach");
inline const QString actTrdSetGrid = QStringLiteral("actTrdSetGrid");

// Dictionary dialogs
inline const QString TFDict = QStringLiteral("TFDict");
// The dictionary dialog and its list of dictionaries.
inline const QString tvDict = QStringLiteral("tvDict");
inline const QString lblName = QStringLiteral("lblName");
inline const QString ListBox = QStringLiteral("ListBox");
// The value is btnAdd, without the Dict of the constant's name. Search for the value, not the
// constant name, when finding it elsewhere.
inline const QString btnDictAdd = QStringLiteral("btnAdd");
inline const QString btnDictEdit = QStringLiteral("btnEdit");
inline const QString btnDictDelete = QStringLiteral("btnDelete");
// Same value as btnClose, so a lookup by this name alone can find the record form's close button
// too. Look it up within the dialog.
inline const QString btnDictClose = QStringLiteral("btnClose");
// The small dialog that takes one new or edited dictionary entry.
inline const QString TFAddDict = QStringLiteral("TFAddDict");
inline const QString edtInput = QStringLiteral("edtInput");
inline const QString btnOk = QStringLiteral("btnOk");
} // namespace ObjectNames
