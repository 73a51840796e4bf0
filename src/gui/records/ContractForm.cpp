/*
 * Builds the contract fields on the left and the payment, plan and attachment lists on the right,
 * then loads, shows, reads and saves one ContractRecord through ContractStore. openNew or openEdit
 * set the mode, id and version and fill the boxes; write() reads the boxes back and inserts or
 * updates. When an update is refused because the row changed meanwhile, write() merges with the
 * stored row through ChangedMeanwhileDialog. m_base holds the record as last read or saved, and
 * m_version the row version sent with an update. m_missing blocks saving, related records and
 * printing once the contract is known to be gone or unreadable.
 */
#include "records/ContractForm.h"
#include "data/RecordLists.h"

#include "attachments/AttachmentCommands.h"

#include "app/AppEnv.h"
#include "app/AppState.h"
#include "app/Prompts.h"
#include "data/DataHelpers.h"
#include "data/Db.h"
#include "groups/GroupAssignDialog.h"
#include "records/ChangedMeanwhileDialog.h"
#include "notify/Popup.h"
#include "views/DateBox.h"
#include "records/DictionaryStore.h"
#include "records/MoneyBox.h"
#include "records/PaymentCommands.h"
#include "records/PayPlanPanel.h"
#include "records/ReadOnlyFields.h"
#include "records/ContractRules.h"
#include "records/ContractSheet.h"
#include "records/SuggestionCache.h"
#include "app/ObjectNames.h"
#include "views/DataGrid.h"
#include "views/GridColumns.h"
#include "views/GridModel.h"
#include "views/ColumnSettingsDialog.h"
#include "views/AttachmentToolBar.h"
#include "views/PaymentToolBar.h"
#include "views/ContractLists.h"
#include "views/FilterBuilderDialog.h"
#include "views/ListKeys.h"
#include "views/ToolIcons.h"
#include "views/PagePrinter.h"

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QRegularExpression>
#include <QSplitter>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString kCaption = u"提示"_s;
const QString kSaveFirst = u"当前合同未保存，保存后才能进行相关操作。是否要保存？"_s;
const QString kGone = u"这份合同已不存在（可能已被删除），不能再保存。"_s;

QLineEdit *lineEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The box is editable, but typed text is never added to its list. When completes is false the box
// also loses its completer.
QComboBox *comboBox(const QString &name, bool completes, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    if (!completes)
        c->setCompleter(nullptr);
    return c;
}

QPlainTextEdit *memo(const QString &name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(name);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setTabChangesFocus(true);
    // The height is fixed, so longer text scrolls inside the box instead of growing the field
    // panel.
    m->setFixedHeight(54);
    return m;
}

// A drop-down of earlier values that pops up while typing, matching the
// start of a value whatever its case. The list is in collation order, not
// a binary one, so the completer must not search it by halves.
void attachSuggestions(QLineEdit *edit, QStringListModel *model)
{
    auto *c = new QCompleter(model, edit);
    c->setModelSorting(QCompleter::UnsortedModel);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setCompletionMode(QCompleter::PopupCompletion);
    c->setMaxVisibleItems(12);
    edit->setCompleter(c);
}

void setComboText(QComboBox *c, const QString &text)
{
    // findText gives -1 for a value not in the list, which clears the selection. setEditText then
    // still shows the value, so text outside the dictionary is kept.
    c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
    c->setEditText(text);
}

void reportError(const QString &what, const DbError &e)
{
    Prompts::current().fail(what, e.message(), kCaption);
}
} // namespace

// m_store works on the same Db as the form.
ContractForm::ContractForm(Db &db, QWidget *parent) : RecordForm(parent), m_db(db), m_store(db)
{
    setObjectName(ObjectNames::TfContractInfo);
    setWindowTitle(u"合同信息"_s);
    resize(1000, 640);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    auto *right = new QWidget(split);
    buildFields(left);
    setFieldPanel(left);
    // Only the field panel is made read-only; the list panel is enabled by updatePaymentActions
    // and reloadAttachments.
    if (!writable())
        ReadOnlyFields::apply(left); // nothing typed could be saved
    buildLists(right);
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(split, 1);
    lay->addWidget(buttonBar());
    buildPrintButtons();

    // Five lists serve seven boxes: 合同丙方 shares the 甲方责任人 list, and 丙方责任人 shares the 乙方责任人 list.
    auto hints = [this] { return new QStringListModel(this); };
    m_nameHints = hints();
    m_aNameHints = hints();
    m_bNameHints = hints();
    m_aUserHints = hints();
    m_bUserHints = hints();
    attachSuggestions(m_name, m_nameHints);
    attachSuggestions(m_aName, m_aNameHints);
    attachSuggestions(m_bName, m_bNameHints);
    attachSuggestions(m_aUser, m_aUserHints);
    attachSuggestions(m_cName, m_aUserHints);
    attachSuggestions(m_bUser, m_bUserHints);
    attachSuggestions(m_cUser, m_bUserHints);
    // Choices are read from the dictionary now; suggestions may arrive later from the cache.
    fillChoices();
    fillSuggestions();
}

