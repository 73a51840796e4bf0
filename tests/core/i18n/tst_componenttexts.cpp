/*
 * Checks the table of localized texts for a grid and filter component against kIds.
 * componentTextTable lists each identifier once, in the order of kIds. localizeComponentTexts sets
 * every text, setComponentText replaces a single one, and componentText reads a text back,
 * returning the identifier itself when it has none. The texts stay set between calls, so each slot
 * that compares localized values calls localizeComponentTexts first. kIds serves both as the
 * expected order of the table and as the list of identifiers that must have a text.
 */
#include "i18n/ComponentTexts.h"

#include <QSet>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Every identifier, in the order in which the texts are set.
const char *const kIds[] = {
    "cxSGridNone",
    "cxSGridSortColumnAsc",
    "cxSGridSortColumnDesc",
    "cxSGridClearSorting",
    "cxSGridGroupByThisField",
    "cxSGridRemoveThisGroupItem",
    "cxSGridGroupByBox",
    "cxSGridAlignmentSubMenu",
    "cxSGridAlignLeft",
    "cxSGridAlignRight",
    "cxSGridAlignCenter",
    "cxSGridRemoveColumn",
    "cxSGridFieldChooser",
    "cxSGridBestFit",
    "cxSGridBestFitAllColumns",
    "cxSGridShowFooter",
    "cxSGridShowGroupFooter",
    "cxSGridSumMenuItem",
    "cxSGridMinMenuItem",
    "cxSGridMaxMenuItem",
    "cxSGridCountMenuItem",
    "cxSGridAvgMenuItem",
    "cxSGridNoneMenuItem",
    "scxCantCreateExportOutputFile",
    "scxGridConverterIntermediaryMissing",
    "scxGridCustomizationFormBandsPageCaption",
    "scxGridCustomizationFormCaption",
    "scxGridCustomizationFormColumnsPageCaption",
    "scxGridDeletingFocusedConfirmationText",
    "scxGridDeletingSelectedConfirmationText",
    "scxGridFilterCustomizeButtonCaption",
    "scxGridFilterIsEmpty",
    "scxGridGroupByBoxCaption",
    "scxGridRecursiveLevels",
    "scxImportErrorCaption",
    "scxNotExistGridLevel",
    "scxGridNoDataInfoText",
    "scxGridChartValueHintFormat",
    "cxSFilterOperatorEqual",
    "cxSFilterOperatorNotEqual",
    "cxSFilterOperatorLess",
    "cxSFilterOperatorLessEqual",
    "cxSFilterOperatorGreater",
    "cxSFilterOperatorGreaterEqual",
    "cxSFilterOperatorLike",
    "cxSFilterOperatorNotLike",
    "cxSFilterOperatorBetween",
    "cxSFilterOperatorNotBetween",
    "cxSFilterOperatorInList",
    "cxSFilterOperatorNotInList",
    "cxSFilterOperatorYesterday",
    "cxSFilterOperatorToday",
    "cxSFilterOperatorTomorrow",
    "cxSFilterOperatorLastWeek",
    "cxSFilterOperatorLastMonth",
    "cxSFilterOperatorLastYear",
    "cxSFilterOperatorThisWeek",
    "cxSFilterOperatorThisMonth",
    "cxSFilterOperatorThisYear",
    "cxSFilterOperatorNextWeek",
    "cxSFilterOperatorNextMonth",
    "cxSFilterOperatorNextYear",
    "cxSFilterAndCaption",
    "cxSFilterOrCaption",
    "cxSFilterNotCaption",
    "cxSFilterBlankCaption",
    "cxSFilterOperatorIsNull",
    "cxSFilterOperatorIsNotNull",
    "cxSFilterOperatorBeginsWith",
    "cxSFilterOperatorDoesNotBeginWith",
    "cxSFilterOperatorEndsWith",
    "cxSFilterOperatorDoesNotEndWith",
    "cxSFilterOperatorContains",
    "cxSFilterOperatorDoesNotContain",
    "cxSFilterBoxAllCaption",
    "cxSFilterBoxCustomCaption",
    "cxSFilterBoxBlanksCaption",
    "cxSFilterBoxNonBlanksCaption",
    "cxSFilterBoolOperatorAnd",
    "cxSFilterBoolOperatorOr",
    "cxSFilterBoolOperatorNotAnd",
    "cxSFilterBoolOperatorNotOr",
    "cxSFilterRootButtonCaption",
    "cxSFilterAddCondition",
    "cxSFilterAddGroup",
    "cxSFilterRemoveRow",
    "cxSFilterClearAll",
    "cxSFilterFooterAddCondition",
    "cxSFilterGroupCaption",
    "cxSFilterRootGroupCaption",
    "cxSFilterControlNullString",
    "cxSFilterErrorBuilding",
    "cxSFilterDialogCaption",
    "cxSFilterDialogInvalidValue",
    "cxSFilterDialogUse",
    "cxSFilterDialogSingleCharacter",
    "cxSFilterDialogCharactersSeries",
    "cxSFilterDialogOperationAnd",
    "cxSFilterDialogOperationOr",
    "cxSFilterDialogRows",
    "cxSFilterControlDialogCaption",
    "cxSFilterControlDialogNewFile",
    "cxSFilterControlDialogOpenDialogCaption",
    "cxSFilterControlDialogSaveDialogCaption",
    "cxSFilterControlDialogActionSaveCaption",
    "cxSFilterControlDialogActionOpenCaption",
    "cxSFilterControlDialogActionApplyCaption",
    "cxSFilterControlDialogActionOkCaption",
    "cxSFilterControlDialogActionCancelCaption",
    "cxSFilterControlDialogFileExt",
    "cxSFilterControlDialogFileFilter",
    "cxSMenuItemCaptionCut",
    "cxSMenuItemCaptionCopy",
    "cxSMenuItemCaptionPaste",
    "cxSMenuItemCaptionDelete",
    "cxSMenuItemCaptionLoad",
    "cxSMenuItemCaptionSave",
    "cxNavigatorHint_First",
    "cxNavigatorHint_Prior",
    "cxNavigatorHint_PriorPage",
    "cxNavigatorHint_Next",
    "cxNavigatorHint_NextPage",
    "cxNavigatorHint_Last",
    "cxNavigatorHint_Insert",
    "cxNavigatorHint_Delete",
    "cxNavigatorHint_Edit",
    "cxNavigatorHint_Post",
    "cxNavigatorHint_Cancel",
    "cxNavigatorHint_Refresh",
    "cxNavigatorHint_SaveBookmark",
    "cxNavigatorHint_GotoBookmark",
    "cxNavigatorHint_Filter",
    "cxNavigator_DeleteRecordQuestion",
    "cxSDatePopupToday",
    "cxSDatePopupClear",
    "cxSDateError",
    "cxSDatePopupNow",
    "cxSDatePopupOK",
    "cxSBlobButtonOK",
    "cxSBlobButtonCancel",
    "cxSBlobButtonClose",
};
} // namespace

