#include "i18n/ComponentTexts.h"

#include <QHash>
#include <QReadWriteLock>
#include <QStringList>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Order matters only for localizeComponentTexts (set in this order).
const std::array<ComponentTextEntry, 141> kTexts = {{
    // column header menu of the grid
    {"cxSGridNone", u"无"},
    {"cxSGridSortColumnAsc", u"升序排序"},
    {"cxSGridSortColumnDesc", u"降序排序"},
    {"cxSGridClearSorting", u"清除排序"},
    {"cxSGridGroupByThisField", u"按此列分组"},
    {"cxSGridRemoveThisGroupItem", u"取消按此列分组"},
    {"cxSGridGroupByBox", u"按箱分组"},
    {"cxSGridAlignmentSubMenu", u"对齐方式"},
    {"cxSGridAlignLeft", u"左对齐"},
    {"cxSGridAlignRight", u"右对齐"},
    {"cxSGridAlignCenter", u"居中"},
    {"cxSGridRemoveColumn", u"移除此列"},
    {"cxSGridFieldChooser", u"范围选择"},
    {"cxSGridBestFit", u"最佳宽度"},
    {"cxSGridBestFitAllColumns", u"最佳宽度(所有列)"},
    {"cxSGridShowFooter", u"显示页脚"},
    {"cxSGridShowGroupFooter", u"显示分组页脚"},
    {"cxSGridSumMenuItem", u"合计"},
    {"cxSGridMinMenuItem", u"最小值"},
    {"cxSGridMaxMenuItem", u"最大值"},
    {"cxSGridCountMenuItem", u"计数"},
    {"cxSGridAvgMenuItem", u"平均值"},
    {"cxSGridNoneMenuItem", u"无"},
    // grid messages
    {"scxCantCreateExportOutputFile", u"不能创建导出输出文件"},
    {"scxGridConverterIntermediaryMissing", u"缺少中间转换组件!"},
    {"scxGridCustomizationFormBandsPageCaption", u"带区"},
    {"scxGridCustomizationFormCaption", u"组合查询"},
    {"scxGridCustomizationFormColumnsPageCaption", u"列"},
    {"scxGridDeletingFocusedConfirmationText", u"你确信要删除记录吗？此操作不可恢复!"},
    {"scxGridDeletingSelectedConfirmationText", u"你确信要删除所有选中记录吗？此操作不可恢复!"},
    {"scxGridFilterCustomizeButtonCaption", u"组合查询..."},
    {"scxGridFilterIsEmpty", u"无筛选"},
    {"scxGridGroupByBoxCaption", u"拖动列标题到此处以按该列分组"},
    {"scxGridRecursiveLevels", u"不能创建递归的层级"},
    {"scxImportErrorCaption", u"导入错误"},
    {"scxNotExistGridLevel", u"当前表格层级不存在"},
    {"scxGridNoDataInfoText", u"没有数据供显示"},
    {"scxGridChartValueHintFormat", u"%1 中 %2 的值为 %3"},
    // filter operators
    {"cxSFilterOperatorEqual", u"等于"},
    {"cxSFilterOperatorNotEqual", u"不等于"},
    {"cxSFilterOperatorLess", u"小于"},
    {"cxSFilterOperatorLessEqual", u"小于等于"},
    {"cxSFilterOperatorGreater", u"大于"},
    {"cxSFilterOperatorGreaterEqual", u"大于等于"},
    {"cxSFilterOperatorLike", u"匹配"},
    {"cxSFilterOperatorNotLike", u"不匹配"},
    {"cxSFilterOperatorBetween", u"介于"},
    {"cxSFilterOperatorNotBetween", u"不介于"},
    {"cxSFilterOperatorInList", u"位于"},
    {"cxSFilterOperatorNotInList", u"不位于"},
    {"cxSFilterOperatorYesterday", u"是昨天"},
    {"cxSFilterOperatorToday", u"是今天"},
    {"cxSFilterOperatorTomorrow", u"是明天"},
    {"cxSFilterOperatorLastWeek", u"是上周"},
    {"cxSFilterOperatorLastMonth", u"是上月"},
    {"cxSFilterOperatorLastYear", u"是去年"},
    {"cxSFilterOperatorThisWeek", u"是本周"},
    {"cxSFilterOperatorThisMonth", u"是本月"},
    {"cxSFilterOperatorThisYear", u"是今年"},
    {"cxSFilterOperatorNextWeek", u"是下周"},
    {"cxSFilterOperatorNextMonth", u"是下月"},
    {"cxSFilterOperatorNextYear", u"是明年"},
    // other filter captions
    {"cxSFilterAndCaption", u"与"},
    {"cxSFilterOrCaption", u"或"},
    {"cxSFilterNotCaption", u"非"},
    {"cxSFilterBlankCaption", u"空"},
    {"cxSFilterOperatorIsNull", u"空"},
    {"cxSFilterOperatorIsNotNull", u"非空"},
    {"cxSFilterOperatorBeginsWith", u"起始于"},
    {"cxSFilterOperatorDoesNotBeginWith", u"不起始于"},
    {"cxSFilterOperatorEndsWith", u"结束于"},
    {"cxSFilterOperatorDoesNotEndWith", u"不结束于"},
    {"cxSFilterOperatorContains", u"包含"},
    {"cxSFilterOperatorDoesNotContain", u"不包含"},
    {"cxSFilterBoxAllCaption", u"(全部)"},
    {"cxSFilterBoxCustomCaption", u"(自定义...)"},
    {"cxSFilterBoxBlanksCaption", u"(空)"},
    {"cxSFilterBoxNonBlanksCaption", u"(非空)"},
    {"cxSFilterBoolOperatorAnd", u"与"},
    {"cxSFilterBoolOperatorOr", u"或"},
    {"cxSFilterBoolOperatorNotAnd", u"非与"},
    {"cxSFilterBoolOperatorNotOr", u"非或"},
    {"cxSFilterRootButtonCaption", u"过滤"},
    {"cxSFilterAddCondition", u"增加条件"},
    {"cxSFilterAddGroup", u"增加组"},
    {"cxSFilterRemoveRow", u"删除行"},
    {"cxSFilterClearAll", u"清除所有记录"},
    {"cxSFilterFooterAddCondition", u"按键以增加一个新的条件"},
    {"cxSFilterGroupCaption", u"运用于下列条件"},
    {"cxSFilterRootGroupCaption", u"<根>"},
    {"cxSFilterControlNullString", u"<空>"},
    {"cxSFilterErrorBuilding", u"不能从数据源创建过滤器"},
    // custom filter dialog
    {"cxSFilterDialogCaption", u"自定义过滤"},
    {"cxSFilterDialogInvalidValue", u"无效的值"},
    {"cxSFilterDialogUse", u"使用"},
    {"cxSFilterDialogSingleCharacter", u"代表任意单个字符"},
    {"cxSFilterDialogCharactersSeries", u"代表任意一串字符"},
    {"cxSFilterDialogOperationAnd", u"与"},
    {"cxSFilterDialogOperationOr", u"或"},
    {"cxSFilterDialogRows", u"显示符合以下条件的行:"},
    // filter builder dialog
    {"cxSFilterControlDialogCaption", u"过滤器创建器"},
    {"cxSFilterControlDialogNewFile", u"untitled.flt"},
    {"cxSFilterControlDialogOpenDialogCaption", u"打开已有的过滤器"},
    {"cxSFilterControlDialogSaveDialogCaption", u"保存当前的过滤器"},
    {"cxSFilterControlDialogActionSaveCaption", u"另存为..."},
    {"cxSFilterControlDialogActionOpenCaption", u"打开..."},
    {"cxSFilterControlDialogActionApplyCaption", u"运用"},
    {"cxSFilterControlDialogActionOkCaption", u"确定"},
    {"cxSFilterControlDialogActionCancelCaption", u"取消"},
    {"cxSFilterControlDialogFileExt", u"flt"},
    {"cxSFilterControlDialogFileFilter", u"Filters (*.flt)|*.flt"},
    // editor context menu
    {"cxSMenuItemCaptionCut", u"剪切"},
    {"cxSMenuItemCaptionCopy", u"复制"},
    {"cxSMenuItemCaptionPaste", u"粘贴"},
    {"cxSMenuItemCaptionDelete", u"删除"},
    {"cxSMenuItemCaptionLoad", u"载入..."},
    {"cxSMenuItemCaptionSave", u" 导出"},
    // data navigator
    {"cxNavigatorHint_First", u"第一条记录"},
    {"cxNavigatorHint_Prior", u"上一条记录"},
    {"cxNavigatorHint_PriorPage", u"上一页"},
    {"cxNavigatorHint_Next", u"下一条记录"},
    {"cxNavigatorHint_NextPage", u"下一页"},
    {"cxNavigatorHint_Last", u"最后一条记录"},
    {"cxNavigatorHint_Insert", u"插入记录"},
    {"cxNavigatorHint_Delete", u"删除记录"},
    {"cxNavigatorHint_Edit", u"编辑记录"},
    {"cxNavigatorHint_Post", u"保存修改"},
    {"cxNavigatorHint_Cancel", u"取消修改"},
    {"cxNavigatorHint_Refresh", u"刷新数据"},
    {"cxNavigatorHint_SaveBookmark", u"保存书签"},
    {"cxNavigatorHint_GotoBookmark", u"转到书签"},
    {"cxNavigatorHint_Filter", u"过滤数据"},
    {"cxNavigator_DeleteRecordQuestion", u"删除这条记录吗?"},
    // date editor pop-up
    {"cxSDatePopupToday", u"今天"},
    {"cxSDatePopupClear", u"清除"},
    {"cxSDateError", u"无效日期"},
    {"cxSDatePopupNow", u"现在"},
    {"cxSDatePopupOK", u"确定"},
    // picture editor buttons
    {"cxSBlobButtonOK", u"确定"},
    {"cxSBlobButtonCancel", u"取消"},
    {"cxSBlobButtonClose", u"关闭"},
}};

struct Store {
    QReadWriteLock lock;
    QHash<QString, QString> texts;
    Store() { fill(); }
    void fill()
    {
        texts.clear();
        texts.reserve(qsizetype(kTexts.size()));
        for (const ComponentTextEntry &e : kTexts)
            texts.insert(QString::fromLatin1(e.id), QString::fromUtf16(e.text));
    }
};

Store &store()
{
    static Store s;
    return s;
}

} // namespace

std::span<const ComponentTextEntry> componentTextTable() { return {kTexts.data(), kTexts.size()}; }

void localizeComponentTexts()
{
    Store &s = store();
    QWriteLocker locker(&s.lock);
    s.fill();
}

QString componentText(const QString &id)
{
    Store &s = store();
    QReadLocker locker(&s.lock);
    const auto it = s.texts.constFind(id);
    return it == s.texts.cend() ? id : it.value();
}

QString componentText(const char *id) { return componentText(QString::fromLatin1(id)); }

bool hasComponentText(const QString &id)
{
    Store &s = store();
    QReadLocker locker(&s.lock);
    return s.texts.contains(id);
}

void setComponentText(const QString &id, const QString &text)
{
    Store &s = store();
    QWriteLocker locker(&s.lock);
    s.texts.insert(id, text);
}