ContractForm::~ContractForm() = default;

void ContractForm::buildFields(QWidget *panel)
{
    auto *grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    // Label, box and (for required fields) a red "*" at a grid place.
    auto place = [&](const QString &caption, QWidget *box, int row, int col, bool required = false, int span = 1) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(box);
        // Each grid place takes three columns: the label at col*3, the box from col*3+1 over span
        // columns, and the star right after. With col 1 and span 1 the label is in column 3, the
        // box in 4 and the star in 5. With col 0 and span 4 the box covers columns 1 to 4 and the
        // star sits in 5.
        grid->addWidget(label, row, col * 3, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(box, row, col * 3 + 1, 1, span);
        if (required) {
            auto *star = new QLabel(u"*"_s, panel);
            star->setStyleSheet(u"color: red"_s);
            grid->addWidget(star, row, col * 3 + 1 + span);
        }
        // The label is returned so that a caller can give it another buddy.
        return label;
    };

    m_number = lineEdit(ObjectNames::EdtContNumber, panel);
    m_signDate = new DateBox(panel);
    m_signDate->setObjectName(ObjectNames::DedtContSignDate);
    m_name = lineEdit(ObjectNames::EdtContName, panel);
    m_total = new MoneyBox(u"合同金额"_s, panel);
    m_total->setObjectName(ObjectNames::CedtContTotal);
    m_aName = lineEdit(ObjectNames::EdtContAName, panel);
    m_aUser = lineEdit(ObjectNames::EdtContAUser, panel);
    m_bName = lineEdit(ObjectNames::EdtContBName, panel);
    m_bUser = lineEdit(ObjectNames::EdtContBUser, panel);
    m_cName = lineEdit(ObjectNames::EdtContCName, panel);
    m_cUser = lineEdit(ObjectNames::EdtContCUser, panel);
    m_content = memo(ObjectNames::MemoContContent, panel);
    m_state = comboBox(ObjectNames::cboxContState, false, panel);
    m_type = comboBox(ObjectNames::cboxContType, false, panel);
    m_project = lineEdit(ObjectNames::EdtContProject, panel);
    m_begin = new DateBox(panel);
    m_begin->setObjectName(ObjectNames::DedtContBegin);
    m_moneyType = comboBox(ObjectNames::cboxContMoneyType, false, panel);
    m_dept = comboBox(ObjectNames::cboxContDept, true, panel);
    m_end = new DateBox(panel);
    m_end->setObjectName(ObjectNames::DedtContEnd);
    m_cash = comboBox(ObjectNames::cboxContCash, false, panel);
    m_employee = comboBox(ObjectNames::cboxContEmployee, true, panel);
    m_regDate = new DateBox(panel);
    m_regDate->setObjectName(ObjectNames::DedtRegDate);
    m_gMoney = new MoneyBox(u"质保金额"_s, panel);
    m_gMoney->setObjectName(ObjectNames::cedtContGMoney);
    m_check = comboBox(ObjectNames::cboxContCheck, true, panel);
    m_operator = lineEdit(ObjectNames::EdtOperator, panel);
    // The operator box is filled by code and never shown; readForm still reads it back into
    // operatorName.
    m_operator->setReadOnly(true);
    m_operator->hide();
    m_remark = memo(ObjectNames::MemoContRemark, panel);
    m_borrow = lineEdit(ObjectNames::edtContBorrow, panel);
    m_filePath = lineEdit(ObjectNames::edtContFilePath, panel);

    place(u"合同编号"_s, m_number, 0, 0, true);
    place(u"签订日期"_s, m_signDate, 0, 1);
    place(u"合同名称"_s, m_name, 1, 0, true);
    place(u"合同金额"_s, m_total, 1, 1, true);
    place(u"合同甲方"_s, m_aName, 2, 0, true);
    place(u"甲方责任人"_s, m_aUser, 2, 1);
    place(u"合同乙方"_s, m_bName, 3, 0, true);
    place(u"乙方责任人"_s, m_bUser, 3, 1);
    place(u"合同丙方"_s, m_cName, 4, 0);
    place(u"丙方责任人"_s, m_cUser, 4, 1);
    place(u"合同内容"_s, m_content, 5, 0, false, 4);

    // Rows 7 to 10 hold three pairs each.
    auto *three = new QGridLayout;
    three->setHorizontalSpacing(6);
    auto placeSmall = [&](const QString &caption, QWidget *box, int row, int col, bool required = false) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(box);
        three->addWidget(label, row, col * 3, Qt::AlignRight | Qt::AlignVCenter);
        three->addWidget(box, row, col * 3 + 1);
        if (required) {
            auto *star = new QLabel(u"*"_s, panel);
            star->setStyleSheet(u"color: red"_s);
            three->addWidget(star, row, col * 3 + 2);
        }
    };
    placeSmall(u"执行情况"_s, m_state, 0, 0);
    placeSmall(u"收付类型"_s, m_type, 0, 1, true);
    placeSmall(u"合同项目"_s, m_project, 0, 2);
    placeSmall(u"开始日期"_s, m_begin, 1, 0);
    placeSmall(u"货种"_s, m_moneyType, 1, 1);
    placeSmall(u"责任部门"_s, m_dept, 1, 2);
    placeSmall(u"截止日期"_s, m_end, 2, 0);
    placeSmall(u"支付方式"_s, m_cash, 2, 1);
    placeSmall(u"业务员"_s, m_employee, 2, 2);
    placeSmall(u"登记日期"_s, m_regDate, 3, 0);
    placeSmall(u"质保金额"_s, m_gMoney, 3, 1);
    placeSmall(u"审核人"_s, m_check, 3, 2);
    // The nested grid fills row 6 across the six outer columns, so its own columns need not line
    // up with the outer ones.
    grid->addLayout(three, 6, 0, 1, 6);

    place(u"备注"_s, m_remark, 7, 0, false, 4);
    place(u"借阅标记"_s, m_borrow, 8, 0, false, 4);
    place(u"保存位置"_s, m_filePath, 9, 0, false, 4);

    auto *groupRow = new QWidget(panel);
    auto *groupLay = new QHBoxLayout(groupRow);
    groupLay->setContentsMargins(0, 0, 0, 0);
    groupLay->setSpacing(0);
    m_groupText = lineEdit(ObjectNames::btnEdtClassView, groupRow);
    // The group text is only shown; it changes through chooseGroups or a preset.
    m_groupText->setReadOnly(true);
    m_groupButton = new QToolButton(groupRow);
    m_groupButton->setObjectName(ObjectNames::btnClassView);
    m_groupButton->setText(u"..."_s);
    m_groupButton->setToolTip(u"选择隶属分组"_s);
    groupLay->addWidget(m_groupText, 1);
    groupLay->addWidget(m_groupButton);
    // The label's buddy is the text box, not the row holding it.
    place(u"隶属分组"_s, groupRow, 10, 0, false, 4)->setBuddy(m_groupText);
    // Row 11 takes the spare height, which keeps the fields at the top and the hidden operator box
    // below them.
    grid->setRowStretch(11, 1);
    grid->addWidget(m_operator, 12, 0);

    connect(m_groupButton, &QToolButton::clicked, this, &ContractForm::chooseGroups);
}

