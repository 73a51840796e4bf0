/*
 * Builds the main contract window with its menus, toolbars, splitter panels, status bar, tray icon
 * and start-up timers, and runs the start-up the first time the window is made visible. The panels
 * begin as named placeholder widgets, which the subsystems swap for their own widgets through the
 * set…Page and setGroupPanel methods. The window mostly reaches them by emitting signals such as
 * openListsRequested, updateListActionsRequested and startupFinished. A command-word run emits its
 * word and closes; any other run must open or choose a book before settings load and the timers
 * start. On close it writes the window bounds, the ticked skin and the current file once, then
 * removes extracted attachment copies.
 */
#include "app/MainWindow.h"
#include "records/CalendarExport.h"
#include "app/ProgramInfo.h"
#include "app/ObjectNames.h"

#include "app/AppState.h"
#include "app/ConfigIni.h"
#include "app/Endpoints.h"
#include "app/Prompts.h"
#include "app/SkinStore.h"
#include "attachments/ExtractedCopies.h"
#include "data/BookCopyCommand.h"
#include "data/books/BookFiles.h"
#include "data/DataHelpers.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "data/server/ServerAddress.h"
#include "views/DroppedFiles.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Read once at static initialisation and used both as the window title and as the title of the
// settings-not-saved prompt.
const QString kTitle = programTitle();

// Only the object name matters: replacePlaceholder later finds this blank widget by that name and
// swaps in the real content.
QWidget *placeholder(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// A container whose only child widget is a replaceable placeholder.
QWidget *holder(QWidget *container, const QString &placeholderName)
{
    // Zero margins and spacing let the widget that replaces the placeholder fill the container
    // edge to edge.
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(placeholder(placeholderName, container));
    return container;
}

QTabWidget *pageControl(const QString &name, QWidget *parent)
{
    // Document mode drops the tab frame, and the style sheet gives each tab a fixed width of 150
    // pixels.
    auto *pgc = new QTabWidget(parent);
    pgc->setObjectName(name);
    pgc->setDocumentMode(true);
    pgc->tabBar()->setStyleSheet(u"QTabBar::tab { width: 150px; }"_s);
    return pgc;
}
} // namespace

// The command line is parsed in the initialiser list, before any widget exists, so the skin
// decision at the end can depend on its kind.
MainWindow::MainWindow(const QStringList &args, BookDialogs *dialogs, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_command(StartupCommand::parse(args))
{
    setObjectName(ObjectNames::Tfmain);
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(u":/app/veskcont.png"_s));
    buildMenus();
    buildToolBars();
    buildPanels();
    buildStatusBar();
    // The tray icon copies windowIcon(), so it must be built after setWindowIcon above, or it
    // would get an empty icon.
    buildTray();
    buildTimers();
    // These 800 by 600 pixels are the size the splitter sizes in buildPanels add up to; runStartup
    // later replaces them with the stored bounds through applyBounds.
    move(0, 0);
    resize(800, 600);
    setAcceptDrops(true);

    // Each captionChanged from the data module overwrites the fixed title set above.
    connect(&DataModule::instance(), &DataModule::captionChanged, this, &QWidget::setWindowTitle);

    // A command-word run must not touch Config.ini at all.
    if (m_command.kind != StartupCommand::CommandWord)
        loadSkin();
}

MainWindow::~MainWindow() = default;

QString MainWindow::settingsNotSavedText(const QString &path)
{
    // The path is shown with the platform's separators, so it uses backslashes on Windows.
    return u"设置没有保存到文件“%1”，这次的窗口大小、位置等设置没有记住。"_s.arg(QDir::toNativeSeparators(path));
}

