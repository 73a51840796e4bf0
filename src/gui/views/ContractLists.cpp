#include "views/ContractLists.h"
#include "data/RecordLists.h"
#include "views/AttachmentToolBar.h"
#include "views/PaymentToolBar.h"
#include "views/WaitCursor.h"
#include "views/ToolIcons.h"
#include "app/ProgramInfo.h"
#include "app/ObjectNames.h"

#include "views/DataGrid.h"
#include "views/GridColumns.h"
#include "views/GridExport.h"
#include "views/GridPrint.h"
#include "views/ColumnSettingsDialog.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"
#include "views/ListKeys.h"
#include "app/AppState.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
const QString kContract = u"Contract"_s;
const QString kTrade = u"Trade"_s;
const QString kAttachment = u"Attachment"_s;

void reportDbError(const DbError &e)
{
    // A server gone away is said once in the status bar; the list keeps its rows.
    if (e.connectionLost())
        return;
    Prompts::current().fail(u"列表读取失败。"_s, e.message(), programTitle());
}

} // namespace

ContractLists::ContractLists(Db &db, QWidget *parentWidget) : QObject(parentWidget), m_db(db), m_parent(parentWidget)
{
    setObjectName(u"ContractLists"_s);

    m_cont = new DataGrid(parentWidget);
    m_cont->setObjectName(ObjectNames::grdContdb);
    m_cont->setRowNumbers(true);
    m_cont->setFooterVisible(true);
    m_cont->setQuickCustomization(true);
    m_cont->setDragEnabled(true);
    m_cont->setDragDropMode(QAbstractItemView::DragOnly);
    m_cont->gridModel()->setDragMimeType(QString::fromLatin1(kContractIdsMime));

    m_trade = new DataGrid(parentWidget);
    m_trade->setObjectName(ObjectNames::grdTradedb);
    m_trade->setFooterVisible(true);
    m_trade->setQuickCustomization(true);

    m_attach = new DataGrid(parentWidget);
    m_attach->setObjectName(ObjectNames::grdAttachDB);
    m_attach->setFitColumnsToWidth(true);


    // The contract toolbar's own commands; the main window places them.
    m_contRefresh = makeAction(ObjectNames::actContRefresh, u"刷新"_s);
    QAction *refresh = m_contRefresh;
    connect(refresh, &QAction::triggered, this, &ContractLists::refresh);
    const ListCommandNames contNames{ObjectNames::mnuContSet,         ObjectNames::actContSetSeach,
                                     ObjectNames::actContSetGrid,     ObjectNames::actContFitColumns,
                                     ObjectNames::mnuContExport,      ObjectNames::actContExportExcel,
                                     ObjectNames::actContExportHtml,  ObjectNames::actContExportText};
    m_contSettings = makeSettingsMenu(contNames, kContract, m_cont, m_cont);
    m_contExport = makeExportMenu(contNames, m_cont, m_cont);
    m_contPrint = makeAction(ObjectNames::actPrintList, u"打印..."_s);
    m_contPdf = makeAction(ObjectNames::actListPdf, u"导出PDF..."_s);
    m_contPrint->setToolTip(u"预览并打印合同列表"_s);
    m_contPdf->setToolTip(u"把合同列表导出为PDF文件"_s);
    connect(m_contPrint, &QAction::triggered, this, [this] { printGrid(m_cont, listTitle(m_cont), dialogParent()); });
    connect(m_contPdf, &QAction::triggered, this,
            [this] { exportGridToPdf(m_cont, listTitle(m_cont), dialogParent()); });

    // Payment toolbar.
    m_tradeBar = new PaymentToolBar(ObjectNames::SpTBXToolbar3, parentWidget);
    m_trdInsert = m_tradeBar->insertCommand();
    m_trdEdit = m_tradeBar->editCommand();
    m_trdDelete = m_tradeBar->deleteCommand();
    m_trdAdvSearch = m_tradeBar->advancedSearchCommand();
    for (QAction *a : {m_trdInsert, m_trdEdit, m_trdDelete, m_tradeBar->refreshCommand(), m_trdAdvSearch,
                       m_tradeBar->setSearchCommand(), m_tradeBar->setGridCommand()})
        m_actions.insert(a->objectName(), a);
    connect(m_tradeBar->refreshCommand(), &QAction::triggered, this, &ContractLists::refreshPayments);
    const ListCommandNames tradeNames{ObjectNames::mnuTrdSet,         ObjectNames::actTrdSetSeach,
                                      ObjectNames::actTrdSetGrid,     ObjectNames::actTrdFitColumns,
                                      ObjectNames::mnuTrdExport,      ObjectNames::actTrdExportExcel,
                                      ObjectNames::actTrdExportHtml,  ObjectNames::actTrdExportText};
    m_tradeSettings = m_tradeBar->settingsMenu();
    QAction *tradeFit = makeAction(ObjectNames::actTrdFitColumns, DataGrid::fitColumnsText());
    m_tradeSettings->addAction(tradeFit);
    connectSettings(m_tradeBar->setSearchCommand(), m_tradeBar->setGridCommand(), tradeFit, kTrade, m_trade);
    QAction *tradeExport = makeAction(ObjectNames::actTrdExport, u"导出"_s);
    m_trdExport = tradeExport;
    m_tradeExport = makeExportMenu(tradeNames, m_trade, m_tradeBar);
    tradeExport->setMenu(m_tradeExport);
    m_tradeBar->addMenuButton(tradeExport);

    // Attachment toolbar.
    m_attachBar = new AttachmentToolBar(ObjectNames::bxbarAtt, parentWidget);
    m_attAdd = m_attachBar->addCommand();
    m_attRemove = m_attachBar->removeCommand();
    m_attOpen = m_attachBar->openCommand();
    m_attSaveAs = m_attachBar->saveAsCommand();
    for (QAction *a : {m_attAdd, m_attRemove, m_attOpen, m_attSaveAs})
        m_actions.insert(a->objectName(), a);
    ListKeys::bind(m_trade, m_trdInsert, ListKeys::add());
    ListKeys::bind(m_trade, m_trdEdit, ListKeys::edit());
    ListKeys::bind(m_trade, m_trdDelete, ListKeys::remove());
    ListKeys::bind(m_attach, m_attAdd, ListKeys::add());
    ListKeys::bind(m_attach, m_attRemove, ListKeys::remove());
    setToolIcons(m_tradeBar);
    setToolIcons(m_attachBar);

    connect(m_cont, &DataGrid::currentRowChanged, this, &ContractLists::onContractRowChanged);
    // A load in steps ends: its count goes to whoever asked; a failure is said once.
    connect(m_cont->gridModel(), &GridModel::loadFinished, this, [this](int rows) {
        if (const auto done = std::exchange(m_counted, {}))
            done(rows);
    });
    connect(m_cont->gridModel(), &GridModel::loadFailed, this, [this](const QString &message) {
        reportDbError(DbError(message, 0));
        if (const auto done = std::exchange(m_counted, {}))
            done(-1);
    });

    const struct {
        DataGrid *grid;
        QString table;
    } lists[] = {{m_cont, kContract}, {m_trade, kTrade}, {m_attach, kAttachment}};
    for (const auto &l : lists) {
        DataGrid *grid = l.grid;
        const QString table = l.table;
        connect(grid, &DataGrid::columnSizeChanged, this, [this, grid, table] { saveColumnWidths(m_db, table, grid); });
        connect(grid, &DataGrid::columnPositionChanged, this,
                [this, grid, table] { saveColumnOrder(m_db, table, grid); });
    }

    updatePaymentActions();
    updateAttachmentActions();
}