// Each slot works on the global text table. Slots that compare localized texts localize first, so
// their results do not depend on which slot ran before.
class TestComponentTexts : public QObject {
    Q_OBJECT
private slots:
    void everyIdentifierOnceInOrder();
    void everyTextSetAndNotEnglish();
    void quotedTexts_data();
    void quotedTexts();
    void localizeResetsReplacedTexts();
    void unknownIdentifierShowsItself();
};

void TestComponentTexts::everyIdentifierOnceInOrder()
{
    // The table is compared position by position with kIds, so both must have the same size and
    // the same order.
    const auto table = componentTextTable();
    QCOMPARE(qsizetype(table.size()), qsizetype(std::size(kIds)));
    // The fixed count of 141 still fails if one entry is dropped from both kIds and the table.
    QCOMPARE(qsizetype(table.size()), 141);
    QSet<QString> seen;
    // Besides the match by position, every identifier is checked against those seen so far, so a
    // duplicate is reported under its own name.
    for (size_t i = 0; i < table.size(); ++i) {
        QCOMPARE(QLatin1StringView(table[i].id), QLatin1StringView(kIds[i]));
        QVERIFY2(!seen.contains(QLatin1StringView(table[i].id)), table[i].id);
        seen.insert(QString::fromLatin1(table[i].id));
    }
}

void TestComponentTexts::everyTextSetAndNotEnglish()
{
    // The texts are set before reading, so none of them is left over from an earlier slot.
    localizeComponentTexts();
    // Only the default file name, its extension and the file filter stay Latin.
    const QSet<QString> latin = {
        u"cxSFilterControlDialogNewFile"_s, u"cxSFilterControlDialogFileExt"_s, u"cxSFilterControlDialogFileFilter"_s};
    // Every identifier in kIds must have a text that is not blank after trimming.
    for (const char *id : kIds) {
        const QString key = QString::fromLatin1(id);
        QVERIFY2(hasComponentText(key), id);
        const QString text = componentText(key);
        QVERIFY2(!text.trimmed().isEmpty(), id);
        if (latin.contains(key))
            continue;
        // A text counts as Chinese when at least one character lies in U+4E00 to U+9FFF, the CJK
        // Unified Ideographs block. Full-width punctuation alone would not pass.
        bool chinese = false;
        for (QChar c : text)
            chinese = chinese || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
        // The failure message shows the key and the text it got.
        QVERIFY2(chinese, qPrintable(key + u": "_s + text));
    }
}