void MainWindow::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(ObjectNames::bxbarMain);
    setMenuBar(bar);

    m_fileMenu = bar->addMenu(u"文件(&F)"_s);
    m_fileMenu->setObjectName(ObjectNames::mnuFile);
    QAction *newBook = m_fileMenu->addAction(u"新建合同数据库..."_s, this, &MainWindow::newBook);
    newBook->setObjectName(ObjectNames::TBXItem38);
    QAction *open = m_fileMenu->addAction(u"打开合同数据库..."_s, this, &MainWindow::openBook);
    open->setObjectName(ObjectNames::TBXItem37);
    m_fileMenu->addSeparator();
    m_changePassword = m_fileMenu->addAction(u"修改密码..."_s, this, &MainWindow::changePassword);
    m_changePassword->setObjectName(ObjectNames::TBXItem39);
    m_fileMenu->addSeparator();
    // Our own commands in a group of their own; 退出 stays last.
    m_exportCalendar = m_fileMenu->addAction(u"导出日历..."_s, this, &MainWindow::exportCalendarFile);
    m_exportCalendar->setObjectName(ObjectNames::actExportCalendar);
    m_fileMenu->addSeparator();
    QAction *exit = m_fileMenu->addAction(u"退出"_s, this, &QWidget::close);
    exit->setObjectName(ObjectNames::BXItemExit);
    // This action and the copy action below are owned by the window but are not added to any menu
    // here; only their triggered signals are wired.
    m_serverBook = new QAction(u"连接服务器账本..."_s, this);
    m_serverBook->setObjectName(ObjectNames::actServerBook);
    m_serverBook->setToolTip(u"打开保存在 PostgreSQL 服务器上、多人共用的合同账本"_s);
    connect(m_serverBook, &QAction::triggered, this, &MainWindow::connectServerBook);
    m_copyBook = new QAction(u"复制账本..."_s, this);
    m_copyBook->setObjectName(ObjectNames::actCopyBook);
    m_copyBook->setToolTip(u"把打开的文件账本复制到服务器上的空数据库，或把打开的服务器账本复制为新的合同数据文件"_s);
    connect(m_copyBook, &QAction::triggered, this, &MainWindow::copyBook);

    // The subsystems fill 编辑 and 设置 with their commands.
    m_editMenu = bar->addMenu(u"编辑(&E)"_s);
    m_editMenu->setObjectName(ObjectNames::mnuEdit);

    QMenu *view = m_viewMenu = bar->addMenu(u"视图(&V)"_s);
    view->setObjectName(ObjectNames::mnuView);
    // Ctrl+F8 hides the window to the tray, or only minimises it when there is no tray (see
    // minimizeToTray).
    QAction *taskBar = view->addAction(u"最小化到任务栏"_s, this, &MainWindow::minimizeToTray);
    taskBar->setObjectName(ObjectNames::BXItemTaskBar);
    taskBar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));

    m_settingsMenu = bar->addMenu(u"设置(&S)"_s);
    m_settingsMenu->setObjectName(ObjectNames::mnuSet);
    buildSkinMenu(m_settingsMenu->addMenu(u"皮肤"_s));
}

void MainWindow::buildSkinMenu(QMenu *menu)
{
    menu->setObjectName(ObjectNames::mnuSkin);
    // One radio group; none is ticked at start, whatever skin was loaded.
    auto *group = new QActionGroup(menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const SkinStore::Item &item : SkinStore::menuItems()) {
        QAction *a = menu->addAction(item.caption);
        a->setObjectName(item.objectName);
        a->setCheckable(true);
        a->setData(item.number);
        group->addAction(a);
        // The skin number is captured by value, so each action passes its own number rather than
        // whatever the loop variable last held.
        connect(a, &QAction::triggered, this, [this, number = item.number] { chooseSkin(number); });
    }
}

// An unknown number falls back to noSkin. closeEvent saves m_tickedSkin rather than m_skinIndex,
// so the value written back is the one last picked from this menu.
void MainWindow::chooseSkin(int number)
{
    m_skinIndex = SkinStore::isSkin(number) ? number : SkinStore::noSkin;
    SkinStore::apply(m_skinIndex);
    m_tickedSkin = m_skinIndex;
}

