#include "app/Tfmain.h"

#include "app/AppState.h"
#include "app/Endpoints.h"
#include "app/Prompts.h"
#include "data/BookFiles.h"
#include "data/DataModule.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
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
const QString kTitle = u"青杉合同管理"_s;

QWidget *placeholder(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// A container whose only child widget is a replaceable placeholder.
QWidget *holder(QWidget *container, const QString &placeholderName)
{
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(placeholder(placeholderName, container));
    return container;
}

QTabWidget *pageControl(const QString &name, QWidget *parent)
{
    auto *pgc = new QTabWidget(parent);
    pgc->setObjectName(name);
    pgc->setDocumentMode(true);
    pgc->tabBar()->setStyleSheet(u"QTabBar::tab { width: 150px; }"_s);
    return pgc;
}
} // namespace

Tfmain::Tfmain(const QStringList &args, BookDialogs *dialogs, QWidget *parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_command(StartupCommand::parse(args))
{
    setObjectName(u"Tfmain"_s);
    setWindowTitle(kTitle);
    setWindowIcon(QIcon(u":/app/veskcont.png"_s));
    buildMenus();
    buildToolBars();
    buildPanels();
    buildStatusBar();
    buildTray();
    buildTimers();
    move(0, 0);
    resize(800, 600);

    connect(&DataModule::instance(), &DataModule::captionChanged, this, &QWidget::setWindowTitle);

    // A command-word run must not touch Config.ini at all.
    if (m_command.kind != StartupCommand::CommandWord)
        LoadSkin();
}

Tfmain::~Tfmain() = default;

void Tfmain::buildMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(u"bxbarMain"_s);
    setMenuBar(bar);

    m_fileMenu = bar->addMenu(u"文件(&F)"_s);
    m_fileMenu->setObjectName(u"mnuFile"_s);
    QAction *newBook = m_fileMenu->addAction(u"新建合同数据库..."_s, this, &Tfmain::newBook);
    newBook->setObjectName(u"TBXItem38"_s);
    QAction *open = m_fileMenu->addAction(u"打开合同数据库..."_s, this, &Tfmain::openBook);
    open->setObjectName(u"TBXItem37"_s);
    m_fileMenu->addSeparator();
    QAction *pword = m_fileMenu->addAction(u"修改密码..."_s, this, &Tfmain::changePassword);
    pword->setObjectName(u"TBXItem39"_s);
    m_fileMenu->addSeparator();
    QAction *exit = m_fileMenu->addAction(u"退出"_s, this, &QWidget::close);
    exit->setObjectName(u"BXItemExit"_s);

    QMenu *view = bar->addMenu(u"视图(&V)"_s);
    view->setObjectName(u"mnuView"_s);
    QAction *taskBar = view->addAction(u"最小化到任务栏"_s, this, &Tfmain::minimizeToTray);
    taskBar->setObjectName(u"BXItemTaskBar"_s);
    taskBar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F8));
}

void Tfmain::buildToolBars()
{
    m_contractBar = new QToolBar(u"合同"_s, this);
    m_contractBar->setObjectName(u"SpTBXToolbar1"_s);
    m_contractBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_exitSeparator = m_contractBar->addSeparator();
    QAction *exit = m_contractBar->addAction(u"退出"_s, this, &QWidget::close);
    exit->setObjectName(u"actContExit"_s);
    addToolBar(Qt::TopToolBarArea, m_contractBar);

    auto *search = new QToolBar(u"查询"_s, this);
    search->setObjectName(u"SpTBXToolbar2"_s);
    auto *edit = new QLineEdit(search);
    edit->setObjectName(u"btnEdtCont"_s);
    edit->setFixedWidth(197);
    search->addWidget(edit);
    auto *find = new QToolButton(search);
    find->setObjectName(u"TBXButton2"_s);
    find->setText(u"查询"_s);
    find->setToolButtonStyle(Qt::ToolButtonTextOnly);
    search->addWidget(find);
    addToolBar(Qt::TopToolBarArea, search);
}

