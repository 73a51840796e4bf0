#include "app/MainComposer.h"
#include "app/ObjectNames.h"

#include "app/HelpCommands.h"
#include "app/MainWindow.h"
#include "attachments/AttachmentCommands.h"
#include "backup/BackupController.h"
#include "data/ServerLink.h"
#include "data/server/BookChanges.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "groups/GroupTreePanel.h"
#include "groups/GroupTreeView.h"
#include "records/ContractCommands.h"
#include "records/OverviewWindow.h"
#include "records/OverviewNotifier.h"
#include "i18n/ComponentTexts.h"
#include "notify/ReminderController.h"
#include "desktop/DesktopCommands.h"
#include "update/UpdateCommands.h"
#include "app/StartupQueue.h"
#include "views/ContractLists.h"
#include "views/DataGrid.h"
#include "views/QuickSearchBar.h"
#include "views/ToolIcons.h"
#include "views/FilterBuilderDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// How long "已重新连接" stays in the status bar.
constexpr int kReconnectedMessageMs = 5000;

// A tab page: a toolbar over its grid.
QWidget *pageOf(QToolBar *bar, QWidget *grid, QWidget *extra = nullptr)
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    if (bar)
        lay->addWidget(bar);
    lay->addWidget(grid, 1);
    if (extra)
        lay->addWidget(extra);
    return page;
}
} // namespace

MainComposer::MainComposer(MainWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(u"MainComposer"_s);
    m_lists = new ContractLists(DataModule::instance().bookDb(), &window);
    // Owned here, so it goes before the window's widgets it points at.
    m_lists->setParent(this);
    m_groups = new GroupTreePanel(&window);
    m_search = new QuickSearchBar(window.searchBox(), window.searchButton(), this);
    // A new contract starts in the focused user group; a system group gives none.
    m_contracts = new ContractCommands(DataModule::instance().bookDb(), *m_lists, [this] {
        const GroupNodeData g = m_groups->currentGroup();
        return g.isSystem || g.caption.isEmpty() ? ContractForm::PresetGroup() : ContractForm::PresetGroup{g.caption, g.id};
    }, &window);
    m_backup = new BackupController(DataModule::instance().bookDb(), &window, this);
    m_reminders = new ReminderController(DataModule::instance().bookDb(), &window, this);
    m_updates = new UpdateCommands(&window);
    m_desktop = new DesktopCommands(&window, QCoreApplication::applicationFilePath());
    m_notices = new OverviewNotifier(DataModule::instance().bookDb(), nullptr, this);
    placeWidgets();
    buildContractToolBar();
    buildRecordMenus();
    buildFileMenu();
    placeMenuCommands();
    buildOverviewCommands();
    wire();
    wireStartupChecks();
    keepServerConnected();
    followOtherUsers();
}

void MainComposer::buildFileMenu()
{
    // "备份数据库..." in its own section after 修改密码, then our own
    // commands in a group of theirs, and "退出" last after its separator.
    QMenu *file = m_window.fileMenu();
    const QList<QAction *> actions = file->actions();
    QAction *calendar = m_window.exportCalendarAction();
    qsizetype exitAt = -1;
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions.at(i)->objectName() == ObjectNames::BXItemExit)
            exitAt = i;
    QAction *exitSeparator = actions.at(exitAt - 1);
    file->insertAction(calendar, m_backup->backupAction());
    file->insertSeparator(calendar);
    file->insertAction(calendar, m_contracts->importAction());
    file->insertActions(exitSeparator,
        {m_lists->contractPrintAction(), m_lists->contractPdfAction(), m_window.serverBookAction(),
            m_window.copyBookAction()});
}

void MainComposer::buildOverviewCommands()
{
    // After the program's own commands: the last item of 视图, and on the
    // contract toolbar after 退出.
    QAction *item = m_window.viewMenu()->addAction(u"合同概览"_s, this, &MainComposer::showOverview);
    item->setObjectName(ObjectNames::actOverview);
    QToolBar *bar = m_window.contractToolBar();
    bar->addSeparator();
    QAction *tool = bar->addAction(u"合同概览"_s, this, &MainComposer::showOverview);
    tool->setObjectName(ObjectNames::actContOverview);
    tool->setToolTip(u"打开合同概览：逾期和即将到期的收付款计划、即将到期的合同"_s);
    setToolIcons(bar);
}