void MainWindow::buildToolBars()
{
    m_contractBar = new QToolBar(u"合同"_s, this);
    m_contractBar->setObjectName(ObjectNames::SpTBXToolbar1);
    m_contractBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_exitSeparator = m_contractBar->addSeparator();
    QAction *exit = m_contractBar->addAction(u"退出"_s, this, &QWidget::close);
    exit->setObjectName(ObjectNames::actContExit);
    addToolBar(Qt::TopToolBarArea, m_contractBar);

    auto *search = new QToolBar(u"查询"_s, this);
    search->setObjectName(ObjectNames::SpTBXToolbar2);
    m_searchBox = new QLineEdit(search);
    m_searchBox->setObjectName(ObjectNames::btnEdtCont);
    m_searchBox->setFixedWidth(197);
    search->addWidget(m_searchBox);
    m_searchButton = new QToolButton(search);
    m_searchButton->setObjectName(ObjectNames::TBXButton2);
    m_searchButton->setText(u"查询"_s);
    m_searchButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    search->addWidget(m_searchButton);
    addToolBar(Qt::TopToolBarArea, search);
}

// Left: the group holder. Right: a vertical splitter with the contract tab above and, below it, a
// panel with the payment and attachment tabs.
void MainWindow::buildPanels()
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(ObjectNames::cxSplitter1);
    split->setHandleWidth(8);
    split->setChildrenCollapsible(false);

    auto *left = holder(new QWidget(split), ObjectNames::pnlleftContent);
    left->setObjectName(ObjectNames::pnlleft);
    m_groupHolder = left;
    left->resize(238, left->height());

    auto *right = new QWidget(split);
    right->setObjectName(ObjectNames::pnlRight);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    auto *tb = new QSplitter(Qt::Vertical, right);
    tb->setObjectName(ObjectNames::splTB);
    tb->setHandleWidth(8);
    tb->setChildrenCollapsible(false);
    rightLayout->addWidget(tb);

    QTabWidget *pgc1 = pageControl(ObjectNames::pgc1, tb);
    auto *tsCont = holder(new QWidget(pgc1), ObjectNames::tsContContent);
    tsCont->setObjectName(ObjectNames::tsCont);
    m_contractHolder = tsCont;
    pgc1->addTab(tsCont, u"合同信息"_s);

    auto *pnl5 = new QWidget(tb);
    pnl5->setObjectName(ObjectNames::pnl5);
    auto *pnl5Layout = new QVBoxLayout(pnl5);
    pnl5Layout->setContentsMargins(0, 0, 0, 0);
    QTabWidget *pgc2 = pageControl(ObjectNames::pgc2, pnl5);
    pnl5Layout->addWidget(pgc2);
    auto *tsTrade = holder(new QWidget(pgc2), ObjectNames::tsTradeContent);
    tsTrade->setObjectName(ObjectNames::tsTrade);
    m_tradeHolder = tsTrade;
    pgc2->addTab(tsTrade, u"收付款记录"_s);
    auto *tsAtt = holder(new QWidget(pgc2), ObjectNames::tsAttContent);
    tsAtt->setObjectName(ObjectNames::tsAtt);
    m_attachmentHolder = tsAtt;
    pgc2->addTab(tsAtt, u"附件"_s);
    // Every switch between the payment tab and the attachment tab re-emits
    // updateListActionsRequested.
    connect(pgc2, &QTabWidget::currentChanged, this, &MainWindow::updateListActionsRequested);

    tb->addWidget(pgc1);
    tb->addWidget(pnl5);
    // The upper contract page takes all extra height and the lower tabs keep theirs. The sizes 331
    // and 269 add up to the starting height of 600.
    tb->setStretchFactor(0, 1);
    tb->setStretchFactor(1, 0);
    tb->setSizes({600 - 269, 269});

    split->addWidget(left);
    split->addWidget(right);
    // The left group panel keeps its width when the window is resized. Here 238 + 562 = 800, the
    // starting width.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({238, 800 - 238});
    setCentralWidget(split);
}

