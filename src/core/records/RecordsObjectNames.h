#pragma once
// Object names of the record forms, the dictionary dialogs and their
// commands, shared by the code that sets them and the tests that find them.

#include <QString>

using namespace Qt::StringLiterals;

namespace ObjectNames {
// Record form base
inline const QString pnlBtn = u"pnlBtn"_s;
inline const QString btnSaveAdd = u"btnSaveAdd"_s;
inline const QString btnSaveClose = u"btnSaveClose"_s;
inline const QString btnClose = u"btnClose"_s;

// Contract form
inline const QString TfContractInfo = u"TfContractInfo"_s;
inline const QString EdtContNumber = u"EdtContNumber"_s;
inline const QString DedtContSignDate = u"DedtContSignDate"_s;
inline const QString EdtContName = u"EdtContName"_s;
inline const QString CedtContTotal = u"CedtContTotal"_s;
inline const QString EdtContAName = u"EdtContAName"_s;
inline const QString EdtContAUser = u"EdtContAUser"_s;
inline const QString EdtContBName = u"EdtContBName"_s;
inline const QString EdtContBUser = u"EdtContBUser"_s;
inline const QString EdtContCName = u"EdtContCName"_s;
inline const QString EdtContCUser = u"EdtContCUser"_s;
inline const QString MemoContContent = u"MemoContContent"_s;
inline const QString cboxContState = u"cboxContState"_s;
inline const QString cboxContType = u"cboxContType"_s;
inline const QString EdtContProject = u"EdtContProject"_s;
inline const QString DedtContBegin = u"DedtContBegin"_s;
inline const QString cboxContMoneyType = u"cboxContMoneyType"_s;
inline const QString cboxContDept = u"cboxContDept"_s;
inline const QString DedtContEnd = u"DedtContEnd"_s;
inline const QString cboxContCash = u"cboxContCash"_s;
inline const QString cboxContEmployee = u"cboxContEmployee"_s;
inline const QString DedtRegDate = u"DedtRegDate"_s;
inline const QString cedtContGMoney = u"cedtContGMoney"_s;
inline const QString cboxContCheck = u"cboxContCheck"_s;
inline const QString EdtOperator = u"EdtOperator"_s;
inline const QString MemoContRemark = u"MemoContRemark"_s;
inline const QString edtContBorrow = u"edtContBorrow"_s;
inline const QString edtContFilePath = u"edtContFilePath"_s;
inline const QString btnEdtClassView = u"btnEdtClassView"_s;
inline const QString btnClassView = u"btnClassView"_s; // the "..." of btnEdtClassView
inline const QString grdInfoTrade = u"grdInfoTrade"_s;
inline const QString grdInfoAttach = u"grdInfoAttach"_s;
inline const QString tbInfoTrade = u"tbInfoTrade"_s;
inline const QString tbInfoAttach = u"tbInfoAttach"_s;

// Payment form
inline const QString TfTradeInfo = u"TfTradeInfo"_s;
inline const QString EdtContOperator = u"EdtContOperator"_s;
inline const QString EdtTrOperator = u"EdtTrOperator"_s;
inline const QString MemoTrRemark = u"MemoTrRemark"_s;
inline const QString DedtTrDate = u"DedtTrDate"_s;
inline const QString cboxTrCash = u"cboxTrCash"_s;
inline const QString dedtOutDate = u"dedtOutDate"_s;
inline const QString CedtTrInvoice = u"CedtTrInvoice"_s;
inline const QString CedtTrFact = u"CedtTrFact"_s;
inline const QString btncopy = u"btncopy"_s;
inline const QString cboxTrEmployee = u"cboxTrEmployee"_s;

// Commands
inline const QString actContInsert = u"actContInsert"_s;
inline const QString actContEdit = u"actContEdit"_s;
inline const QString actContDelete = u"actContDelete"_s;
inline const QString actContRefresh = u"actContRefresh"_s;
inline const QString actEditRefresh = u"actEditRefresh"_s; // 编辑 → 刷新 (F5)
inline const QString mnuEdit = u"mnuEdit"_s;
inline const QString mnuSet = u"mnuSet"_s;
inline const QString actDictSet = u"actDictSet"_s; // 设置 → 字典设置
inline const QString actTrdInset = u"actTrdInset"_s;
inline const QString actTrdEdit = u"actTrdEdit"_s;
inline const QString actTrdDelete = u"actTrdDelete"_s;
inline const QString actTrdRefresh = u"actTrdRefresh"_s;
inline const QString actTrdAdvSeach = u"actTrdAdvSeach"_s;
inline const QString actTrdSetSeach = u"actTrdSetSeach"_s;
inline const QString actTrdSetGrid = u"actTrdSetGrid"_s;
inline const QString actAttAdd = u"actAttAdd"_s;
inline const QString actAttRemove = u"actAttRemove"_s;
inline const QString actAttOpen = u"actAttOpen"_s;
inline const QString actAttSaveAs = u"actAttSaveAs"_s;

// Dictionary dialogs
inline const QString TFDict = u"TFDict"_s;
inline const QString tvDict = u"tvDict"_s;
inline const QString lblName = u"lblName"_s;
inline const QString ListBox = u"ListBox"_s;
inline const QString btnDictAdd = u"btnAdd"_s;
inline const QString btnDictEdit = u"btnEdit"_s;
inline const QString btnDictDelete = u"btnDelete"_s;
inline const QString btnDictClose = u"btnClose"_s;
inline const QString TFAddDict = u"TFAddDict"_s;
inline const QString edtInput = u"edtInput"_s;
inline const QString btnOk = u"btnOk"_s;
inline const QString btnCancel = u"btnCancel"_s;
} // namespace ObjectNames