void MainComposer::showOverview()
{
    Db &db = DataModule::instance().bookDb();
    if (!db.isOpen())
        return;
    if (!m_overview) {
        m_overview = new OverviewWindow(db, &m_window);
        connect(m_overview, &OverviewWindow::contractRequested, m_contracts, &ContractCommands::editContractById);
        // It follows saves, deletes and payments while it is shown.
        const auto follow = [w = m_overview] {
            if (w->isVisible())
                w->reload();
        };
        connect(m_contracts, &ContractCommands::recordsChanged, m_overview, follow);
        connect(&m_window, &MainWindow::openListsRequested, m_overview, follow);
        // Its connection belongs to the book it was opened for.
        connect(&DataModule::instance(), &DataModule::bookOpened, m_overview, [w = m_overview] { w->reader().drop(); });
    } else {
        m_overview->reload();
    }
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
}

void MainComposer::placeWidgets()
{
    m_window.setGroupPanel(m_groups);
    // The tree takes dragged groups and contracts; a dropped book opens as anywhere else.
    m_window.acceptBookDrops(m_groups->tree()->viewport());
    m_window.setContractPage(m_lists->contractGrid());
    m_window.setTradePage(pageOf(m_lists->tradeToolBar(), m_lists->tradeGrid()));
    m_window.setAttachmentPage(pageOf(m_lists->attachToolBar(), m_lists->attachGrid()));
}

