#include "views/ContractLists.h"

#include "views/DataGrid.h"
#include "views/GridColumns.h"
#include "views/GridExport.h"
#include "views/TFSetGrid.h"
#include "app/Prompts.h"
#include "data/Db.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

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
const QString kDragMime = u"application/x-veskcont-contract-ids"_s;
const QString kTradeSql = u"SELECT * FROM Trade WHERE (ContID = ?) ORDER BY TrDate"_s;
// The stored document bytes stay in the book until an attachment is opened.
const QString kAttachSql = u"Select ID, ContID, AttCreateDate, AttTitle, AttExName, AttRemark, AttFileSize, AttName, "
                           "AttMode, AttRangeRefer from Attachment where (ContID = ?)"_s;

void reportDbError(const DbError &e) { Prompts::current().error(e.message(), u"青杉合同管理"_s); }

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A toolbar button that opens its action's submenu.
void addMenuButton(QToolBar *bar, QAction *holder)
{
    bar->addAction(holder);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(holder)))
        button->setPopupMode(QToolButton::InstantPopup);
}
} // namespace

ContractLists::ContractLists(Db &db, QWidget *parentWidget) : QObject(parentWidget), m_db(db), m_parent(parentWidget)
{
    setObjectName(u"ContractLists"_s);

    m_cont = new DataGrid(parentWidget);
    m_cont->setObjectName(u"grdContdb"_s);
    m_cont->setRowNumbers(true);
    m_cont->setFooterVisible(true);
    m_cont->setQuickCustomization(true);
    m_cont->setDragEnabled(true);
    m_cont->setDragDropMode(QAbstractItemView::DragOnly);
    m_cont->gridModel()->setDragMimeType(kDragMime);

    m_trade = new DataGrid(parentWidget);
    m_trade->setObjectName(u"grdTradedb"_s);
    m_trade->setFooterVisible(true);
    m_trade->setQuickCustomization(true);

    m_attach = new DataGrid(parentWidget);
    m_attach->setObjectName(u"grdAttachDB"_s);
    m_attach->setFitColumnsToWidth(true);

    m_contId = new QLineEdit(parentWidget);
    m_contId->setObjectName(u"EdtContID"_s);
    m_contId->setReadOnly(true);
    m_contId->hide();

    // The contract toolbar's own commands; the main window places them.
    QAction *refresh = makeAction(u"actContRefresh"_s, u"刷新"_s);
    connect(refresh, &QAction::triggered, this, &ContractLists::refresh);
    m_contSettings = makeSettingsMenu(u"Cont"_s, kContract, m_cont);
    m_contExport = makeExportMenu(u"Cont"_s, m_cont, m_cont);

    // Payment toolbar.
    m_tradeBar = new QToolBar(parentWidget);
    m_tradeBar->setObjectName(u"SpTBXToolbar3"_s);
    m_tradeBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_tradeBar->addAction(makeAction(u"actTrdInset"_s, u"增加"_s));
    m_tradeBar->addAction(makeAction(u"actTrdEdit"_s, u"编辑"_s));
    m_tradeBar->addAction(makeAction(u"actTrdDelete"_s, u"删除"_s));
    QAction *tradeRefresh = makeAction(u"actTrdRefresh"_s, u"刷新"_s);
    connect(tradeRefresh, &QAction::triggered, this, &ContractLists::refreshPayments);
    m_tradeBar->addAction(tradeRefresh);
    m_tradeBar->addAction(makeAction(u"actTrdAdvSeach"_s, u"高级查询"_s));
    m_tradeBar->addSeparator();
    m_tradeSettings = makeSettingsMenu(u"Trd"_s, kTrade, m_tradeBar);
    addMenuButton(m_tradeBar, m_tradeSettings->menuAction());
    QAction *tradeExport = makeAction(u"actTrdExport"_s, u"导出"_s);
    m_tradeExport = makeExportMenu(u"Trd"_s, m_trade, m_tradeBar);
    tradeExport->setMenu(m_tradeExport);
    addMenuButton(m_tradeBar, tradeExport);

    // Attachment toolbar.
    m_attachBar = new QToolBar(parentWidget);
    m_attachBar->setObjectName(u"bxbarAtt"_s);
    m_attachBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_attachBar->addAction(makeAction(u"actAttAdd"_s, u"添加"_s));
    m_attachBar->addAction(makeAction(u"actAttRemove"_s, u"删除"_s));
    m_attachBar->addAction(makeAction(u"actAttOpen"_s, u"打开"_s));
    m_attachBar->addAction(makeAction(u"actAttSaveAs"_s, u"另存为"_s));

    connect(m_cont, &DataGrid::currentRowChanged, this, &ContractLists::onContractRowChanged);
    connect(m_contId, &QLineEdit::textChanged, this, &ContractLists::followContract);

    const struct {
        DataGrid *grid;
        QString table;
    } lists[] = {{m_cont, kContract}, {m_trade, kTrade}, {m_attach, kAttachment}};
    for (const auto &l : lists) {
        DataGrid *grid = l.grid;
        const QString table = l.table;
        connect(grid, &DataGrid::columnSizeChanged, this, [this, grid, table] { SaveColumnWidths(m_db, table, grid); });
        connect(grid, &DataGrid::columnPositionChanged, this,
                [this, grid, table] { SaveColumnOrder(m_db, table, grid); });
    }

    UpdatePaymentActions();
    UpdateAttachmentActions();
}