ContractLists::~ContractLists()
{
    // Widgets nobody placed are ours to remove.
    for (QWidget *w : {static_cast<QWidget *>(m_cont), static_cast<QWidget *>(m_trade),
                       static_cast<QWidget *>(m_attach), static_cast<QWidget *>(m_tradeBar),
                       static_cast<QWidget *>(m_attachBar)})
        if (w && !w->parent())
            delete w;
}

QAction *ContractLists::makeAction(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(text);
    m_actions.insert(name, a);
    return a;
}

QMenu *ContractLists::makeSettingsMenu(const ListCommandNames &names, const QString &table, DataGrid *list,
                                       QWidget *parent)
{
    auto *menu = new QMenu(u"设置"_s, parent);
    menu->setObjectName(names.settingsMenu);
    QAction *search = makeAction(names.setSearch, u"设置查询"_s);
    QAction *grid = makeAction(names.setGrid, u"设置表格"_s);
    QAction *fit = makeAction(names.fitColumns, DataGrid::fitColumnsText());
    menu->addAction(search);
    menu->addAction(grid);
    menu->addAction(fit);
    connectSettings(search, grid, fit, table, list);
    return menu;
}

void ContractLists::connectSettings(QAction *search, QAction *grid, QAction *fit, const QString &table, DataGrid *list)
{
    connect(search, &QAction::triggered, this, [this, table] { showSettings(table, ColumnSettings::Mode::Search); });
    connect(grid, &QAction::triggered, this, [this, table] { showSettings(table, ColumnSettings::Mode::Grid); });
    // The grid stores the widths through its columnSizeChanged.
    connect(fit, &QAction::triggered, list, &DataGrid::fitColumnsToContents);
}