void Tfmain::buildPanels()
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(u"cxSplitter1"_s);
    split->setHandleWidth(8);
    split->setChildrenCollapsible(false);

    auto *left = holder(new QWidget(split), u"pnlleftContent"_s);
    left->setObjectName(u"pnlleft"_s);
    left->resize(238, left->height());

    auto *right = new QWidget(split);
    right->setObjectName(u"pnlRight"_s);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);

    auto *tb = new QSplitter(Qt::Vertical, right);
    tb->setObjectName(u"splTB"_s);
    tb->setHandleWidth(8);
    tb->setChildrenCollapsible(false);
    rightLayout->addWidget(tb);

    QTabWidget *pgc1 = pageControl(u"pgc1"_s, tb);
    auto *tsCont = holder(new QWidget(pgc1), u"tsContContent"_s);
    tsCont->setObjectName(u"tsCont"_s);
    pgc1->addTab(tsCont, u"合同信息"_s);

    auto *pnl5 = new QWidget(tb);
    pnl5->setObjectName(u"pnl5"_s);
    auto *pnl5Layout = new QVBoxLayout(pnl5);
    pnl5Layout->setContentsMargins(0, 0, 0, 0);
    QTabWidget *pgc2 = pageControl(u"pgc2"_s, pnl5);
    pnl5Layout->addWidget(pgc2);
    auto *tsTrade = holder(new QWidget(pgc2), u"tsTradeContent"_s);
    tsTrade->setObjectName(u"tsTrade"_s);
    pgc2->addTab(tsTrade, u"收付款记录"_s);
    auto *tsAtt = holder(new QWidget(pgc2), u"tsAttContent"_s);
    tsAtt->setObjectName(u"tsAtt"_s);
    pgc2->addTab(tsAtt, u"附件"_s);
    connect(pgc2, &QTabWidget::currentChanged, this, &Tfmain::updateListActionsRequested);

    tb->addWidget(pgc1);
    tb->addWidget(pnl5);
    tb->setStretchFactor(0, 1);
    tb->setStretchFactor(1, 0);
    tb->setSizes({600 - 269, 269});

    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({238, 800 - 238});
    setCentralWidget(split);
}

void Tfmain::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(u"TBXStatusBar1"_s);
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
    panel(new QLabel(bar), u"stPanel1"_s, 120);
    m_pathPanel = new QLabel(bar);
    panel(m_pathPanel, u"stPanel2"_s, 500);

    auto *third = new QWidget(bar);
    auto *thirdLayout = new QHBoxLayout(third);
    thirdLayout->setContentsMargins(0, 0, 0, 0);
    m_linkPanel = new QLabel(u"访问青杉软件网站"_s, third);
    m_linkPanel->setObjectName(u"Panel2"_s);
    m_linkPanel->setAlignment(Qt::AlignCenter);
    m_linkPanel->setCursor(Qt::PointingHandCursor);
    m_linkPanel->setMinimumWidth(1);
    m_linkPanel->installEventFilter(this);
    thirdLayout->addWidget(m_linkPanel);
    panel(third, u"stPanel3"_s, 150);
}

void Tfmain::buildTray()
{
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray = new QSystemTrayIcon(windowIcon(), this);
    m_tray->setObjectName(u"CoolTrayIcon"_s);
    m_tray->setToolTip(u"合同管理"_s);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
}

void Tfmain::buildTimers()
{
    auto make = [this](const QString &name, int ms) {
        auto *t = new QTimer(this);
        t->setObjectName(name);
        t->setSingleShot(true);
        t->setInterval(ms);
        return t;
    };
    m_tmrUp = make(u"tmrUp"_s, 5000);
    m_tmrBak = make(u"tmrBak"_s, 5000);
    m_tmrRemind = make(u"tmrRemind"_s, 2000);
    connect(m_tmrUp, &QTimer::timeout, this, &Tfmain::updateCheckDue);
    connect(m_tmrBak, &QTimer::timeout, this, &Tfmain::backupCheckDue);
    connect(m_tmrRemind, &QTimer::timeout, this, [this] { emit reminderDue(appState().settings.remindView); });
}

void Tfmain::LoadSkin() { m_skinIndex = ReadSkinSetting(); }