void TestComponentTexts::quotedTexts_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("text");
    // Each row pairs an identifier with its exact expected text. The texts are char16_t literals,
    // so fromUtf16 rebuilds them unchanged. Comparison is exact, so the leading blank of the
    // cxSMenuItemCaptionSave text and the ASCII dots of the ellipses must match as well.
    const struct {
        const char *id;
        const char16_t *text;
    } rows[] = {
        {"cxSFilterControlDialogCaption", u"过滤器创建器"},
        {"cxSFilterControlDialogActionOkCaption", u"确定"},
        {"cxSFilterControlDialogActionCancelCaption", u"取消"},
        {"cxSFilterControlDialogActionApplyCaption", u"运用"},
        {"cxSFilterControlDialogActionOpenCaption", u"打开..."},
        {"cxSFilterControlDialogActionSaveCaption", u"另存为..."},
        {"cxSFilterControlDialogNewFile", u"untitled.flt"},
        {"cxSFilterControlDialogFileFilter", u"Filters (*.flt)|*.flt"},
        {"cxSFilterRootButtonCaption", u"过滤"},
        {"cxSFilterAddCondition", u"增加条件"},
        {"cxSFilterAddGroup", u"增加组"},
        {"cxSFilterRemoveRow", u"删除行"},
        {"cxSFilterClearAll", u"清除所有记录"},
        {"cxSFilterFooterAddCondition", u"按键以增加一个新的条件"},
        {"cxSFilterGroupCaption", u"运用于下列条件"},
        {"cxSFilterBoolOperatorAnd", u"与"},
        {"cxSFilterBoolOperatorOr", u"或"},
        {"cxSFilterBoolOperatorNotAnd", u"非与"},
        {"cxSFilterBoolOperatorNotOr", u"非或"},
        {"cxSFilterOperatorEqual", u"等于"},
        {"cxSFilterOperatorNotEqual", u"不等于"},
        {"cxSFilterOperatorLess", u"小于"},
        {"cxSFilterOperatorGreater", u"大于"},
        {"cxSFilterOperatorLike", u"匹配"},
        {"cxSFilterOperatorBetween", u"介于"},
        {"cxSFilterOperatorInList", u"位于"},
        {"cxSFilterOperatorIsNull", u"空"},
        {"cxSFilterOperatorIsNotNull", u"非空"},
        {"cxSFilterOperatorContains", u"包含"},
        {"cxSFilterOperatorBeginsWith", u"起始于"},
        {"cxSFilterBlankCaption", u"空"},
        {"cxSFilterAndCaption", u"与"},
        {"cxSFilterOrCaption", u"或"},
        {"cxSFilterDialogOperationAnd", u"与"},
        {"cxSFilterDialogOperationOr", u"或"},
        {"scxGridNoDataInfoText", u"没有数据供显示"},
        {"scxCantCreateExportOutputFile", u"不能创建导出输出文件"},
        {"scxGridFilterIsEmpty", u"无筛选"},
        {"scxGridFilterCustomizeButtonCaption", u"组合查询..."},
        {"scxGridCustomizationFormCaption", u"组合查询"},
        {"scxGridDeletingFocusedConfirmationText", u"你确信要删除记录吗？此操作不可恢复!"},
        {"scxGridDeletingSelectedConfirmationText", u"你确信要删除所有选中记录吗？此操作不可恢复!"},
        {"cxSGridGroupByBox", u"按箱分组"},
        {"cxSGridFieldChooser", u"范围选择"},
        {"cxSMenuItemCaptionSave", u" 导出"},
        {"cxSDateError", u"无效日期"},
    };
    // The identifier also serves as the row name, so a failing row is reported by identifier.
    for (const auto &r : rows)
        QTest::newRow(r.id) << QString::fromLatin1(r.id) << QString::fromUtf16(r.text);
}

void TestComponentTexts::quotedTexts()
{
    QFETCH(QString, id);
    QFETCH(QString, text);
    // Localizing per row keeps a text replaced in another slot out of the comparison.
    localizeComponentTexts();
    QCOMPARE(componentText(id), text);
}

void TestComponentTexts::localizeResetsReplacedTexts()
{
    // setComponentText takes effect at once, and componentText also accepts a plain char pointer.
    setComponentText(u"cxSFilterAddGroup"_s, u"x"_s);
    QCOMPARE(componentText("cxSFilterAddGroup"), u"x"_s);
    // localizeComponentTexts writes back the localized value over a text replaced by
    // setComponentText.
    localizeComponentTexts();
    QCOMPARE(componentText("cxSFilterAddGroup"), u"增加组"_s);
}

void TestComponentTexts::unknownIdentifierShowsItself()
{
    // An identifier that is not in the table has no text, and componentText then returns the
    // identifier unchanged.
    QVERIFY(!hasComponentText(u"cxSNoSuchText"_s));
    QCOMPARE(componentText("cxSNoSuchText"), u"cxSNoSuchText"_s);
}

// Runs without a GUI application, since only text lookup and storage are used.
QTEST_GUILESS_MAIN(TestComponentTexts)
#include "tst_componenttexts.moc"