QMenu *ContractLists::makeExportMenu(const ListCommandNames &names, DataGrid *grid, QWidget *parent)
{
    auto *menu = new QMenu(u"导出"_s, parent);
    menu->setObjectName(names.exportMenu);
    const struct {
        ExportFormat format;
        const QString &name;
        QString text;
    } formats[] = {{ExportFormat::Excel, names.exportExcel, u"导出成Excel"_s},
                   {ExportFormat::Html, names.exportHtml, u"导出成Html"_s},
                   {ExportFormat::Text, names.exportText, u"导出成Text"_s}};
    for (const auto &[f, name, text] : formats) {
        QAction *a = makeAction(name, text);
        menu->addAction(a);
        // The grid may be gone before the action is.
        connect(a, &QAction::triggered, this, [this, grid = QPointer<DataGrid>(grid), f] { exportGrid(grid, f); });
    }
    return menu;
}

QAction *ContractLists::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

QWidget *ContractLists::dialogParent() const { return m_cont->window(); }

// ---------------------------------------------------------------- building

void ContractLists::buildColumns()
{
    const struct {
        DataGrid *grid;
        QString table;
        QString suffix;
    } lists[] = {{m_cont, kContract, u"con"_s}, {m_trade, kTrade, u"trd"_s}, {m_attach, kAttachment, u"att"_s}};
    for (const auto &l : lists) {
        try {
            buildGridColumns(m_db, l.table, l.grid, l.suffix);
        } catch (const DbError &e) {
            reportDbError(e);
        }
    }
    // The column and search settings are stored in the book.
    for (const QString &name : {u"actContSetSeach"_s, u"actContSetGrid"_s, u"actTrdSetSeach"_s, u"actTrdSetGrid"_s})
        if (QAction *a = action(name))
            a->setEnabled(!m_db.isReadOnly());
    updateAttachmentActions();
    updatePaymentActions();
}

// ---------------------------------------------------------------- contract list

int ContractLists::runContractQuery(const ListQuery &query)
{
    WaitCursor wait;
    m_counted = {}; // a load in steps still running is replaced
    try {
        // The rows the statement gave, not those an advanced search filter
        // lets through: the group's count in the tree is this number.
        m_cont->gridModel()->open(m_db, query);
        // Kept without its ORDER BY; a failed statement leaves the list,
        // and so its statement, as they were.
        m_listQuery = query.orderedBy(QString());
        return m_cont->gridModel()->sourceRowCount();
    } catch (const DbError &e) {
        // Said here once; the caller keeps the count it had.
        reportDbError(e);
        return -1;
    }
}

void ContractLists::showContracts(const ListQuery &query, const std::function<void(int rows)> &counted)
{
    // Set first: a list read in one step tells `counted` before open() returns.
    const ListQuery before = std::exchange(m_listQuery, query.orderedBy(QString()));
    m_counted = counted;
    try {
        m_cont->gridModel()->open(m_db, query, GridModel::Loading::InSteps);
    } catch (const DbError &e) {
        m_listQuery = before; // the list shows what it showed
        reportDbError(e);
        if (const auto done = std::exchange(m_counted, {}))
            done(-1);
    }
}

void ContractLists::adjustIndicatorWidth(int rows) { m_cont->setIndicatorWidth(indicatorWidthForRows(rows)); }

QString ContractLists::currentContractId() const { return m_currentId; }

void ContractLists::setCurrentContract(const QString &id)
{
    if (id == m_currentId)
        return;
    m_currentId = id;
    followContract(id);
}

QStringList ContractLists::selectedContractIds() const
{
    QStringList ids;
    for (int row : m_cont->selectedRows())
        ids << m_cont->gridModel()->keyOf(row);
    return ids;
}

void ContractLists::onContractRowChanged(int row)
{
    if (m_holdCurrent)
        return;
    setCurrentContract(m_cont->gridModel()->keyOf(row));
}

void ContractLists::followContract(const QString &id)
{
    loadLowerList(m_trade, RecordLists::paymentsOf(m_currentId));
    updatePaymentActions();
    loadLowerList(m_attach, RecordLists::attachmentsOf(m_currentId));
    updateAttachmentActions();
    emit currentContractChanged(id);
}

void ContractLists::loadLowerList(DataGrid *grid, const ListQuery &query)
{
    try {
        grid->gridModel()->open(m_db, query);
    } catch (const DbError &e) {
        reportDbError(e);
    }
}