bool Tfmain::runStartup()
{
    if (!m_firstShow)
        return m_running;
    m_firstShow = false;

    Q_ASSERT(m_dialogs);
    bool haveBook = false;
    switch (m_command.kind) {
    case StartupCommand::CommandWord:
        m_commandWordMode = true;
        emit commandWordRequested(m_command.word);
        close();
        return false;
    case StartupCommand::DataFile:
        haveBook = m_dialogs && OpenStartupFile(m_command.path, *m_dialogs);
        break;
    case StartupCommand::NoArguments:
        haveBook = m_dialogs && ChooseDataFile(*m_dialogs);
        break;
    }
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
    applyBounds(LoadSettings());
    m_settingsLoaded = true;
    m_tmrUp->start();
    m_pathPanel->setText(st.currentFile);
    // The path panel follows later switches from the File menu too.
    connect(&DataModule::instance(), &DataModule::bookOpened, m_pathPanel, &QLabel::setText, Qt::UniqueConnection);
    OpenLists();
    emit updateListActionsRequested();
    emit bindCurrentContractRequested();
    m_tmrBak->start();
    m_tmrRemind->start();
    emit startupFinished();
    return true;
}

void Tfmain::OpenLists() { emit openListsRequested(); }

void Tfmain::setVisible(bool visible)
{
    // The start-up runs before the window first appears, so a run that ends
    // in the file choice never shows an empty main window.
    if (visible && m_firstShow && !runStartup())
        return;
    QMainWindow::setVisible(visible);
}

void Tfmain::closeEvent(QCloseEvent *event)
{
    // Closing never asks and is never refused.
    event->accept();
    m_running = false;
    if (m_closed || m_commandWordMode)
        return;
    m_closed = true;
    if (m_settingsLoaded)
        SaveSettings(currentBounds(), m_tickedSkin);
    SaveRememberedFile(appState().currentFile);
    m_extractedAttachments.clear();
    m_tray->hide();
}

void Tfmain::applyBounds(const WindowBounds &b)
{
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    move(b.left, b.top);
    resize(b.width, b.height);
}

WindowBounds Tfmain::currentBounds() const
{
    WindowBounds b;
    const QRect frame = frameGeometry();
    b.top = frame.top();
    b.left = frame.left();
    b.height = height();
    b.width = width();
    b.maximized = isMaximized();
    return b;
}

void Tfmain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_trayAvailable && isVisible()) {
        // Hide after the state change has been handled by the window system.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                minimizeToTray();
        });
    }
}

void Tfmain::minimizeToTray()
{
    if (!m_trayAvailable) {
        // Without a tray a hidden window could not be brought back.
        showMinimized();
        return;
    }
    m_tray->show();
    hide();
}

void Tfmain::restoreFromTray()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_tray->hide();
}

void Tfmain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

bool Tfmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_linkPanel && event->type() == QEvent::MouseButtonRelease) {
        Prompts::current().openUrl(QUrl(Endpoints::webSite()));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tfmain::replacePlaceholder(QWidget *container, const QString &placeholderName, QWidget *content)
{
    QLayout *layout = container->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget *old = layout->itemAt(i)->widget();
        if (old && old->objectName() == placeholderName) {
            layout->replaceWidget(old, content);
            delete old;
            return;
        }
    }
    layout->addWidget(content);
}

void Tfmain::setGroupPanel(QWidget *panel)
{
    replacePlaceholder(findChild<QWidget *>(u"pnlleft"_s), u"pnlleftContent"_s, panel);
}

void Tfmain::setContractPage(QWidget *page)
{
    replacePlaceholder(findChild<QWidget *>(u"tsCont"_s), u"tsContContent"_s, page);
}

void Tfmain::setTradePage(QWidget *page)
{
    replacePlaceholder(findChild<QWidget *>(u"tsTrade"_s), u"tsTradeContent"_s, page);
}

void Tfmain::setAttachmentPage(QWidget *page)
{
    replacePlaceholder(findChild<QWidget *>(u"tsAtt"_s), u"tsAttContent"_s, page);
}

void Tfmain::openBook()
{
    if (m_dialogs && OpenBookCommand(*m_dialogs))
        OpenLists();
}

void Tfmain::newBook()
{
    if (m_dialogs && NewBookCommand(*m_dialogs))
        OpenLists();
}

void Tfmain::changePassword()
{
    if (m_dialogs)
        ChangePasswordCommand(*m_dialogs);
}