void MainWindow::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(ObjectNames::TBXStatusBar1);
    setStatusBar(bar);

    // Panels take their width when there is room and give way in a narrow
    // window, so the stored window width is not overruled by the status bar.
    auto panel = [bar](QWidget *w, const QString &name, int width) {
        w->setObjectName(name);
        w->setMinimumWidth(1);
        w->setMaximumWidth(width);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        bar->addWidget(w, width); // shrink in proportion when narrow
    };
    // Together the three panels want at most 120 + 500 + 150 = 770 pixels. Below that width, each
    // panel shrinks by its stretch, which equals its maximum width.
    panel(new QLabel(bar), ObjectNames::stPanel1, 120);
    m_pathPanel = new QLabel(bar);
    panel(m_pathPanel, ObjectNames::stPanel2, 500);

    // The label sits in its own container, so the panel helper sizes the container while the label
    // stays centred inside it.
    auto *third = new QWidget(bar);
    auto *thirdLayout = new QHBoxLayout(third);
    thirdLayout->setContentsMargins(0, 0, 0, 0);
    m_linkPanel = new QLabel(u"访问青杉软件网站"_s, third);
    m_linkPanel->setObjectName(ObjectNames::Panel2);
    m_linkPanel->setAlignment(Qt::AlignCenter);
    m_linkPanel->setCursor(Qt::PointingHandCursor);
    m_linkPanel->setMinimumWidth(1);
    // Clicks on the label reach eventFilter, which opens the web site when the mouse button is
    // released.
    m_linkPanel->installEventFilter(this);
    thirdLayout->addWidget(m_linkPanel);
    panel(third, ObjectNames::stPanel3, 150);
}

void MainWindow::buildTray()
{
    // Tray availability is read only here; changeEvent and minimizeToTray rely on this flag
    // afterwards.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(ObjectNames::CoolTrayIcon);
    m_tray->setToolTip(u"合同管理"_s);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a single click or a double click restores the window; context and middle clicks do
        // nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
}

void MainWindow::buildTimers()
{
    // All three timers are single-shot and are started only in runStartup. Each fires once after
    // start-up: the update check after 5 s, the backup check after 5 s and the reminder after 2 s.
    auto make = [this](const QString &name, int ms) {
        auto *t = new QTimer(this);
        t->setObjectName(name);
        t->setSingleShot(true);
        t->setInterval(ms);
        return t;
    };
    m_tmrUp = make(ObjectNames::tmrUp, 5000);
    m_tmrBak = make(ObjectNames::tmrBak, 5000);
    m_tmrRemind = make(ObjectNames::tmrRemind, 2000);
    connect(m_tmrUp, &QTimer::timeout, this, &MainWindow::updateCheckDue);
    connect(m_tmrBak, &QTimer::timeout, this, &MainWindow::backupCheckDue);
    // remindView is read when the timer fires, not when the connection is made, so the settings
    // loaded in runStartup are the ones used.
    connect(m_tmrRemind, &QTimer::timeout, this, [this] { emit reminderDue(appState().settings.remindView); });
}

void MainWindow::loadSkin()
{
    // A stored number outside 0 to 4 means the desktop's own look.
    const int stored = readSkinSetting();
    m_skinIndex = SkinStore::isSkin(stored) ? stored : SkinStore::noSkin;
    SkinStore::apply(m_skinIndex);
}