void ContractForm::buildLists(QWidget *panel)
{
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Vertical, panel);
    lay->addWidget(split);

    // Payments.
    m_tradeTabs = new QTabWidget(split);
    auto *tradePage = new QWidget(m_tradeTabs);
    auto *tradeLay = new QVBoxLayout(tradePage);
    tradeLay->setContentsMargins(0, 0, 0, 0);
    tradeLay->setSpacing(0);
    m_tradeBar = new PaymentToolBar(ObjectNames::tbInfoTrade, tradePage);
    m_tradeGrid = new DataGrid(tradePage);
    m_tradeGrid->setObjectName(ObjectNames::grdInfoTrade);
    m_tradeGrid->setFooterVisible(true);
    m_tradeGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tradeLay->addWidget(m_tradeBar);
    tradeLay->addWidget(m_tradeGrid, 1);
    m_tradeTabs->addTab(tradePage, u"收付款记录"_s);
    // The payments are loaded for m_id later, by reloadLists, not here.
    m_payments = std::make_unique<PaymentCommands>(m_db, m_tradeGrid, this);
    // The plan follows the payments recorded against it.
    m_plan = new PayPlanPanel(m_db, m_tradeTabs);
    // The plan asks for the same save-first step before it adds an entry.
    m_plan->setBeforeAdd([this] { return saveBeforeRelated(); });
    m_tradeTabs->addTab(m_plan, u"收付款计划"_s);
    // Every change in the payment list reloads the plan.
    connect(m_payments.get(), &PaymentCommands::listChanged, m_plan, &PayPlanPanel::reload);

    QAction *insert = m_tradeBar->insertCommand();
    QAction *edit = m_tradeBar->editCommand();
    QAction *remove = m_tradeBar->deleteCommand();
    QAction *refresh = m_tradeBar->refreshCommand();
    QAction *adv = m_tradeBar->advancedSearchCommand();
    QAction *setSearch = m_tradeBar->setSearchCommand();
    QAction *setGrid = m_tradeBar->setGridCommand();
    setToolIcons(m_tradeBar);

    ListKeys::bind(m_tradeGrid, insert, ListKeys::add());
    ListKeys::bind(m_tradeGrid, edit, ListKeys::edit());
    ListKeys::bind(m_tradeGrid, remove, ListKeys::remove());
    connect(insert, &QAction::triggered, this, [this] {
        // For a new contract this first inserts it, so the payment is recorded against a contract
        // id that is already in the book.
        if (!saveBeforeRelated())
            return;
        m_payments->insertPayment(m_id);
    });
    connect(edit, &QAction::triggered, m_payments.get(), &PaymentCommands::editPayment);
    connect(m_tradeGrid, &QAbstractItemView::doubleClicked, m_payments.get(), &PaymentCommands::editPayment);
    connect(remove, &QAction::triggered, m_payments.get(), &PaymentCommands::deletePayments);
    connect(refresh, &QAction::triggered, m_payments.get(), &PaymentCommands::refresh);
    connect(adv, &QAction::triggered, this, [this] { showFilterBuilder(m_tradeGrid->gridModel(), this); });
    // Column settings are stored in the book under the name Trade, the same name used to build the
    // columns and to save their widths and order.
    connect(setSearch, &QAction::triggered, this, [this] { showColumnSettings(m_db, u"Trade"_s, ColumnSettings::Mode::Search, this); });
    connect(setGrid, &QAction::triggered, this, [this] { showColumnSettings(m_db, u"Trade"_s, ColumnSettings::Mode::Grid, this); });
    connect(m_payments.get(), &PaymentCommands::listChanged, this, &ContractForm::updatePaymentActions);
    connect(m_tradeGrid, &DataGrid::columnSizeChanged, this, [this] { saveColumnWidths(m_db, u"Trade"_s, m_tradeGrid); });
    connect(m_tradeGrid, &DataGrid::columnPositionChanged, this,
            [this] { saveColumnOrder(m_db, u"Trade"_s, m_tradeGrid); });

    // Attachments: the main window's commands, for this form's contract; a
    // new contract is saved first, as for payments.
    m_attachTabs = new QTabWidget(split);
    auto *attachPage = new QWidget(m_attachTabs);
    auto *attachLay = new QVBoxLayout(attachPage);
    attachLay->setContentsMargins(0, 0, 0, 0);
    attachLay->setSpacing(0);
    m_attachBar = new AttachmentToolBar(ObjectNames::tbInfoAttach, attachPage);
    // Add is kept as m_attAdd, for enabling, and also as a local used by the lambdas below.
    QAction *attAdd = m_attAdd = m_attachBar->addCommand();
    m_attRemove = m_attachBar->removeCommand();
    m_attOpen = m_attachBar->openCommand();
    m_attSaveAs = m_attachBar->saveAsCommand();
    setToolIcons(m_attachBar);
    m_attachGrid = new DataGrid(attachPage);
    m_attachGrid->setObjectName(ObjectNames::grdInfoAttach);
    m_attachGrid->setFitColumnsToWidth(true);
    // The id is read through a lambda at each use, so the attachments follow m_id after openNew,
    // openEdit or startNewRecord assign a new one.
    m_attachments = new AttachmentCommands(m_db, [this] { return m_id; }, m_attachGrid, this);
    // Add is passed as null: this form wires it itself, so that a new contract is saved first.
    m_attachments->connectActions(nullptr, m_attRemove, m_attOpen, m_attSaveAs);
    ListKeys::bind(m_attachGrid, attAdd, ListKeys::add());
    ListKeys::bind(m_attachGrid, m_attRemove, ListKeys::remove());
    connect(attAdd, &QAction::triggered, this, [this] {
        if (saveBeforeRelated())
            m_attachments->add();
    });
    // Dropped files go through the same save-first check before they are added.
    m_attachments->acceptDroppedFiles(attAdd, [this] { return saveBeforeRelated(); });
    connect(m_attachments, &AttachmentCommands::listChanged, this, &ContractForm::reloadAttachments);
    attachLay->addWidget(m_attachBar);
    attachLay->addWidget(m_attachGrid, 1);
    m_attachTabs->addTab(attachPage, u"附件"_s);
    connect(m_attachGrid, &DataGrid::columnSizeChanged, this,
            [this] { saveColumnWidths(m_db, u"Attachment"_s, m_attachGrid); });
    connect(m_attachGrid, &DataGrid::columnPositionChanged, this,
            [this] { saveColumnOrder(m_db, u"Attachment"_s, m_attachGrid); });

    split->addWidget(m_tradeTabs);
    split->addWidget(m_attachTabs);
}