// ---------------------------------------------------------------- refresh

void ContractLists::refresh() { refreshGrid(m_cont, true); }

void ContractLists::refreshPayments()
{
    refreshGrid(m_trade, false);
    updatePaymentActions();
}

void ContractLists::refreshAttachments()
{
    refreshGrid(m_attach, false);
    updateAttachmentActions();
}

void ContractLists::takeInContract(const QString &id)
{
    GridModel *m = m_cont->gridModel();
    if (!m->isOpen()) {
        // Nothing listed yet: every contract, the new one current.
        if (runContractQuery(RecordLists::allContracts(appState().currentLevel)) < 0)
            return;
        const int row = m->viewRowOfKey(id);
        if (row >= 0)
            m_cont->setCurrentRow(row);
        setCurrentContract(m->keyOf(m_cont->currentRow()));
        return;
    }
    try {
        const int row = m->takeInRows(RecordLists::contract(id));
        if (row >= 0)
            m_cont->setCurrentRow(row);
    } catch (const DbError &e) {
        reportDbError(e);
    }
    setCurrentContract(m->keyOf(m_cont->currentRow()));
}

void ContractLists::rereadContract(const QString &id)
{
    GridModel *m = m_cont->gridModel();
    try {
        m->rereadRow(id, RecordLists::contract(id));
    } catch (const DbError &e) {
        reportDbError(e);
    }
    if (id == m_currentId)
        followContract(id);
}

void ContractLists::dropContracts(const QStringList &ids)
{
    GridModel *m = m_cont->gridModel();
    const int row = m_cont->currentRow();
    m_holdCurrent = true;
    m->dropRows(ids);
    int target = m->rowCount() == 0 ? -1 : std::clamp(row, 0, m->rowCount() - 1);
    m_cont->setCurrentRow(target);
    m_holdCurrent = false;
    setCurrentContract(m->keyOf(m_cont->currentRow()));
}

void ContractLists::refreshGrid(DataGrid *grid, bool followKey)
{
    GridModel *m = grid->gridModel();
    if (!m->isOpen())
        return;
    if (grid->isEditing()) {
        grid->whenNotEditing([this, grid, followKey] { refreshGrid(grid, followKey); });
        return;
    }
    const DataGrid::Place place = grid->place();
    const int row = grid->currentRow();
    const QString key = m->keyOf(row);
    m_holdCurrent = followKey;
    try {
        m->reopen();
    } catch (const DbError &e) {
        reportDbError(e);
    }
    int target = key.isEmpty() ? -1 : m->viewRowOfKey(key);
    if (target < 0 && m->rowCount() > 0)
        target = row < 0 ? 0 : std::min(row, m->rowCount() - 1);
    grid->setCurrentRow(target);
    grid->restorePlace(place);
    m_holdCurrent = false;
    if (followKey)
        setCurrentContract(m->keyOf(grid->currentRow()));
}

// ---------------------------------------------------------------- commands

void ContractLists::updatePaymentActions()
{
    // A read-only book is read, never changed: 编辑 opens the payment for reading.
    const bool writable = !m_db.isReadOnly();
    const bool hasContract = !m_currentId.isEmpty();
    const bool hasRows = m_trade->model()->rowCount() > 0;
    m_trdInsert->setEnabled(hasContract && writable);
    m_trdDelete->setEnabled(hasRows && writable);
    m_trdEdit->setEnabled(hasRows);
    m_trdExport->setEnabled(hasRows);
    for (QAction *a : m_tradeExport->actions())
        a->setEnabled(hasRows);
}

void ContractLists::updateAttachmentActions()
{
    const bool writable = !m_db.isReadOnly();
    const bool hasContract = !m_currentId.isEmpty();
    const bool hasRows = m_attach->model()->rowCount() > 0;
    m_attAdd->setEnabled(hasContract && writable);
    m_attRemove->setEnabled(hasRows && writable);
    m_attOpen->setEnabled(hasRows);
    m_attSaveAs->setEnabled(hasRows);
}

QString ContractLists::listTitle(DataGrid *grid) const
{
    return grid == m_cont ? u"合同信息"_s : grid == m_trade ? u"收付款记录"_s : u"附件"_s;
}

void ContractLists::exportGrid(DataGrid *grid, ExportFormat format)
{
    exportGridToFile(grid, format, dialogParent(), listTitle(grid));
}

void ContractLists::showSettings(const QString &table, ColumnSettings::Mode mode) { showColumnSettings(m_db, table, mode, dialogParent()); }