// Runs once; later calls only report m_running. m_firstShow is cleared before any dialog opens, so
// a show that happens while a dialog is open cannot start a second run.
bool MainWindow::runStartup()
{
    if (!m_firstShow)
        return m_running;
    m_firstShow = false;

    Q_ASSERT(m_dialogs);
    bool haveBook = false;
    switch (m_command.kind) {
    case StartupCommand::CommandWord:
        // m_commandWordMode makes closeEvent return before writing any settings or the remembered
        // file.
        m_commandWordMode = true;
        emit commandWordRequested(m_command.word);
        close();
        return false;
    case StartupCommand::DataFile:
        haveBook = m_dialogs && openStartupFile(m_command.path, *m_dialogs);
        break;
    case StartupCommand::NoArguments:
        haveBook = m_dialogs && chooseDataFile(*m_dialogs);
        break;
    }
    // Without a book the window closes before it was ever shown. m_settingsLoaded stays false, so
    // closeEvent skips saveSettings.
    if (!haveBook) {
        close();
        return false;
    }

    AppState &st = appState();
    st.askAttachMode = true;
    m_extractedAttachments.clear();
    st.currentUser = u"admin"_s;
    emit localizeRequested();
    st.currentLevel = 100;
    // Settings load only once a book is open. m_settingsLoaded then allows closeEvent to save the
    // bounds.
    applyBounds(loadSettings());
    m_settingsLoaded = true;
    // The update countdown starts before the lists open. The backup and reminder countdowns start
    // only after the lists are opened and bound.
    m_tmrUp->start();
    m_pathPanel->setText(st.currentFile);
    // The path panel follows later switches from the File menu too.
    connect(&DataModule::instance(), &DataModule::bookOpened, m_pathPanel, &QLabel::setText, Qt::UniqueConnection);
    openLists();
    emit updateListActionsRequested();
    emit bindCurrentContractRequested();
    m_tmrBak->start();
    m_tmrRemind->start();
    // Emitted last, after the lists, the current contract and all three timers are set up.
    emit startupFinished();
    return true;
}

// Called after every successful open: at start-up, and after new, open, server-connect and a
// dropped file.
void MainWindow::openLists()
{
    // A read-only book can be read, never changed.
    m_changePassword->setEnabled(!DataModule::instance().bookDb().isReadOnly());
    emit openListsRequested();
}

// When runStartup fails it has already closed the window, so returning here keeps the window from
// ever appearing.
void MainWindow::setVisible(bool visible)
{
    // The start-up runs before the window first appears, so a run that ends
    // in the file choice never shows an empty main window.
    if (visible && m_firstShow && !runStartup())
        return;
    QMainWindow::setVisible(visible);
    // Checked only on the first real show. A window that applyBounds pulled onto a screen (placed
    // differs from stored) is fitted again with its real frame, title bar included.
    if (visible && !m_placementChecked) {
        m_placementChecked = true;
        // A placed window is fitted again once its frame is known.
        if (m_placedPosition != m_storedPosition) {
            m_placedPosition = placeInScreen(frameGeometry());
            move(m_placedPosition);
        }
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closing never asks and is never refused.
    event->accept();
    // m_running false makes droppedBook refuse drops and runStartup report failure from now on.
    // m_closed keeps a second close from saving again.
    m_running = false;
    if (m_closed || m_commandWordMode)
        return;
    m_closed = true;
    // Both writes go to the same file: one failure is said once.
    QString error;
    // saveRememberedFile gets the error pointer only while nothing has failed. For example, if
    // saveSettings fails, its message stays in error and the prompt shows it.
    bool saved = !m_settingsLoaded || saveSettings(currentBounds(), m_tickedSkin, &error);
    if (!saveRememberedFile(appState().currentFile, saved ? &error : nullptr))
        saved = false;
    if (!saved)
        Prompts::current().fail(settingsNotSavedText(ConfigIni::defaultPath()), error, kTitle);
    // Copies opened from this window or from a contract form. One that
    // cannot be removed stays in the private (0700) folder.
    ExtractedCopies::removeAll();
    m_extractedAttachments.clear();
    // Hiding the tray icon keeps an icon from lingering after the window has closed.
    m_tray->hide();
}

void MainWindow::applyBounds(const WindowBounds &b)
{
    // Maximised and minimised states are cleared first so that the move and resize below act on
    // the normal geometry.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    const QRect stored(b.left, b.top, b.width, b.height);
    // Bounds from another monitor or a larger screen stay in Config.ini
    // unless the user moves the window: that screen may come back.
    m_storedPosition = stored.topLeft();
    // The stored position is kept even when the window is pulled onto a screen, and currentBounds
    // writes it back unless the user moved the window.
    m_placedPosition = showsTitleBar(stored) ? stored.topLeft() : placeInScreen(stored);
    move(m_placedPosition);
    resize(b.width, b.height);
}

// Needs one screen whose available area shows the full title-bar height over at least min(width,
// 100) pixels. For a frame 800 pixels wide, 100 visible pixels are enough. With no screens it
// returns true.
bool MainWindow::showsTitleBar(const QRect &frame) const
{
    // Enough of the title bar to see it and drag the window by it.
    const int titleHeight = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 1);
    const QRect titleBar(frame.left(), frame.top(), frame.width(), titleHeight);
    const int grip = std::min(frame.width(), 100);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect shown = titleBar.intersected(screen->availableGeometry());
        if (shown.height() == titleHeight && shown.width() >= grip)
            return true;
    }
    return screens.isEmpty();
}