void ContractForm::fillChoices()
{
    try {
        DictionaryStore dict(m_db);
        const QString area = DictionaryStore::formArea();
        // Pairs of a box and its dictionary category; the category text is what the dictionary
        // store is asked for.
        const std::pair<QComboBox *, const char16_t *> lists[] = {
            {m_state, u"执行情况"}, {m_type, u"收付类型"},   {m_moneyType, u"币种"},     {m_cash, u"支付方式"},
            {m_dept, u"责任部门"},  {m_employee, u"业务员"}, {m_check, u"合同审核人"},
        };
        for (const auto &[box, category] : lists) {
            // The typed text is kept across clear() and put back, so refilling a list does not
            // wipe what the box showed.
            const QString text = box->currentText();
            box->clear();
            box->addItems(dict.contents(area, QString::fromUtf16(category)));
            box->setEditText(text);
        }
    } catch (const DbError &e) {
        // A failure stops the remaining boxes too; the boxes filled so far keep their new lists.
        reportError(u"读取字典和输入提示失败。"_s, e);
    }
}

void ContractForm::fillSuggestions()
{
    SuggestionCache *cache = SuggestionCache::of(m_db);
    if (!cache->isReady()) {
        // Typing goes on meanwhile; the lists appear when read.
        connect(cache, &SuggestionCache::ready, this, &ContractForm::fillSuggestions, Qt::UniqueConnection);
        return;
    }
    const ContractStore::Suggestions &s = cache->lists();
    m_nameHints->setStringList(s.names);
    m_aNameHints->setStringList(s.aNames);
    m_bNameHints->setStringList(s.bNames);
    m_aUserHints->setStringList(s.aUsers);
    m_bUserHints->setStringList(s.bUsers);
}