void MainComposer::buildContractToolBar()
{
    QToolBar *bar = m_window.contractToolBar();
    QAction *before = m_window.contractToolBarExitSeparator();
    bar->insertAction(before, m_contracts->insertAction());
    bar->insertAction(before, m_contracts->editAction());
    bar->insertAction(before, m_contracts->deleteAction());
    if (QAction *refresh = m_lists->contractRefreshAction())
        bar->insertAction(before, refresh);

    auto *adv = new QAction(u"高级查询"_s, bar);
    adv->setObjectName(ObjectNames::actContAdvSeach);
    connect(adv, &QAction::triggered, this,
            [this] { showFilterBuilder(m_lists->contractGrid()->gridModel(), &m_window); });
    bar->insertAction(before, adv);

    // "设置" and "导出" open their submenus from the toolbar.
    const auto addMenu = [&](QMenu *menu, const QString &name) {
        if (!menu)
            return;
        QAction *sep = bar->insertSeparator(before);
        Q_UNUSED(sep);
        QAction *a = menu->menuAction();
        a->setObjectName(name);
        bar->insertAction(before, a);
        if (auto *tb = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            tb->setPopupMode(QToolButton::InstantPopup);
    };
    addMenu(m_lists->contractSettingsMenu(), ObjectNames::SpTBXSubmenuSet);
    if (QMenu *exp = m_lists->contractExportMenu()) {
        QAction *a = exp->menuAction();
        a->setObjectName(ObjectNames::SpTBXSubmenuExport);
        bar->insertAction(before, a);
        if (auto *tb = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            tb->setPopupMode(QToolButton::InstantPopup);
    }

    setToolIcons(bar);

    if (QAction *trdAdv = m_lists->paymentAdvancedSearchAction())
        connect(trdAdv, &QAction::triggered, this,
                [this] { showFilterBuilder(m_lists->tradeGrid()->gridModel(), &m_window); });
}

void MainComposer::buildRecordMenus()
{
    QMenu *edit = m_window.editMenu();
    edit->addAction(m_contracts->menuRefreshAction());
    edit->addSeparator();
    edit->addAction(m_contracts->insertAction());
    edit->addAction(m_contracts->editAction());
    edit->addAction(m_contracts->deleteAction());
    m_window.settingsMenu()->addAction(m_contracts->dictionaryAction());
}

// The subsystems' menu commands in the menus of the menu bar.
void MainComposer::placeMenuCommands()
{
    QMenuBar *bar = m_window.menuBar();
    m_window.settingsMenu()->addSeparator();
    m_window.settingsMenu()->addAction(m_reminders->settingsAction());
    m_window.settingsMenu()->addAction(m_updates->checkAtStartAction());
    // Our own settings follow the program's first ones.
    m_window.settingsMenu()->addSeparator();
    m_window.settingsMenu()->addAction(m_notices->desktopAction());
    QMenu *tools = bar->addMenu(u"工具(&T)"_s);
    tools->setObjectName(ObjectNames::mnuTools);
    m_desktop->fillMenu(tools);
    QMenu *help = bar->addMenu(u"帮助(&H)"_s);
    help->setObjectName(ObjectNames::mnuHelp);
    m_help = new HelpCommands(&m_window);
    m_help->fillMenu(help, m_updates->onlineUpdateAction());
}

void MainComposer::wire()
{
    connect(&m_window, &MainWindow::updateCheckDue, m_updates, &UpdateCommands::checkForUpdate);
    // After the backup check, which answers the same timer: when its end, not
    // the timer, so a backup dialog open meanwhile is closed first.
    connect(m_backup, &BackupController::dueCheckDone, m_desktop, &DesktopCommands::checkAssociation);
    connect(&m_window, &MainWindow::localizeRequested, this, [] { localizeComponentTexts(); });
    connect(&m_window, &MainWindow::openListsRequested, this, [this] {
        m_lists->buildColumns();
        m_contracts->applyBookAccess();
        m_groups->refresh();
        if (m_search)
            m_search->updatePlaceholder();
    });
    // After "设置查询" the ticked fields may have changed.
    if (m_search && m_lists->contractSettingsMenu())
        for (QAction *a : m_lists->contractSettingsMenu()->actions())
            connect(a, &QAction::triggered, m_search, &QuickSearchBar::updatePlaceholder);
    connect(&m_window, &MainWindow::updateListActionsRequested, this, [this] {
        m_lists->updateAttachmentActions();
        m_lists->updatePaymentActions();
    });

    // A selected group fills the contract list; its count goes back to the node.
    // The first screen shows at once; the count comes when every row is in.
    connect(m_groups, &GroupTreePanel::listRequested, this, [this](const ListQuery &query) {
        m_lists->showContracts(query, [this](int rows) {
            m_lists->adjustIndicatorWidth(rows);
            // A failed statement was reported; the node keeps the count it showed.
            if (rows >= 0)
                m_groups->setFocusedNodeCount(rows);
        });
        if (m_search)
            m_search->setCurrentStatement(m_groups->currentListQuery());
    });
    if (m_search)
        connect(m_search, &QuickSearchBar::listRequested, this, [this](const ListQuery &query) {
            // Sized as after a group selection, so the row numbers stay readable.
            m_lists->showContracts(query, [this](int rows) { m_lists->adjustIndicatorWidth(rows); });
            m_groups->setCurrentListQuery(query);
        });
    connect(m_groups, &GroupTreePanel::contractsMoved, this, [this] { m_lists->refresh(); });
    // An import may have made groups.
    connect(m_contracts, &ContractCommands::contractsImported, m_groups, &GroupTreePanel::refresh);
    // The tree's counts follow added, changed and deleted contracts.
    connect(m_contracts, &ContractCommands::contractsChanged, m_groups, &GroupTreePanel::recountShownNodes);

    // The attachment tab: commands for the current contract's list.
    m_attachments = new AttachmentCommands(
        DataModule::instance().bookDb(), [lists = m_lists] { return lists->currentContractId(); },
        m_lists->attachGrid(), &m_window);
    m_attachments->setParent(this);
    m_attachments->connectActions(m_lists->attachmentAddAction(), m_lists->attachmentRemoveAction(),
                                  m_lists->attachmentOpenAction(), m_lists->attachmentSaveAsAction());
    m_attachments->editOnDoubleClick();
    m_attachments->acceptDroppedFiles(m_lists->attachmentAddAction());
    connect(m_attachments, &AttachmentCommands::listChanged, m_lists, &ContractLists::refreshAttachments);
    connect(m_attachments, &AttachmentCommands::copyExtracted, this,
            [this](const QString &path) { m_window.extractedAttachments() << path; });
}

void MainComposer::followOtherUsers()
{
    m_changes = new BookChanges(DataModule::instance().bookDb(), this);
    connect(&DataModule::instance(), &DataModule::bookOpened, m_changes, &BookChanges::start);
    // What 刷新 does, and the lists below for their own tables; an empty set
    // (the listening connection is up, first or again) may hide any change.
    // A list being edited is read once the edit is written (ContractLists).
    connect(m_changes, &BookChanges::changed, this, [this](const QSet<QString> &tables) {
        // Read again once the book's own connection is back.
        if (m_link->isDown())
            return;
        const auto touched = [&tables](const QString &table) { return tables.isEmpty() || tables.contains(table); };
        const QString current = m_lists->currentContractId();
        m_lists->refresh();
        // Another current contract has had its lower lists read just now.
        const bool followed = m_lists->currentContractId() != current;
        if (touched(u"trade"_s) && !followed)
            m_lists->refreshPayments();
        if (touched(u"attachment"_s) && !followed)
            m_lists->refreshAttachments();
        // Groups and the dictionary's items make the tree's nodes: another
        // user's new or renamed group fills the tree anew, as 刷新分组 does;
        // otherwise the counts follow.
        if (touched(u"classview"_s) || touched(u"dict"_s))
            m_groups->refresh();
        else
            m_groups->recountShownNodes();
        if (m_overview && m_overview->isVisible())
            m_overview->reload();
    });
}

void MainComposer::keepServerConnected()
{
    m_link = new ServerLink(DataModule::instance().bookDb(), this);
    connect(&DataModule::instance(), &DataModule::bookOpened, m_link, &ServerLink::start);
    // Said once each way; meanwhile the lists keep the rows they show and
    // a command that writes is refused with the connection's message.
    connect(m_link, &ServerLink::lost, this,
            [this] { m_window.statusBar()->showMessage(u"与服务器的连接已断开，正在重新连接…"_s); });
    connect(m_link, &ServerLink::restored, this, [this] {
        m_window.statusBar()->showMessage(u"已重新连接"_s, kReconnectedMessageMs);
        // Anything may have changed while away: the listening connection is
        // made anew, and its first LISTEN has everything read again.
        m_changes->start();
    });
}

void MainComposer::wireStartupChecks()
{
    // Both run on the GUI thread's connection; the tree fill reads through its own.
    // Each start-up question waits until the one before it is closed.
    m_startup = new StartupQueue(this);
    m_updates->setStartupQueue(m_startup);
    connect(&m_window, &MainWindow::backupCheckDue, this, [this] { m_startup->run([this] { m_backup->checkDue(); }); });
    connect(m_backup, &BackupController::statusText, &m_window, &MainWindow::showPathPanelText);
    connect(&m_window, &MainWindow::reminderDue, this,
        [this](bool showAtStart) { m_startup->run([this, showAtStart] { m_reminders->startupReminder(showAtStart); }); });
    // The desktop notification comes after the reminder offer is answered.
    connect(&m_window, &MainWindow::reminderDue, this, [this] { m_startup->run([this] { m_notices->start(); }); });
    connect(&m_window, &MainWindow::startupFinished, m_notices, &OverviewNotifier::readSetting);
    // The notification's "打开概览".
    connect(m_notices, &OverviewNotifier::overviewRequested, this, &MainComposer::showOverview);
    // The due contracts become the list and the current list statement; the
    // group tree is left as it is.
    connect(m_reminders, &ReminderController::listRequested, this, [this](const ListQuery &query) {
        m_lists->showContracts(query, [this](int rows) { m_lists->adjustIndicatorWidth(rows); });
        m_groups->setCurrentListQuery(query);
        if (m_search)
            m_search->setCurrentStatement(query);
    });
}