QPoint MainWindow::placeInScreen(const QRect &frame) const
{
    // The screen showing most of the window, else the primary one.
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = frame.intersected(screen->availableGeometry());
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    // primaryScreen() can be null when there are no screens, and then the frame is left where it
    // is.
    if (!best)
        return frame.topLeft();
    const QRect avail = best->availableGeometry();
    // A window larger than the screen keeps its title bar at the top left.
    const int left = std::max(avail.left(), std::min(frame.left(), avail.right() + 1 - frame.width()));
    const int top = std::max(avail.top(), std::min(frame.top(), avail.bottom() + 1 - frame.height()));
    return {left, top};
}

WindowBounds MainWindow::currentBounds() const
{
    WindowBounds b;
    const QRect frame = frameGeometry();
    // While the frame still sits where applyBounds put it, the stored position is saved, so bounds
    // for an absent monitor survive. Position is taken from the frame, size from the client area.
    const QPoint at = frame.topLeft() == m_placedPosition ? m_storedPosition : frame.topLeft();
    b.top = at.y();
    b.left = at.x();
    b.height = height();
    b.width = width();
    b.maximized = isMaximized();
    return b;
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only a visible window with a tray available goes to the tray. The check is deferred with a
    // zero timer and repeated, in case the window was restored meanwhile.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable && isVisible()) {
        // Hide after the state change has been handled by the window system.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                minimizeToTray();
        });
    }
}

void MainWindow::minimizeToTray()
{
    if (!m_trayAvailable) {
        // Without a tray a hidden window could not be brought back.
        showMinimized();
        return;
    }
    m_tray->show();
    hide();
}

void MainWindow::showPathPanelText(const QString &text) { m_pathPanel->setText(text); }