void ContractForm::addSuggestions(const ContractRecord &r)
{
    // Each of the five values goes into the shared cache as a one-item list. The models are then
    // reset from the cache, so the next entry in this form already offers it.
    SuggestionCache::of(m_db)->add({{r.name}, {r.aName}, {r.bName}, {r.aUser}, {r.bUser}});
    fillSuggestions();
}

void ContractForm::openNew(const PresetGroup &preset)
{
    // Stored before clearForNew, which reads it for the group text and ids.
    m_preset = preset;
    setMode(NewMode);
    setSaveEnabled(writable());
    m_missing = false;
    // A fresh id comes before the lists load, so the payments, plan and attachments are bound to
    // the new contract.
    m_id = newRecordId();
    m_version = {};
    // No version and an empty base, because a new contract has no stored row to compare with.
    m_base = {};
    clearForNew();
    reloadLists();
    // Called after the boxes and lists are filled, so the defaults form the starting state.
    markClean();
}

void ContractForm::openEdit(const QString &contractId)
{
    setMode(EditMode);
    m_id = contractId;
    m_version = {};
    // The group choice is reset; until chooseGroups runs, write() passes no group list to the
    // store.
    m_groupIds.clear();
    m_groupsChosen = false;
    // A read-only book opens the contract for reading.
    setSaveEnabled(writable());
    m_missing = false;
    try {
        const std::optional<ContractRecord> r = m_store.load(contractId);
        if (!r) {
            // The boxes keep what they held, but saving is turned off and the form is marked
            // missing.
            refuseEdits(u"这份合同已不存在（可能已被删除），不能编辑。"_s);
        } else {
            showRecord(*r);
            // The loaded version is the one a later update is checked against.
            m_version = r->version;
            // As the boxes show it, so that what they round is no change of the user's.
            m_base = readForm().value_or(*r);
        }
    } catch (const DbError &e) {
        reportError(u"读取合同失败。"_s, e);
        // A read failure also marks the form as missing, so nothing can be saved over a record
        // that was never shown.
        m_missing = true;
        setSaveEnabled(false);
    }
    // The lists load even after a failure, for the id that was asked for.
    reloadLists();
    markClean();
}

void ContractForm::refuseEdits(const QString &message)
{
    m_missing = true;
    // The state is set before the warning is shown; the payment and print actions are then turned
    // off by updatePaymentActions.
    setSaveEnabled(false);
    Prompts::current().message(message, kCaption, PromptIcon::Warning);
    updatePaymentActions();
}