ContractLists::~ContractLists()
{
    // Widgets nobody placed are ours to remove.
    for (QWidget *w : {static_cast<QWidget *>(m_cont), static_cast<QWidget *>(m_trade),
                       static_cast<QWidget *>(m_attach), static_cast<QWidget *>(m_tradeBar),
                       static_cast<QWidget *>(m_attachBar), static_cast<QWidget *>(m_contId)})
        if (w && !w->parent())
            delete w;
}

QAction *ContractLists::makeAction(const QString &name, const QString &text)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(text);
    return a;
}

QMenu *ContractLists::makeSettingsMenu(const QString &key, const QString &table, QWidget *parent)
{
    auto *menu = new QMenu(u"设置"_s, parent);
    menu->setObjectName(u"mnu"_s + key + u"Set"_s);
    QAction *search = makeAction(u"act"_s + key + u"SetSeach"_s, u"设置查询"_s);
    QAction *grid = makeAction(u"act"_s + key + u"SetGrid"_s, u"设置表格"_s);
    menu->addAction(search);
    menu->addAction(grid);
    connect(search, &QAction::triggered, this, [this, table] { showSettings(table, 2); });
    connect(grid, &QAction::triggered, this, [this, table] { showSettings(table, 1); });
    return menu;
}

QMenu *ContractLists::makeExportMenu(const QString &key, DataGrid *grid, QWidget *parent)
{
    auto *menu = new QMenu(u"导出"_s, parent);
    menu->setObjectName(u"mnu"_s + key + u"Export"_s);
    const char *formats[] = {"Excel", "Html", "Text"};
    for (int f = 1; f <= 3; ++f) {
        const QString suffix = QString::fromLatin1(formats[f - 1]);
        QAction *a = makeAction(u"act"_s + key + u"Export"_s + suffix, u"导出成"_s + suffix);
        menu->addAction(a);
        // The grid may be gone before the action is.
        connect(a, &QAction::triggered, this, [this, grid = QPointer<DataGrid>(grid), f] { exportGrid(grid, f); });
    }
    return menu;
}

QAction *ContractLists::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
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
            BuildGridColumns(m_db, l.table, l.grid, l.suffix);
        } catch (const DbError &e) {
            reportDbError(e);
        }
    }
    UpdateAttachmentActions();
    UpdatePaymentActions();
}

// ---------------------------------------------------------------- contract list

int ContractLists::RunContractQuery(const ListQuery &query, const QString &orderBy)
{
    WaitCursor wait;
    m_listQuery = query;
    try {
        return m_cont->gridModel()->open(m_db, query, orderBy);
    } catch (const DbError &) {
        return 0;
    }
}

void ContractLists::AdjustIndicatorWidth(int rows) { m_cont->setIndicatorWidth(IndicatorWidthForRows(rows)); }

QString ContractLists::currentContractId() const { return m_contId->text(); }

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
    m_contId->setText(m_cont->gridModel()->keyOf(row));
}

void ContractLists::followContract(const QString &id)
{
    loadLowerList(m_trade, kTradeSql);
    UpdatePaymentActions();
    loadLowerList(m_attach, kAttachSql);
    UpdateAttachmentActions();
    emit currentContractChanged(id);
}

void ContractLists::loadLowerList(DataGrid *grid, const QString &sql)
{
    try {
        grid->gridModel()->open(m_db, ListQuery{sql, {m_contId->text()}});
    } catch (const DbError &e) {
        reportDbError(e);
    }
}

// ---------------------------------------------------------------- refresh

void ContractLists::refresh() { refreshGrid(m_cont, true); }

void ContractLists::refreshPayments()
{
    refreshGrid(m_trade, false);
    UpdatePaymentActions();
}

void ContractLists::refreshAttachments()
{
    refreshGrid(m_attach, false);
    UpdateAttachmentActions();
}

void ContractLists::refreshGrid(DataGrid *grid, bool followKey)
{
    GridModel *m = grid->gridModel();
    if (!m->isOpen())
        return;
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
    m_holdCurrent = false;
    if (followKey)
        m_contId->setText(m->keyOf(grid->currentRow()));
}

// ---------------------------------------------------------------- commands

void ContractLists::UpdatePaymentActions()
{
    const bool hasContract = !m_contId->text().isEmpty();
    const bool hasRows = m_trade->model()->rowCount() > 0;
    action(u"actTrdInset"_s)->setEnabled(hasContract);
    action(u"actTrdDelete"_s)->setEnabled(hasRows);
    action(u"actTrdEdit"_s)->setEnabled(hasRows);
    action(u"actTrdExport"_s)->setEnabled(hasRows);
    for (const char *f : {"actTrdExportExcel", "actTrdExportHtml", "actTrdExportText"})
        action(QString::fromLatin1(f))->setEnabled(hasRows);
}

void ContractLists::UpdateAttachmentActions()
{
    const bool hasContract = !m_contId->text().isEmpty();
    const bool hasRows = m_attach->model()->rowCount() > 0;
    action(u"actAttAdd"_s)->setEnabled(hasContract);
    action(u"actAttRemove"_s)->setEnabled(hasRows);
    action(u"actAttOpen"_s)->setEnabled(hasRows);
    action(u"actAttSaveAs"_s)->setEnabled(hasRows);
}

void ContractLists::exportGrid(DataGrid *grid, int format) { ExportGrid(grid, format, dialogParent()); }

void ContractLists::showSettings(const QString &table, int mode) { ShowColumnSettings(m_db, table, mode, dialogParent()); }