void MainWindow::restoreFromTray()
{
    // Clearing the minimised flag before show() brings the window back in its normal state, not as
    // a minimised one.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_tray->hide();
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // firstPainted is emitted only on the first paint event.
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

// Filters the link label and every area registered through acceptBookDrops. A release on the label
// is consumed after opening the site; any other watched area may take a book drop.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkPanel && event->type() == QEvent::MouseButtonRelease) {
        Prompts::current().openUrl(QUrl(Endpoints::webSite()));
        return true;
    }
    if (watched != m_linkPanel && takeBookDrop(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Finds the placeholder by object name. The QLayoutItem that replaceWidget returns belongs to the
// caller and is deleted, and so is the old placeholder. Once the placeholder is gone, a later call
// appends the content below instead of replacing it.
void MainWindow::replacePlaceholder(QWidget *container, const QString &placeholderName, QWidget *content)
{
    QLayout *layout = container->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *old = layout->itemAt(i)->widget();
        if (old && old->objectName() == placeholderName) {
            // The layout hands back the placeholder's item, which is ours to free.
            delete layout->replaceWidget(old, content);
            delete old;
            return;
        }
    }
    layout->addWidget(content);
}

void MainWindow::setGroupPanel(QWidget *panel)
{
    replacePlaceholder(m_groupHolder, ObjectNames::pnlleftContent, panel);
}

void MainWindow::setContractPage(QWidget *page)
{
    replacePlaceholder(m_contractHolder, ObjectNames::tsContContent, page);
}

void MainWindow::setTradePage(QWidget *page)
{
    replacePlaceholder(m_tradeHolder, ObjectNames::tsTradeContent, page);
}

void MainWindow::setAttachmentPage(QWidget *page)
{
    replacePlaceholder(m_attachmentHolder, ObjectNames::tsAttContent, page);
}

void MainWindow::openBook()
{
    // Each book command returns true only when a book was opened, and only then are the lists
    // reopened; without dialogs nothing happens.
    if (m_dialogs && openBookCommand(*m_dialogs))
        openLists();
}

void MainWindow::connectServerBook()
{
    if (m_dialogs && connectServerCommand(*m_dialogs))
        openLists();
}

void MainWindow::copyBook()
{
    if (m_dialogs)
        BookCopyCommand::run(DataModule::instance().bookDb(), *m_dialogs, this);
}

void MainWindow::acceptBookDrops(QWidget *area) { area->installEventFilter(this); }

// Accepts only while running and with dialogs, and only for exactly one local file with a vsk
// suffix in any case. So "A.VSK" passes, while two files or a folder named x.vsk do not.
QString MainWindow::droppedBook(const QMimeData *mime) const
{
    if (!m_running || !m_dialogs)
        return {};
    const QStringList files = droppedLocalFiles(mime);
    if (files.size() != 1)
        return {};
    const QFileInfo fi(files.first());
    return fi.suffix().compare(u"vsk"_s, Qt::CaseInsensitive) == 0 && !fi.isDir() ? files.first() : QString();
}

bool MainWindow::takeBookDrop(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Enter and move are taken as well as the drop, so the cursor shows that the drop is allowed;
    // takeAsCopy decides whether it is accepted.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto *drop = static_cast<QDropEvent *>(event);
    const QString path = droppedBook(drop->mimeData());
    if (path.isEmpty() || !takeAsCopy(drop))
        return false;
    if (type == QEvent::Drop) {
        // The questions wait until the file manager has its answer.
        QMetaObject::invokeMethod(this, [this, path] { openDroppedBook(path); }, Qt::QueuedConnection);
    }
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // An ignored drag enter makes Qt refuse the drag over the main window.
    if (!takeBookDrop(event))
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!takeBookDrop(event))
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!takeBookDrop(event))
        event->ignore();
}

void MainWindow::openDroppedBook(const QString &path)
{
    if (m_dialogs && openBookFile(path, *m_dialogs))
        openLists();
}

void MainWindow::newBook()
{
    if (m_dialogs && newBookCommand(*m_dialogs))
        openLists();
}

void MainWindow::exportCalendarFile()
{
    Db &db = DataModule::instance().bookDb();
    // Without an open book the command does nothing.
    if (!db.isOpen())
        return;
    // A server book has no folder of its own: its name goes where the user's files go.
    const QString suggested = !db.isLocalFile()
        ? QDir(dialogFolder()).filePath(ServerAddress::bookTitle(db.path()) + u".ics"_s)
        : QFileInfo(db.path()).absoluteDir().filePath(QFileInfo(db.path()).completeBaseName() + u".ics"_s);
    const QString path = Prompts::current().saveFile(u"导出日历"_s, suggested, u"iCalendar 日历 (*.ics)"_s, u"ics"_s);
    if (path.isEmpty())
        return;
    try {
        // Only the user's current level is exported. A read failure and a calendar failure get
        // separate messages, and either one leaves no success notice.
        const CalendarCount n = exportCalendar(db, path, appState().currentLevel);
        Prompts::current().inform(u"日历已导出：%1 个合同到期日，%2 期收付款计划。"_s.arg(n.contractEnds).arg(n.installments),
                                  programTitle());
    } catch (const DbError &e) {
        Prompts::current().fail(u"日历没有导出：合同数据库读取失败。"_s, e.message(), programTitle());
    } catch (const CalendarError &e) {
        Prompts::current().fail(u"日历没有导出。"_s, e.message(), programTitle());
    }
}

void MainWindow::changePassword()
{
    // Nothing happens without dialogs, and the lists are not reopened afterwards.
    if (m_dialogs)
        changePasswordCommand(*m_dialogs);
}