void ContractForm::clearForNew()
{
    for (QLineEdit *e : {m_number, m_name, m_aName, m_aUser, m_bName, m_bUser, m_cName, m_cUser, m_project,
                         m_borrow, m_filePath, m_groupText})
        e->clear();
    // These five boxes start empty, with no list entry selected.
    for (QComboBox *c : {m_check, m_moneyType, m_cash, m_employee, m_dept}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    for (QComboBox *c : {m_type, m_state}) {
        // Type and state start at their first dictionary entry; with an empty list they stay
        // blank.
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        if (c->count() == 0)
            c->setEditText(QString());
    }
    m_content->clear();
    m_remark->clear();
    // Dates, guarantee amount and operator come from the rules' new contract for today and the
    // current user. The total is set to 0 separately.
    const ContractRecord fresh = ContractRules::newContract(AppEnv::today(), appState().currentUser);
    m_total->setAmount(0.0);
    m_gMoney->setAmount(fresh.gMoney);
    m_regDate->setValue(fresh.regDate);
    m_signDate->setValue(fresh.signDate);
    m_begin->setValue(fresh.begin);
    m_end->setValue(fresh.end);
    m_operator->setText(fresh.operatorName);
    m_groupIds.clear();
    m_groupsChosen = false;
    // A preset group fills both the text and the chosen ids, while m_groupsChosen stays false.
    if (!m_preset.caption.isEmpty()) {
        m_groupText->setText(m_preset.caption);
        m_groupIds = {m_preset.id};
    }
}

void ContractForm::showRecord(const ContractRecord &r)
{
    m_number->setText(r.number);
    m_name->setText(r.name);
    m_aName->setText(r.aName);
    m_aUser->setText(r.aUser);
    m_bName->setText(r.bName);
    m_bUser->setText(r.bUser);
    m_cName->setText(r.cName);
    m_cUser->setText(r.cUser);
    m_content->setPlainText(r.content);
    m_project->setText(r.project);
    m_borrow->setText(r.borrow);
    m_filePath->setText(r.filePath);
    m_remark->setPlainText(r.remark);
    m_operator->setText(r.operatorName);
    m_groupText->setText(r.groupText);
    // Combos go through setComboText, so a stored value that is missing from the dictionary is
    // still shown.
    setComboText(m_state, r.state);
    setComboText(m_type, r.type);
    setComboText(m_moneyType, r.moneyType);
    setComboText(m_dept, r.dept);
    setComboText(m_cash, r.cash);
    setComboText(m_employee, r.employee);
    setComboText(m_check, r.check);
    m_total->setAmount(r.total);
    m_gMoney->setAmount(r.gMoney);
    m_signDate->setValue(r.signDate);
    m_begin->setValue(r.begin);
    m_end->setValue(r.end);
    m_regDate->setValue(r.regDate);
}

std::optional<ContractRecord> ContractForm::readForm()
{
    ContractRecord r;
    // Amounts are parsed first. The first box that fails shows its error, takes the focus, and no
    // record is returned.
    for (MoneyBox *box : {m_total, m_gMoney}) {
        const AmountParser::Result a = box->amount();
        if (!a.ok) {
            Prompts::current().message(a.error, kCaption, PromptIcon::Warning);
            box->setFocus();
            return std::nullopt;
        }
        (box == m_total ? r.total : r.gMoney) = a.value;
    }
    r.id = m_id;
    // The record carries the version last loaded or saved, which the store compares with the row's
    // version on update.
    r.version = m_version;
    r.number = m_number->text();
    r.name = m_name->text();
    r.aName = m_aName->text();
    r.aUser = m_aUser->text();
    r.bName = m_bName->text();
    r.bUser = m_bUser->text();
    r.cName = m_cName->text();
    r.cUser = m_cUser->text();
    r.content = m_content->toPlainText();
    r.state = m_state->currentText();
    r.type = m_type->currentText();
    r.project = m_project->text();
    r.moneyType = m_moneyType->currentText();
    r.dept = m_dept->currentText();
    r.cash = m_cash->currentText();
    r.employee = m_employee->currentText();
    r.check = m_check->currentText();
    r.remark = m_remark->toPlainText();
    r.borrow = m_borrow->text();
    r.filePath = m_filePath->text();
    // The hidden operator box goes back into the record as it was loaded or preset.
    r.operatorName = m_operator->text();
    r.groupText = m_groupText->text();
    r.signDate = m_signDate->value();
    r.begin = m_begin->value();
    r.end = m_end->value();
    r.regDate = m_regDate->value();
    return r;
}

bool ContractForm::checkInput()
{
    // A missing contract fails the check with no new message; refuseEdits has already shown one.
    if (m_missing)
        return false;
    // Only the required fields are filled; everything else keeps its default.
    ContractRecord typed;
    typed.number = m_number->text();
    typed.name = m_name->text();
    typed.aName = m_aName->text();
    typed.bName = m_bName->text();
    typed.type = m_type->currentText();
    // Amounts are not parsed here; a bad amount is caught later by readForm in write().
    if (!m_total->isBlank())
        typed.total = 0.0; // only whether something is typed counts here
    if (!ContractRules::missingColumns(typed).isEmpty()) {
        Prompts::current().message(ContractRules::requiredMessage(), kCaption, PromptIcon::Information, appState().settings.dlgCloseTime);
        return false;
    }
    return true;
}

bool ContractForm::insertContract(const ContractRecord &r)
{
    try {
        // The store takes the preset or chosen group ids and returns the new row version.
        m_version = m_store.insert(r, m_groupIds);
        m_base = r;
    } catch (const DbError &e) {
        reportError(u"保存合同失败。"_s, e);
        return false;
    }
    addSuggestions(r);
    m_plan->reload(); // the amount may have changed
    // true marks an insert, so the list adds the row instead of rereading it.
    emit contractSaved(m_id, true);
    return true;
}

bool ContractForm::write()
{
    const std::optional<ContractRecord> r = readForm();
    if (!r)
        return false;
    if (mode() == NewMode)
        return insertContract(*r);
    try {
        // A group list is passed only after chooseGroups ran in this edit; otherwise the optional
        // is empty. A false result is taken as the row being gone, and saving is refused from then
        // on.
        if (!m_store.update(*r, m_groupsChosen ? std::optional<QList<int>>(m_groupIds) : std::nullopt)) {
            refuseEdits(kGone);
            return false;
        }
    } catch (const ChangedMeanwhileError<ContractRecord> &e) {
        // The merged record replaces the boxes. write returns false so that the user checks the
        // merge and saves again.
        changedMeanwhile(*r, e);
        return false;
    } catch (const DbError &e) {
        reportError(u"保存合同失败。"_s, e);
        return false;
    }
    // A later save sends no group list until the user picks groups again.
    m_groupsChosen = false;
    // The saved record becomes the base for the next merge.
    m_base = *r;
    addSuggestions(*r);
    m_plan->reload();
    emit contractSaved(m_id, false);
    return true;
}

void ContractForm::changedMeanwhile(const ContractRecord &typed, const ChangedMeanwhileError<ContractRecord> &e)
{
    // In the form's order; the operator box is hidden and has no caption.
    const std::pair<const QWidget *, const char16_t *> boxes[] = {
        {m_number, u"ContNumber"},   {m_signDate, u"ContSignDate"}, {m_name, u"ContName"},
        {m_total, u"ContTotal"},     {m_aName, u"ContAName"},       {m_aUser, u"ContAUser"},
        {m_bName, u"ContBName"},     {m_bUser, u"ContBUser"},       {m_cName, u"ContCName"},
        {m_cUser, u"ContCUser"},     {m_content, u"ContContent"},   {m_state, u"ContState"},
        {m_type, u"ContType"},       {m_project, u"ContProject"},   {m_begin, u"ContBegin"},
        {m_moneyType, u"ContMoneyType"}, {m_dept, u"ContDept"},     {m_end, u"ContEnd"},
        {m_cash, u"ContCash"},       {m_employee, u"ContEmployee"}, {m_regDate, u"ContRegDate"},
        {m_gMoney, u"ContGMoney"},   {m_check, u"ContCheck"},       {m_operator, u"ContOperator"},
        {m_remark, u"ContRemark"},   {m_borrow, u"ContBorrow"},     {m_filePath, u"ContFilePath"},
        {m_groupText, u"ContClassView"},
    };
    QList<ChangedMeanwhileDialog::FieldCaption> shown;
    for (const auto &[box, name] : boxes)
        shown.append({QString::fromUtf16(name), fieldCaption(box)});
    const ContractRecord merged =
        ChangedMeanwhileDialog::merge(ContractStore::formFields(), shown, m_base, typed, e, this);
    showRecord(merged);
    // Version and base move to the stored row. The next save is then checked against that row, and
    // a later merge compares with it.
    m_version = e.current().version;
    m_base = e.current();
}

void ContractForm::preparePopup()
{
    appState().popupPlacement = 3;
    appState().popupSeconds = 2;
}

void ContractForm::startNewRecord()
{
    // Only the id, version, boxes and lists are reset. clearForNew applies the preset from openNew
    // again.
    m_id = newRecordId();
    m_version = {};
    clearForNew();
    reloadLists();
}

// Read on each call, so the form follows the book's current flag.
bool ContractForm::writable() const { return !m_db.isReadOnly(); }

bool ContractForm::saveBeforeRelated()
{
    if (m_missing || !writable())
        return false;
    // An opened contract is already in the book, so nothing needs saving first.
    if (mode() == EditMode)
        return true;
    if (!Prompts::current().askYesNo(kSaveFirst, QString(), PromptIcon::Information))
        return false;
    const std::optional<ContractRecord> r = readForm();
    // A bad amount or a failed insert keeps the form new, and the related command is dropped.
    if (!r || !insertContract(*r))
        return false;
    // From now on the form updates this id instead of inserting it again.
    setMode(EditMode);
    m_groupsChosen = false;
    markClean(); // what was typed is in the book now
    return true;
}

void ContractForm::chooseGroups()
{
    QList<int> ticked = m_groupIds;
    // The first choice in an edit starts from the links stored in the book. Later choices, and
    // those for a new contract, start from m_groupIds.
    if (mode() == EditMode && !m_groupsChosen) {
        try {
            ticked = m_store.linkedGroups(m_id);
        } catch (const DbError &e) {
            reportError(u"读取合同的分组失败。"_s, e);
            return;
        }
    }
    // The choice is kept in m_groupIds and m_groupsChosen, and reaches the store through
    // insertContract or write().
    const std::optional<GroupAssignDialog::Choice> choice = GroupAssignDialog::chooseDeferred(m_db, ticked, this);
    if (!choice)
        return;
    m_groupIds = choice->groupIds;
    m_groupsChosen = true;
    m_groupText->setText(choice->groupText);
}

void ContractForm::reloadAttachments()
{
    try {
        // Read for the current m_id, which for a new contract is its fresh id.
        m_attachGrid->gridModel()->open(m_db, RecordLists::attachmentsOf(m_id));
    } catch (const DbError &e) {
        reportError(u"读取附件列表失败。"_s, e);
    }
    // The actions are set even after a failed read, from whatever rows the model holds.
    const bool rows = m_attachGrid->model()->rowCount() > 0;
    for (QAction *a : {m_attOpen, m_attSaveAs})
        a->setEnabled(rows);
    m_attRemove->setEnabled(rows && writable());
    // Adding needs a contract that still exists and a writable book; removing needs rows as well.
    m_attAdd->setEnabled(!m_missing && writable());
}

void ContractForm::reloadLists()
{
    try {
        // Columns are built once, on the first load; later calls only reload the rows.
        if (m_tradeGrid->gridModel()->columnCount() == 0)
            buildGridColumns(m_db, u"Trade"_s, m_tradeGrid, u"infotrd"_s);
        if (m_attachGrid->gridModel()->columnCount() == 0)
            buildGridColumns(m_db, u"Attachment"_s, m_attachGrid, u"infoatt"_s);
    } catch (const DbError &e) {
        reportError(u"读取附件列表失败。"_s, e);
    }
    reloadAttachments();
    m_payments->load(m_id);
    // The plan is told whether it may write.
    m_plan->setContract(m_id, writable());
    updatePaymentActions();
}

void ContractForm::updatePaymentActions()
{
    // A grid with no model yet counts as having no rows.
    const bool rows = m_tradeGrid->model() && m_tradeGrid->model()->rowCount() > 0;
    // On a read-only book 编辑 opens the payment for reading.
    m_tradeBar->insertCommand()->setEnabled(!m_missing && writable());
    m_tradeBar->editCommand()->setEnabled(rows);
    m_tradeBar->deleteCommand()->setEnabled(rows && writable());
    // Groups can be chosen only on a writable book; the button is refreshed here along with the
    // payment actions.
    m_groupButton->setEnabled(writable());
    // A contract gone from the book has nothing left to print.
    m_printButton->setEnabled(!m_missing);
    m_pdfButton->setEnabled(!m_missing);
    // The settings menu writes into the book, so its entries follow writable().
    for (QAction *a : m_tradeBar->settingsMenu()->actions())
        a->setEnabled(writable()); // stored in the book
}

void ContractForm::buildPrintButtons()
{
    // After the record form's own buttons, which keep their order.
    auto *lay = qobject_cast<QHBoxLayout *>(buttonBar()->layout());
    m_printButton = new QPushButton(u"打印..."_s, buttonBar());
    m_printButton->setObjectName(ObjectNames::btnPrintSheet);
    m_printButton->setToolTip(u"预览并打印这份合同"_s);
    m_pdfButton = new QPushButton(u"导出PDF..."_s, buttonBar());
    m_pdfButton->setObjectName(ObjectNames::btnSheetPdf);
    m_pdfButton->setToolTip(u"把这份合同导出为PDF文件"_s);
    for (QPushButton *b : {m_printButton, m_pdfButton}) {
        // Not auto-default, so Enter in the form never starts printing or export.
        b->setAutoDefault(false);
        lay->addWidget(b);
    }
    connect(m_printButton, &QPushButton::clicked, this, &ContractForm::printSheet);
    connect(m_pdfButton, &QPushButton::clicked, this, &ContractForm::exportSheetPdf);
}

std::optional<ContractSheetData> ContractForm::sheetData()
{
    if (m_missing)
        return std::nullopt;
    // The sheet is built from the boxes as they stand, saved or not; a bad amount stops it.
    const std::optional<ContractRecord> r = readForm();
    if (!r)
        return std::nullopt;
    try {
        return ContractSheetData::read(m_db, *r, AppEnv::today());
    } catch (const DbError &e) {
        reportError(u"合同单没有生成：读取收付款记录、收付款计划或附件失败。"_s, e);
        return std::nullopt;
    }
}

void ContractForm::printSheet()
{
    const std::optional<ContractSheetData> data = sheetData();
    if (!data)
        return;
    ContractSheet sheet(*data);
    PagePrinter::preview(sheet, this);
}

bool ContractForm::exportSheetPdf()
{
    const std::optional<ContractSheetData> data = sheetData();
    if (!data)
        return false;
    // A number "A-01" gives the name "合同 A-01"; a blank or space-only number gives 合同信息.
    const QString name = data->contract.number.trimmed().isEmpty() ? u"合同信息"_s : u"合同 "_s + data->contract.number;
    // A number may hold characters no file name can.
    const QString file = QString(name).replace(QRegularExpression(u"[/\\\\:*?\"<>|\\x00-\\x1f]"_s), u"_"_s);
    // The name is proposed inside the last dialog folder. The user may pick another path, or
    // cancel, which returns false.
    const QString path = PagePrinter::askPdfFile(QDir(dialogFolder()).filePath(file + u".pdf"_s));
    if (path.isEmpty())
        return false;
    ContractSheet sheet(*data);
    // The result is whatever savePdf reports.
    return PagePrinter::savePdf(sheet, path, this);
}
